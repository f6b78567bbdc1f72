// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UDisks2Operations.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMap>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRootPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kEncrypted = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString kBlockLvm2 = QStringLiteral("org.freedesktop.UDisks2.Block.LVM2");
const QString kLogicalVolume = QStringLiteral("org.freedesktop.UDisks2.LogicalVolume");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kPartitionTable = QStringLiteral("org.freedesktop.UDisks2.PartitionTable");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kManagerLvm2 = QStringLiteral("org.freedesktop.UDisks2.Manager.LVM2");
// How often the service's objects are read again while its LVM module looks for a logical volume.
constexpr std::chrono::milliseconds kLvmScanPoll{200};
// How often the service's objects are read again after a format step failed.
constexpr std::chrono::milliseconds kRescanPoll{100};
// The service's own failure, as opposed to a refusal (authorization, a busy device) or our time-out.
constexpr char kServiceFailed[] = "org.freedesktop.UDisks2.Error.Failed";
// udev names a logical volume's device by its device-mapper UUID, which starts so.
const QByteArray kLogicalVolumeLink = QByteArrayLiteral("/dev/disk/by-id/dm-uuid-LVM-");

// The tool partition starts 1 MiB into the disk (the alignment the service would round up to anyway) and
// takes the rest of it. FAT16 with LBA addressing suits its small size.
constexpr qulonglong kToolPartitionOffset = 1024 * 1024;
constexpr qulonglong kRestOfDisk = 0;
const QString kFat16LbaPartitionType = QStringLiteral("0x0e");

// A dos partition's type as the service tells it, "0x0e"; read as a number so that its spelling does not
// matter.
bool IsFat16LbaType(const QString& type) {
    bool number = false;
    return type.toUInt(&number, 0) == kFat16LbaPartitionType.toUInt(nullptr, 0) && number;
}

// The service's objects: object path, then interface name, then property name.
using InterfaceProperties = QMap<QString, QVariantMap>;

DiskResult Failure(const QString& name, const QString& message) {
    return DiskResult::Failure(name.toStdString(), message.toStdString());
}

QString CallName(const QString& interface, const QString& member) {
    return interface.section(QLatin1Char('.'), -1) + QLatin1Char('.') + member;
}

// An object path property; an empty text for none, which the service gives as "/".
QString PathProperty(const InterfaceProperties& interfaces, const QString& interface, const QString& name) {
    const QString path = interfaces.value(interface).value(name).value<QDBusObjectPath>().path();
    return path == QLatin1String("/") ? QString() : path;
}

// The drive object of a block device, or an empty text when it has none.
QString DriveOf(const InterfaceProperties& interfaces) {
    return PathProperty(interfaces, kBlock, QStringLiteral("Drive"));
}

// Where the file system of a block device is mounted, as the service lists it: it may be mounted twice (a
// second mount, a bind mount).
QStringList MountPoints(const InterfaceProperties& interfaces) {
    QStringList mountPoints;
    for (QByteArray point :
         qdbus_cast<QByteArrayList>(interfaces.value(kFilesystem).value(QStringLiteral("MountPoints")))) {
        if (point.endsWith('\0')) {
            point.chop(1);
        }
        mountPoints << QString::fromUtf8(point);
    }
    return mountPoints;
}

bool IsMounted(const InterfaceProperties& interfaces) {
    return !MountPoints(interfaces).isEmpty();
}

// The device file of a block device, "/dev/sdb1"; the service gives it NUL-terminated.
QString DeviceOf(const InterfaceProperties& interfaces) {
    QByteArray device = interfaces.value(kBlock).value(QStringLiteral("Device")).toByteArray();
    if (device.endsWith('\0')) {
        device.chop(1);
    }
    return QString::fromUtf8(device);
}

// Whether udev's links to the device say that it is a logical volume, which the service tells only once its
// LVM module is there.
bool IsLogicalVolume(const InterfaceProperties& interfaces) {
    const auto links = qdbus_cast<QByteArrayList>(interfaces.value(kBlock).value(QStringLiteral("Symlinks")));
    return std::any_of(
        links.begin(), links.end(), [](const QByteArray& link) { return link.startsWith(kLogicalVolumeLink); });
}

}  // namespace

// The call that closes a holder: the object and interface it goes to, and its name.
struct UDisks2Operations::CloseCall {
    QString path;
    QString interface;
    QString member;

