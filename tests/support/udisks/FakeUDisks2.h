// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace udisks_test {

// A small stand-in for the UDisks2 service: drives, block devices and filesystems in memory, the methods
// that the disk operations call, and a record of every call. It answers on the thread that runs the event
// loop, so a client that blocked the loop while waiting for an answer would never get one.
//
// It behaves as the real service (udisksd 2.9) does where that matters to a release or a format:
// - Filesystem.Unmount takes one mount point off per call, however many the file system has;
// - Block.Format of a disk whose partition is mounted or held does not refuse: it wipes the partition table,
//   then fails after a while with the volume still mounted; and unless told to zero the disk, it leaves the
//   old file systems' signatures, so that a new partition over one fails its format after a while;
// - Encrypted.Lock and LogicalVolume.Deactivate of a device held open fail with Error.Failed after a while,
//   with the tool's raw text (a trailing newline, padding);
// - the LVM interfaces are there only once a client has called Manager.EnableModules(true), and only when
//   the LVM module is installed;
// - a block device may have no drive (a loop device's Drive is "/").
// It can also keep a mounts file in the kernel's format in line with its mount points, as the kernel's table
// is in line with the real service's, for the disk layer to read.
class FakeUDisks2 : public QDBusVirtualObject {
public:
    struct Call {
        QString path;
        QString method;  // the interface's last name element and the member: "Filesystem.Unmount"
        QString signature;
        QVariantList arguments;
        bool interactiveAuthorizationAllowed;  // polkit may ask the owner
    };

    FakeUDisks2();
    ~FakeUDisks2() override;

    // Takes the service's name on `bus` and serves its objects there.
    bool Register(QDBusConnection bus);

    // Adds objects; each returns the object's path.
    QString AddDrive(const QString& name, bool ejectable);
    QString AddBlockDevice(const QString& bsdName, const QString& drive);
    // A partition of the disk `disk`, on the disk's drive (none for a loop device).
    QString AddPartition(const QString& bsdName, const QString& disk);
    // Gives a block device a filesystem, mounted at `mountPoint` unless that is empty.
    void AddFilesystem(const QString& block, const QString& mountPoint);
    // Mounts the block device's filesystem once more (a second mount, a bind mount).
    void AddMountPoint(const QString& block, const QString& mountPoint);
    bool IsMounted(const QString& block) const;
    QStringList MountPoints(const QString& block) const;
    // A process keeps the device itself open: its file system unmounts, but it cannot be locked or
    // deactivated.
    void SetHeldOpen(const QString& block, bool held);
    // A process has its current folder or an open file in the device's mounted file system: it cannot be
    // unmounted.
    void SetMountBusy(const QString& block, bool busy);
    // Unlocks an encrypted container on the block device `backing`: its clear text is a new block device
    // `cleartextName` ("dm-0"), with no drive, whose path is returned.
    QString AddUnlockedContainer(const QString& backing, const QString& cleartextName);
    // Activates the logical volume `name` of the volume group `group` as a new block device `blockName`, with
    // no drive, whose path is returned.
    QString AddLogicalVolume(const QString& group, const QString& name, const QString& blockName);
    bool Exists(const QString& path) const;
    bool HasPartitionTable(const QString& disk) const;
    // Old file systems' signatures stay on the disk even through a zeroing (one cut short): a new partition
    // fails its format after a while, left without a file system.
    void KeepOldSignatures(const QString& disk) { keptSignatures_.insert(disk); }

    // Whether the LVM module (udisks2-lvm2) is installed; it is unless told otherwise. It is enabled only by
    // Manager.EnableModules(true).
    void SetLvmModuleInstalled(bool installed) { lvmModuleInstalled_ = installed; }
    bool LvmModuleEnabled() const { return lvmModuleEnabled_; }
    // The LVM module finds the logical volumes a while after it is enabled, and a new one a while after it is
    // activated: their interfaces appear only then (the manager's at once).
    void SetLvmScanDelay(std::chrono::milliseconds delay) { lvmScanDelay_ = delay; }
    // How long the slow failures take: a lock or deactivation of a device held open, a format under a mounted
    // partition. The real service takes 5 to 8 and about 20 seconds; tests keep it short.
    void SetSlowFailureDelay(std::chrono::milliseconds delay) { slowFailureDelay_ = delay; }

