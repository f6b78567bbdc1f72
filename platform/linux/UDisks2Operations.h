// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/DiskOperations.h"

namespace platform {

// How long each kind of call to the disk service may take before it counts as failed.
struct UDisks2Timeouts {
    std::chrono::milliseconds format{60'000};   // formatting a disk or a new partition
    std::chrono::milliseconds other{25'000};    // every other call; a busy lock or deactivation fails in 5-8 s
    std::chrono::milliseconds lvmScan{10'000};  // the LVM module finding a logical volume after it is loaded
    std::chrono::milliseconds rescan{3'000};    // a disk's partitions coming back after the kernel re-read them
};

// Disk operations through the UDisks2 service on D-Bus (the system bus unless told otherwise). No root is
// needed for the drives of the active session: the service asks polkit, which may ask the owner.
//
// Every call is sent asynchronously; while it is under way the `waitUntil` hook runs the event loop in its
// default mode without user input until the given predicate holds. A call that is not answered within its
// time-out fails with kDiskErrorTimedOut.
//
// Eject releases the disk's volumes and then sends Drive.Eject when the drive says it is ejectable. It never
// powers the drive off: the drive must stay on the bus after log-off, which follows the eject with a request
// to the drive itself.
//
// ReleaseHolder finds out from the holder's block object what it is before it changes anything: the unlocked
// content of an encrypted container (its CryptoBackingDevice) is locked with Encrypted.Lock on that backing
// device, a logical volume (Block.LVM2) is deactivated with LogicalVolume.Deactivate; the file system on the
// holder is unmounted first. A holder of another kind is left as it is, mounted or not. The service shows
// logical volumes only once its LVM module is loaded, which it does on Manager.EnableModules(true): a holder
// that is neither is looked at again after that call. A logical volume (as udev's links name it) that the
// service still cannot tell fails with kDiskErrorNoLvmSupport.
//
// EraseToolDisk formats the disk as dos, creates one FAT partition on it and mounts that. The service may
// fail a format step that it did ("Timed out waiting for object": the kernel's re-reading of the partitions
// replaced the object it waited for). After a failure of the service's own (Error.Failed) in either step,
// the disk's objects are read again, for a few seconds at most: the erase goes on only when the disk shows
// exactly what the step should have made, and otherwise fails with the service's answer.
class UDisks2Operations : public DiskOperations {
public:
    // Runs the event loop until `done` returns true.
    using WaitUntil = std::function<void(const std::function<bool()>& done)>;

    // Gives the connection to the bus of the disk service. It is called on the first operation, not at
    // construction, so that start-up does not wait for the bus.
    using Connect = std::function<QDBusConnection()>;

    explicit UDisks2Operations(
        WaitUntil waitUntil,
        Connect connect = [] { return QDBusConnection::systemBus(); },
        UDisks2Timeouts timeouts = {});

    DiskResult Eject(const std::string& bsdName) override;
    DiskResult Unmount(const std::string& bsdName) override;
    DiskResult ReleaseHolder(const std::string& holderName) override;
    DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override;
    DiskResult Mount(const std::string& bsdName) override;

private:
    struct Reply {
        DiskResult result;
        QList<QVariant> arguments;
    };
    struct ManagedObjects;
    struct CloseCall;

    Reply Call(const QString& path,
               const QString& interface,
               const QString& member,
               const QList<QVariant>& arguments,
               const QString& replySignature,
               std::chrono::milliseconds timeout);
    DiskResult ResolveBlock(const std::string& bsdName, QString& blockPath);
    DiskResult ReadManagedObjects(ManagedObjects& objects);
    // The device's block object and, for the calls that look at what is around it, the service's objects.
    DiskResult ResolveBlockAmongObjects(const std::string& bsdName, QString& blockPath, ManagedObjects& objects);
    DiskResult UnmountMountedVolumesOfDisk(const ManagedObjects& objects, const QString& blockPath);
    DiskResult FormatAsDos(const QString& disk);
    DiskResult CreateAndMountToolVolume(const QString& disk, const std::string& label);
    // Reads the service's objects again until `made` finds what a format step should have made on the disk,
    // for at most the rescan time; gives the path it found, or an empty text.
    QString AwaitOnDisk(const std::function<QString(const ManagedObjects&)>& made);
    DiskResult EjectMediumIfEjectable(const ManagedObjects& objects, const QString& blockPath);
    DiskResult UnmountEveryMountPoint(const QString& path, const QStringList& mountPoints);
    DiskResult EnableModules();
    // Runs the event loop for `duration`.
    void Pause(std::chrono::milliseconds duration);

    WaitUntil waitUntil_;
    Connect connect_;
    std::optional<QDBusConnection> bus_;
    UDisks2Timeouts timeouts_;
};

}  // namespace platform