    static std::optional<CloseCall> For(const InterfaceProperties& holder) {
        const QString backing = PathProperty(holder, kBlock, QStringLiteral("CryptoBackingDevice"));
        if (!backing.isEmpty()) {
            return CloseCall{backing, kEncrypted, QStringLiteral("Lock")};
        }
        const QString logicalVolume = PathProperty(holder, kBlockLvm2, QStringLiteral("LogicalVolume"));
        if (!logicalVolume.isEmpty()) {
            return CloseCall{logicalVolume, kLogicalVolume, QStringLiteral("Deactivate")};
        }
        return std::nullopt;
    }
};

struct UDisks2Operations::ManagedObjects {
    QMap<QDBusObjectPath, InterfaceProperties> byPath;

    InterfaceProperties Interfaces(const QString& path) const { return byPath.value(QDBusObjectPath(path)); }

    // The service's LVM module is loaded: the manager has its interface.
    bool HasLvmSupport() const { return Interfaces(kManagerPath).contains(kManagerLvm2); }

    // The whole disk of a block device: the one whose partition table holds it, or the device itself.
    QString DiskOf(const QString& path) const {
        const QString table = PathProperty(Interfaces(path), kPartition, QStringLiteral("Table"));
        return table.isEmpty() ? path : table;
    }

    // Whether `path` is `blockPath` itself, another block device of its disk, or one on its drive. A loop
    // device has no drive: its partitions are known by their table only.
    bool OnSameDisk(const QDBusObjectPath& path, const QString& blockPath) const {
        if (DiskOf(path.path()) == DiskOf(blockPath)) {
            return true;
        }
        const QString drive = DriveOf(Interfaces(blockPath));
        return !drive.isEmpty() && DriveOf(byPath.value(path)) == drive;
    }

    // The block devices whose partition table is the disk's.
    QStringList PartitionsOf(const QString& diskPath) const {
        QStringList partitions;
        for (auto object = byPath.cbegin(); object != byPath.cend(); ++object) {
            if (PathProperty(object.value(), kPartition, QStringLiteral("Table")) == diskPath) {
                partitions << object.key().path();
            }
        }
        return partitions;
    }

    bool HasDosTable(const QString& diskPath) const {
        const InterfaceProperties disk = Interfaces(diskPath);
        return disk.contains(kPartitionTable) &&
               disk.value(kPartitionTable).value(QStringLiteral("Type")).toString() == QLatin1String("dos");
    }

    // The disk's only partition when it is the tool volume as the erase makes it: number 1 at the tool
    // offset, FAT16 LBA, a vfat file system with the label; an empty text otherwise.
    QString ToolPartitionOf(const QString& diskPath, const QString& label) const {
        const QStringList partitions = PartitionsOf(diskPath);
        if (!HasDosTable(diskPath) || partitions.size() != 1) {
            return {};
        }
        const InterfaceProperties interfaces = Interfaces(partitions.first());
        const QVariantMap partition = interfaces.value(kPartition);
        const QVariantMap block = interfaces.value(kBlock);
        const bool made = partition.value(QStringLiteral("Number")).toUInt() == 1 &&
                          partition.value(QStringLiteral("Offset")).toULongLong() == kToolPartitionOffset &&
                          IsFat16LbaType(partition.value(QStringLiteral("Type")).toString()) &&
                          block.value(QStringLiteral("IdType")).toString() == QLatin1String("vfat") &&
                          block.value(QStringLiteral("IdLabel")).toString() == label &&
                          interfaces.contains(kFilesystem);
        return made ? partitions.first() : QString();
    }

    // A block device of the disk that is still mounted or holds an unlocked container's clear text, if any.
    QString InUseOnDisk(const QString& diskPath) const {
        for (auto object = byPath.cbegin(); object != byPath.cend(); ++object) {
            const bool open = !PathProperty(object.value(), kEncrypted, QStringLiteral("CleartextDevice")).isEmpty();
            if (DiskOf(object.key().path()) == diskPath && (IsMounted(object.value()) || open)) {
                return object.key().path();
            }
        }
        return {};
    }
};

UDisks2Operations::UDisks2Operations(WaitUntil waitUntil, Connect connect, UDisks2Timeouts timeouts)
    : waitUntil_(std::move(waitUntil)), connect_(std::move(connect)), timeouts_(timeouts) {}