    // From now on writes `file` in the format of /proc/self/mounts after every change of a mount point.
    void KeepMountsFile(const std::filesystem::path& file);
    // Puts a line into the mounts file that the service knows nothing of. A stale one goes at the next call
    // that the service answers, as a volume that was unmounted just before that call; the others stay.
    void AddUnknownMount(const QString& device, const QString& mountPoint, bool stale);

    // The next call of `method` gets this error in place of its answer (after those told before).
    void FailNext(const QString& method, const QString& errorName, const QString& errorMessage);
    // Calls of `method` are never answered.
    void NeverAnswer(const QString& method);
    // The next call of `method` (a format) does its work, then fails slowly with Error.Failed and this text,
    // as the service does when the kernel's re-reading of the partitions replaced the object it waited for:
    // the disk's partitions go, and come back as new objects a while after the answer.
    void FailAfterWorkNext(const QString& method, const QString& errorMessage);
    // How long after such an answer the replaced partitions come back.
    void SetRescanDelay(std::chrono::milliseconds delay) { rescanDelay_ = delay; }

    const std::vector<Call>& Calls() const { return calls_; }
    // Each call as its method and the last element of its object's path: "Filesystem.Unmount sdb1".
    std::vector<std::string> CallSummary() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Failure {
        QString name;
        QString message;
    };
    using Handler = QDBusMessage (FakeUDisks2::*)(const QDBusMessage&);

    QDBusMessage Answer(const QDBusMessage& message);
    QDBusMessage ResolveDevice(const QDBusMessage& message);
    QDBusMessage GetManagedObjects(const QDBusMessage& message);
    QDBusMessage Unmount(const QDBusMessage& message);
    QDBusMessage Mount(const QDBusMessage& message);
    QDBusMessage Eject(const QDBusMessage& message);
    QDBusMessage Format(const QDBusMessage& message);
    QDBusMessage CreatePartitionAndFormat(const QDBusMessage& message);
    QDBusMessage Lock(const QDBusMessage& message);
    QDBusMessage Deactivate(const QDBusMessage& message);
    QDBusMessage EnableModules(const QDBusMessage& message);
    QDBusMessage SlowFailure(const QDBusMessage& message, const QString& text);

    QVariantMap& Properties(const QString& path, const QString& interface);
    QVariant Property(const QString& path, const QString& interface, const QString& name) const;
    bool Visible(const QString& interface) const;
    QMap<QString, QVariantMap> VisibleInterfaces(const QString& path) const;
    bool AnyPartitionInUse(const QString& disk) const;
    bool HeldOpen(const QString& block) const { return heldOpen_.contains(block); }
    QString DevicePath(const QString& block) const;
    QString MountedFrom(const QString& block) const;
    void SetMountPoints(const QString& block, const QStringList& mountPoints);
    void ReplacePartitionsLater(const QString& disk);
    void WriteMountsFile();

    struct UnknownMount {
        QString device;
        QString mountPoint;
        bool stale;
    };

    QDBusConnection bus_;
    QMap<QDBusObjectPath, QMap<QString, QVariantMap>> objects_;
    QSet<QString> heldOpen_;
    QSet<QString> mountBusy_;
    QSet<QString> keptSignatures_;
    QSet<QString> oldSignatures_;  // disks whose old partitions' file systems were not zeroed
    bool lvmModuleInstalled_ = true;
    bool lvmModuleEnabled_ = false;
    std::chrono::milliseconds lvmScanDelay_{0};
    std::chrono::steady_clock::time_point lvmScannedAt_;  // when the logical volumes show
    std::chrono::milliseconds slowFailureDelay_{60};
    std::optional<std::filesystem::path> mountsFile_;
    std::vector<UnknownMount> unknownMounts_;
    bool replySlowly_ = false;  // the answer being made is a slow failure
    QMap<QString, QList<Failure>> failures_;
    QSet<QString> unanswered_;
    QMap<QString, QStringList> failuresAfterWork_;
    std::chrono::milliseconds rescanDelay_{50};
    QMap<QDBusObjectPath, QMap<QString, QVariantMap>> replaced_;  // partitions gone in a rescan, until they come back
    std::vector<Call> calls_;
};

}  // namespace udisks_test