DiskResult UDisks2Operations::Eject(const std::string& bsdName) {
    QString block;
    ManagedObjects objects;
    DiskResult result = ResolveBlockAmongObjects(bsdName, block, objects);
    if (result.Succeeded()) {
        result = UnmountMountedVolumesOfDisk(objects, block);
    }
    if (result.Succeeded()) {
        result = EjectMediumIfEjectable(objects, block);
    }
    return result;
}

DiskResult UDisks2Operations::Unmount(const std::string& bsdName) {
    QString block;
    ManagedObjects objects;
    DiskResult result = ResolveBlockAmongObjects(bsdName, block, objects);
    if (result.Succeeded()) {
        // Asked even when the service lists no mount point, so that its answer tells the caller.
        result = UnmountEveryMountPoint(block, MountPoints(objects.Interfaces(block)));
    }
    return result;
}

DiskResult UDisks2Operations::ReleaseHolder(const std::string& holderName) {
    QString holder;
    ManagedObjects objects;
    DiskResult result = ResolveBlockAmongObjects(holderName, holder, objects);
    if (!result.Succeeded()) {
        return result;
    }
    auto close = CloseCall::For(objects.Interfaces(holder));
    // The service loads its LVM module only when a client asks, and tells logical volumes only then.
    if (!close && !objects.HasLvmSupport() && EnableModules().Succeeded() && ReadManagedObjects(objects).Succeeded()) {
        close = CloseCall::For(objects.Interfaces(holder));
    }
    // Its module finds the logical volumes a while after it is loaded, and a new one a while after it was
    // activated: a logical volume, as udev's links name it, is looked at again until the service knows it.
    const auto scanEnd = std::chrono::steady_clock::now() + timeouts_.lvmScan;
    while (!close && objects.HasLvmSupport() && IsLogicalVolume(objects.Interfaces(holder)) &&
           std::chrono::steady_clock::now() < scanEnd) {
        Pause(kLvmScanPoll);
        if (!ReadManagedObjects(objects).Succeeded()) {
            break;
        }
        close = CloseCall::For(objects.Interfaces(holder));
    }
    const InterfaceProperties interfaces = objects.Interfaces(holder);
    if (!close && IsLogicalVolume(interfaces) && !objects.HasLvmSupport()) {
        return DiskResult::Failure(
            kDiskErrorNoLvmSupport,
            "/dev/" + holderName + " is a logical volume, and the disk service has no LVM support (udisks2-lvm2)");
    }
    if (!close) {
        return DiskResult::Failure(
            kDiskErrorCannotClose,
            "/dev/" + holderName + " is neither an unlocked encrypted container nor a logical volume");
    }
    if (IsMounted(interfaces)) {
        result = UnmountEveryMountPoint(holder, MountPoints(interfaces));
    }
    if (result.Succeeded()) {
        result = Call(close->path, close->interface, close->member, {QVariantMap()}, QString(), timeouts_.other).result;
    }
    return result;
}

DiskResult UDisks2Operations::EraseToolDisk(const std::string& bsdName, const std::string& label) {
    QString disk;
    ManagedObjects objects;
    DiskResult result = ResolveBlockAmongObjects(bsdName, disk, objects);
    if (result.Succeeded()) {
        result = UnmountMountedVolumesOfDisk(objects, disk);
    }
    // The service does not refuse to format a disk in use: it wipes the table, then fails with the volume
    // still mounted. Whatever the unmount left in use keeps the disk as it is.
    if (result.Succeeded()) {
        result = ReadManagedObjects(objects);
    }
    if (const QString inUse = objects.InUseOnDisk(disk); result.Succeeded() && !inUse.isEmpty()) {
        result = Failure(QString::fromLatin1(kDiskErrorToolDiskInUse),
                         DeviceOf(objects.Interfaces(inUse)) + QStringLiteral(" is still in use"));
    }
    if (result.Succeeded()) {
        result = FormatAsDos(disk);
    }
    if (result.Succeeded()) {
        result = CreateAndMountToolVolume(disk, label);
    }
    return result;
}

// The whole disk is zeroed, not only its table: a new partition where an old file system lay would still
// show that file system's signature, and the service, wiping the new partition before it formats it, then
// times out waiting to see it wiped ("Error synchronizing after initial wipe"). The tool area is 20 MiB.
DiskResult UDisks2Operations::FormatAsDos(const QString& disk) {
    const QList<QVariant> arguments{QStringLiteral("dos"),
                                    QVariantMap{{QStringLiteral("erase"), QStringLiteral("zero")}}};
    const DiskResult result =
        Call(disk, kBlock, QStringLiteral("Format"), arguments, QString(), timeouts_.format).result;
    if (result.errorName != kServiceFailed) {
        return result;
    }
    const QString table = AwaitOnDisk([&disk](const ManagedObjects& objects) {
        return objects.HasDosTable(disk) && objects.PartitionsOf(disk).isEmpty() ? disk : QString();
    });
    return table.isEmpty() ? result : DiskResult::Success();
}

DiskResult UDisks2Operations::CreateAndMountToolVolume(const QString& disk, const std::string& label) {
    const QVariantMap formatOptions{{QStringLiteral("label"), QString::fromStdString(label)}};
    const QList<QVariant> arguments{QVariant::fromValue(kToolPartitionOffset),
                                    QVariant::fromValue(kRestOfDisk),
                                    kFat16LbaPartitionType,
                                    QString(),
                                    QVariantMap(),
                                    QStringLiteral("vfat"),
                                    formatOptions};
    const Reply created = Call(disk,
                               kPartitionTable,
                               QStringLiteral("CreatePartitionAndFormat"),
                               arguments,
                               QStringLiteral("o"),
                               timeouts_.format);
    QString partition;
    if (created.result.Succeeded()) {
        partition = created.arguments.at(0).value<QDBusObjectPath>().path();
    } else if (created.result.errorName == kServiceFailed) {
        const QString wanted = QString::fromStdString(label);
        partition = AwaitOnDisk(
            [&disk, &wanted](const ManagedObjects& objects) { return objects.ToolPartitionOf(disk, wanted); });
    }
    if (partition.isEmpty()) {
        return created.result;
    }
    return Call(partition, kFilesystem, QStringLiteral("Mount"), {QVariantMap()}, QStringLiteral("s"), timeouts_.other)
        .result;
}

DiskResult UDisks2Operations::Mount(const std::string& bsdName) {
    QString block;
    DiskResult result = ResolveBlock(bsdName, block);
    if (!result.Succeeded()) {
        return result;
    }
    const Reply mounted =
        Call(block, kFilesystem, QStringLiteral("Mount"), {QVariantMap()}, QStringLiteral("s"), timeouts_.other);
    result = mounted.result;
    if (result.Succeeded() && !mounted.arguments.isEmpty()) {
        result.mountPoint = mounted.arguments.at(0).toString().toStdString();
    }
    return result;
}

QString UDisks2Operations::AwaitOnDisk(const std::function<QString(const ManagedObjects&)>& made) {
    const auto end = std::chrono::steady_clock::now() + timeouts_.rescan;
    ManagedObjects objects;
    while (ReadManagedObjects(objects).Succeeded()) {
        if (const QString found = made(objects); !found.isEmpty()) {
            return found;
        }
        if (std::chrono::steady_clock::now() >= end) {
            break;
        }
        Pause(kRescanPoll);
    }
    return {};
}

void UDisks2Operations::Pause(std::chrono::milliseconds duration) {
    bool over = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&over] { over = true; });
    timer.start(duration);
    waitUntil_([&over] { return over; });
}

// Any client may ask: the service checks no authorization for it.
DiskResult UDisks2Operations::EnableModules() {
    return Call(kManagerPath, kManager, QStringLiteral("EnableModules"), {true}, QString(), timeouts_.other).result;
}

UDisks2Operations::Reply UDisks2Operations::Call(const QString& path,
                                                 const QString& interface,
                                                 const QString& member,
                                                 const QList<QVariant>& arguments,
                                                 const QString& replySignature,
                                                 std::chrono::milliseconds timeout) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, member);
    message.setArguments(arguments);
    // The service may have polkit ask the owner for a password.
    message.setInteractiveAuthorizationAllowed(true);

    // Our own timer decides the time-out; the bus's, twice as long, only lets it forget an abandoned call.
    if (!bus_) {
        bus_ = connect_();
    }
    QDBusPendingCallWatcher watcher(bus_->asyncCall(message, static_cast<int>(2 * timeout.count())));
    // A call on a connection that is not connected has failed already, and no notice of it will follow.
    bool answered = watcher.isFinished();
    bool timedOut = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
    if (!answered) {
        timer.start(timeout);
        waitUntil_([&answered, &timedOut] { return answered || timedOut; });
    }

    const QString callName = CallName(interface, member);
    if (!answered) {
        const QString text =
            QStringLiteral("UDisks2 did not answer %1 within %2 ms").arg(callName).arg(timeout.count());
        return {Failure(QString::fromLatin1(kDiskErrorTimedOut), text), {}};
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The service passes on its tools' raw output: a trailing newline, padding between its parts.
        return {Failure(reply.errorName(), reply.errorMessage().simplified()), {}};
    }
    if (reply.signature() != replySignature) {
        const QString text =
            QStringLiteral("%1 answered '%2' where '%3' was expected").arg(callName, reply.signature(), replySignature);
        return {Failure(QString::fromLatin1(kDiskErrorUnexpectedReply), text), {}};
    }
    return {DiskResult::Success(), reply.arguments()};
}

DiskResult UDisks2Operations::ResolveBlock(const std::string& bsdName, QString& blockPath) {
    const QString device = QStringLiteral("/dev/") + QString::fromStdString(bsdName);
    const QList<QVariant> arguments{QVariantMap{{QStringLiteral("path"), device}}, QVariantMap()};
    const Reply reply =
        Call(kManagerPath, kManager, QStringLiteral("ResolveDevice"), arguments, QStringLiteral("ao"), timeouts_.other);
    if (!reply.result.Succeeded()) {
        return reply.result;
    }
    const auto blocks = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments.at(0));
    if (blocks.isEmpty()) {
        return Failure(QString::fromLatin1(kDiskErrorNoSuchDevice), QStringLiteral("No block device ") + device);
    }
    blockPath = blocks.first().path();
    return DiskResult::Success();
}

DiskResult UDisks2Operations::ResolveBlockAmongObjects(const std::string& bsdName,
                                                       QString& blockPath,
                                                       ManagedObjects& objects) {
    DiskResult result = ResolveBlock(bsdName, blockPath);
    if (result.Succeeded()) {
        result = ReadManagedObjects(objects);
    }
    return result;
}

DiskResult UDisks2Operations::ReadManagedObjects(ManagedObjects& objects) {
    const Reply reply = Call(kRootPath,
                             kObjectManager,
                             QStringLiteral("GetManagedObjects"),
                             {},
                             QStringLiteral("a{oa{sa{sv}}}"),
                             timeouts_.other);
    if (reply.result.Succeeded()) {
        objects.byPath = qdbus_cast<QMap<QDBusObjectPath, InterfaceProperties>>(reply.arguments.at(0));
    }
    return reply.result;
}

DiskResult UDisks2Operations::UnmountMountedVolumesOfDisk(const ManagedObjects& objects, const QString& blockPath) {
    for (auto object = objects.byPath.cbegin(); object != objects.byPath.cend(); ++object) {
        if (!objects.OnSameDisk(object.key(), blockPath) || !IsMounted(object.value())) {
            continue;
        }
        const DiskResult result = UnmountEveryMountPoint(object.key().path(), MountPoints(object.value()));
        if (!result.Succeeded()) {
            return result;
        }
    }
    return DiskResult::Success();
}

DiskResult UDisks2Operations::EjectMediumIfEjectable(const ManagedObjects& objects, const QString& blockPath) {
    const QString drive = DriveOf(objects.Interfaces(blockPath));
    if (drive.isEmpty() || !objects.Interfaces(drive).value(kDrive).value(QStringLiteral("Ejectable")).toBool()) {
        return DiskResult::Success();
    }
    return Call(drive, kDrive, QStringLiteral("Eject"), {QVariantMap()}, QString(), timeouts_.other).result;
}

// The service takes one mount point off per call. One that went by other means meanwhile answers "not
// mounted", which after a first unmount means that the rest is done. A device that the service lists no
// mount point of is asked once all the same, so that its answer tells the caller. A failure tells where the
// file system is mounted.
DiskResult UDisks2Operations::UnmountEveryMountPoint(const QString& path, const QStringList& mountPoints) {
    DiskResult result;
    for (qsizetype call = 0; call < std::max<qsizetype>(1, mountPoints.size()); ++call) {
        result = Call(path, kFilesystem, QStringLiteral("Unmount"), {QVariantMap()}, QString(), timeouts_.other).result;
        if (call > 0 && result.errorName == kDiskErrorNotMounted) {
            return DiskResult::Success();
        }
        if (!result.Succeeded()) {
            result.mountPoint = mountPoints.value(mountPoints.size() - 1 - call).toStdString();
            return result;
        }
    }
    return result;
}

}  // namespace platform
