// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/udisks/FakeUDisks2.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <map>

namespace udisks_test {

namespace {

// Plays the UDisks2 service on a D-Bus connection, from a table of objects, interfaces and
// properties held in memory. Tests fill the table with the Add methods and put it on the bus with
// Register; calls then reach handleMessage, which records them, applies scripted failures and lets
// Answer pick a handler. The handlers change the same table, so later calls and the query methods
// see the result. Changed mount points also rewrite an optional file shaped like the kernel's
// mounts table. Some answers wait on a timer, so the Qt event loop must run for them to go out.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRootPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kPartitionTable = QStringLiteral("org.freedesktop.UDisks2.PartitionTable");
const QString kEncrypted = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString kBlockLvm2 = QStringLiteral("org.freedesktop.UDisks2.Block.LVM2");
const QString kLogicalVolume = QStringLiteral("org.freedesktop.UDisks2.LogicalVolume");
const QString kManagerLvm2 = QStringLiteral("org.freedesktop.UDisks2.Manager.LVM2");
// Stands for "no object" in path properties, since D-Bus has no empty path: a block without a
// drive, or the clear text of a locked container.
const QString kNoObject = QStringLiteral("/");
const QString kErrorPrefix = QStringLiteral("org.freedesktop.UDisks2.Error.");

using ObjectMap = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Keeps the last part of the interface, so org.freedesktop.UDisks2.Filesystem with Unmount gives
// Filesystem.Unmount. The handler table, the call log and the scripted failures all use this form.
QString MethodName(const QString& interface, const QString& member) {
    return interface.section(QLatin1Char('.'), -1) + QLatin1Char('.') + member;
}

QString LastPathElement(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// An object path element, as the service makes it from a device's name: each character other than a letter or
// a digit becomes _ and its two hex digits ("dm-0" is dm_2d0).
QString PathElement(const QString& name) {
    QString element;
    // Works on UTF-8 bytes, so a character outside ASCII gives one escape for each of its bytes: é
    // becomes _c3_a9.
    for (const char c : name.toUtf8()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        element += plain ? QString(QLatin1Char(c))
                         : QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    }
    return element;
}

// The service gives device paths and mount points as NUL-terminated byte strings.
QByteArray Bytes(const QString& text) {
    // The NUL counts in the array's size, so readers of these values chop one byte, and a
    // comparison needs it on both sides.
    return text.toUtf8().append('\0');
}

QDBusMessage UDisksError(const QDBusMessage& call, const QString& name, const QString& message) {
    return call.createErrorReply(kErrorPrefix + name, message);
}

// The interfaces that the LVM module brings.
bool IsLvmInterface(const QString& interface) {
    return interface == kBlockLvm2 || interface == kLogicalVolume || interface == kManagerLvm2;
}

// A field of the mounts file, with the kernel's escapes for blanks, tabs, newlines and backslashes.
std::string MountsField(const QString& text) {
    std::string field;
    for (const char c : text.toStdString()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            static const char* const kOctal = "01234567";
            const auto byte = static_cast<unsigned char>(c);
            // Three octal digits, from the top two bits and then three bits at a time: a blank is
            // 0x20, which gives 0, 4, 0 and the text \040. Unescaped, it would split the field in
            // two.
            field += {'\\', kOctal[byte >> 6], kOctal[(byte >> 3) & 7], kOctal[byte & 7]};
        } else {
            field += c;
        }
    }
    return field;
}

}  // namespace

FakeUDisks2::FakeUDisks2() : bus_(QString()) {
    objects_[QDBusObjectPath(kManagerPath)][kManager][QStringLiteral("Version")] = QStringLiteral("2.9.4");
    // Indexing alone adds the interface, without properties. Visible hides it until the LVM module
    // is enabled.
    objects_[QDBusObjectPath(kManagerPath)][kManagerLvm2];
}

FakeUDisks2::~FakeUDisks2() {
    if (bus_.isConnected()) {
        bus_.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
        bus_.unregisterService(kService);
    }
}

bool FakeUDisks2::Register(QDBusConnection bus) {
    // Qt can marshal these nested containers only once they are registered, so this comes before
    // any reply is built from them.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ObjectMap>();
    bus_ = bus;
    // The object goes first, so that a client which sees the name appear finds the tree answering.
    // SubPath sends calls for every path below the root to handleMessage as well. If the object
    // cannot be registered, the name is not requested.
    return bus_.registerVirtualObject(kRootPath, this, QDBusConnection::SubPath) && bus_.registerService(kService);
}

QString FakeUDisks2::AddDrive(const QString& name, bool ejectable) {
    const QString path = QStringLiteral("/org/freedesktop/UDisks2/drives/") + name;
    Properties(path, kDrive)[QStringLiteral("Ejectable")] = ejectable;
    return path;
}

QString FakeUDisks2::AddBlockDevice(const QString& bsdName, const QString& drive) {
    const QString path = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + PathElement(bsdName);
    QVariantMap& block = Properties(path, kBlock);
    block[QStringLiteral("Device")] = Bytes(QStringLiteral("/dev/") + bsdName);
    block[QStringLiteral("Drive")] = QVariant::fromValue(QDBusObjectPath(drive));
    return path;
}

// The disk needs its block entry first, because the partition copies the drive from it. The Table
// property is the link that Format, AnyPartitionInUse and ReplacePartitionsLater search by; the
// disk itself keeps no list of partitions.
QString FakeUDisks2::AddPartition(const QString& bsdName, const QString& disk) {
    const QString partition =
        AddBlockDevice(bsdName, Property(disk, kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path());
    Properties(partition, kPartition)[QStringLiteral("Table")] = QVariant::fromValue(QDBusObjectPath(disk));
    Properties(disk, kPartitionTable)[QStringLiteral("Type")] = QStringLiteral("dos");
    return partition;
}

// An empty mount point still adds the Filesystem interface, with an empty list: a file system that
// is there but not mounted.
void FakeUDisks2::AddFilesystem(const QString& block, const QString& mountPoint) {
    Properties(block, kFilesystem);
    SetMountPoints(block, mountPoint.isEmpty() ? QStringList() : QStringList{mountPoint});
}

void FakeUDisks2::AddMountPoint(const QString& block, const QString& mountPoint) {
    SetMountPoints(block, MountPoints(block) << mountPoint);
}

bool FakeUDisks2::IsMounted(const QString& block) const {
    return !MountPoints(block).isEmpty();
}

QStringList FakeUDisks2::MountPoints(const QString& block) const {
    QStringList mountPoints;
    // An unknown block, or one without a file system, gives an empty variant and so an empty list,
    // which IsMounted reads as not mounted.
    for (QByteArray point : Property(block, kFilesystem, QStringLiteral("MountPoints")).value<QByteArrayList>()) {
        point.chop(1);  // the NUL
        mountPoints << QString::fromUtf8(point);
    }
    return mountPoints;
}

void FakeUDisks2::SetHeldOpen(const QString& block, bool held) {
    if (held) {
        heldOpen_.insert(block);
    } else {
        heldOpen_.remove(block);
    }
}

void FakeUDisks2::SetMountBusy(const QString& block, bool busy) {
    if (busy) {
        mountBusy_.insert(block);
    } else {
        mountBusy_.remove(block);
    }
}

// Links both ways: the clear text names its backing device, and the container names its clear
// text, which Lock follows. For a backing path ending in sdb1 the preferred name is
// /dev/mapper/luks-sdb1, and the mounts file lists the clear text under that name.
QString FakeUDisks2::AddUnlockedContainer(const QString& backing, const QString& cleartextName) {
    const QString cleartext = AddBlockDevice(cleartextName, kNoObject);
    Properties(cleartext, kBlock)[QStringLiteral("PreferredDevice")] =
        Bytes(QStringLiteral("/dev/mapper/luks-") + LastPathElement(backing));
    Properties(cleartext, kBlock)[QStringLiteral("CryptoBackingDevice")] =
        QVariant::fromValue(QDBusObjectPath(backing));
    Properties(backing, kEncrypted)[QStringLiteral("CleartextDevice")] =
        QVariant::fromValue(QDBusObjectPath(cleartext));
    return cleartext;
}

QString FakeUDisks2::AddLogicalVolume(const QString& group, const QString& name, const QString& blockName) {
    const QString volume =
        QStringLiteral("/org/freedesktop/UDisks2/lvm/") + PathElement(group) + QLatin1Char('/') + PathElement(name);
    const QString block = AddBlockDevice(blockName, kNoObject);
    // One moment is shared by all logical volumes, so adding another hides those already visible
    // until the delay has passed again.
    lvmScannedAt_ = std::chrono::steady_clock::now() + lvmScanDelay_;
    Properties(block, kBlock)[QStringLiteral("PreferredDevice")] =
        Bytes(QStringLiteral("/dev/mapper/%1-%2").arg(group, name));
    // udev's links, which the service lists with or without its LVM module.
    Properties(block, kBlock)[QStringLiteral("Symlinks")] =
        QVariant::fromValue(QByteArrayList{Bytes(QStringLiteral("/dev/disk/by-id/dm-name-%1-%2").arg(group, name)),
                                           Bytes(QStringLiteral("/dev/disk/by-id/dm-uuid-LVM-%1%2").arg(group, name))});
    Properties(block, kBlockLvm2)[QStringLiteral("LogicalVolume")] = QVariant::fromValue(QDBusObjectPath(volume));
    QVariantMap& properties = Properties(volume, kLogicalVolume);
    properties[QStringLiteral("Name")] = name;
    properties[QStringLiteral("Active")] = true;
    properties[QStringLiteral("BlockDevice")] = QVariant::fromValue(QDBusObjectPath(block));
    return block;
}

bool FakeUDisks2::Exists(const QString& path) const {
    return objects_.contains(QDBusObjectPath(path));
}

bool FakeUDisks2::HasPartitionTable(const QString& disk) const {
    return objects_.value(QDBusObjectPath(disk)).contains(kPartitionTable);
}

void FakeUDisks2::KeepMountsFile(const std::filesystem::path& file) {
    mountsFile_ = file;
    WriteMountsFile();
}

// These mounts appear only in the file, never as objects on the bus. A stale one is listed until
// the next method call arrives.
void FakeUDisks2::AddUnknownMount(const QString& device, const QString& mountPoint, bool stale) {
    unknownMounts_.push_back({device, mountPoint, stale});
    WriteMountsFile();
}

// Each entry serves one call, and several for the same method are used up in order. The error name
// goes out as given, without the UDisks2 prefix, so it must be complete.
void FakeUDisks2::FailNext(const QString& method, const QString& errorName, const QString& errorMessage) {
    failures_[method].append({errorName, errorMessage});
}

void FakeUDisks2::NeverAnswer(const QString& method) {
    unanswered_.insert(method);
}

// The method does its work and only the answer becomes a failure. An entry is spent only by a call
// that would have succeeded; one refused by its handler leaves it queued.
void FakeUDisks2::FailAfterWorkNext(const QString& method, const QString& errorMessage) {
    failuresAfterWork_[method].append(errorMessage);
}

std::vector<std::string> FakeUDisks2::CallSummary() const {
    std::vector<std::string> summary;
    for (const Call& call : calls_) {
        summary.push_back((call.method + QLatin1Char(' ') + LastPathElement(call.path)).toStdString());
    }
    return summary;
}

QString FakeUDisks2::introspect(const QString&) const {
    return QString();
}

bool FakeUDisks2::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    const QString method = MethodName(message.interface(), message.member());
    calls_.push_back({message.path(),
                      method,
                      message.signature(),
                      message.arguments(),
                      message.isInteractiveAuthorizationAllowed()});
    // What the table listed of volumes unmounted just before this call is gone by now.
    if (std::erase_if(unknownMounts_, [](const UnknownMount& mount) { return mount.stale; }) > 0) {
        WriteMountsFile();
    }
    if (unanswered_.contains(method)) {
        // True tells Qt that the call was handled, so it sends no error reply of its own and the
        // caller waits for its own timeout.
        return true;
    }
    // A scripted failure comes before Answer, so the handler does not run and the objects stay as
    // they were.
    if (!failures_.value(method).isEmpty()) {
        const Failure failure = failures_[method].takeFirst();
        return connection.send(message.createErrorReply(failure.name, failure.message));
    }
    // Cleared for each call, because a handler asks for a late answer by setting it through
    // SlowFailure.
    replySlowly_ = false;
    QDBusMessage reply = Answer(message);
    const bool failAfterWork =
        !failuresAfterWork_.value(method).isEmpty() && reply.type() == QDBusMessage::ReplyMessage;
    if (failAfterWork) {
        reply = SlowFailure(message, failuresAfterWork_[method].takeFirst());
        // The path of the call is taken as the disk, so this suits methods called on the disk
        // itself, such as PartitionTable.CreatePartitionAndFormat.
        ReplacePartitionsLater(message.path());
    }
    if (!replySlowly_) {
        return connection.send(reply);
    }
    // The connection and the reply are copied into the timer's function, which outlives this call.
    // With this object as context, nothing is sent once it is destroyed. Calls that arrive in the
    // meantime already see the changed table.
    QTimer::singleShot(slowFailureDelay_, this, [connection, reply] { connection.send(reply); });
    return true;
}

// The disk's partitions leave at once and come back, as new objects at the same paths (the service names
// them by their devices), a while after the answer.
void FakeUDisks2::ReplacePartitionsLater(const QString& disk) {
    for (auto object = objects_.begin(); object != objects_.end();) {
        const QString table =
            object.value().value(kPartition).value(QStringLiteral("Table")).value<QDBusObjectPath>().path();
        if (table == disk) {
            replaced_.insert(object.key(), object.value());
            object = objects_.erase(object);
        } else {
            ++object;
        }
    }
    // The delays add up so that the partitions return after the late answer. If they were 100 ms
    // and 50 ms, the caller would hear of the failure at 100 and the partitions would be back at
    // 150.
    QTimer::singleShot(slowFailureDelay_ + rescanDelay_, this, [this] {
        objects_.insert(replaced_);
        replaced_.clear();
    });
}

QDBusMessage FakeUDisks2::Answer(const QDBusMessage& message) {
    static const std::map<QString, Handler> handlers{
        {QStringLiteral("Manager.ResolveDevice"), &FakeUDisks2::ResolveDevice},
        {QStringLiteral("ObjectManager.GetManagedObjects"), &FakeUDisks2::GetManagedObjects},
        {QStringLiteral("Filesystem.Unmount"), &FakeUDisks2::Unmount},
        {QStringLiteral("Filesystem.Mount"), &FakeUDisks2::Mount},
        {QStringLiteral("Drive.Eject"), &FakeUDisks2::Eject},
        {QStringLiteral("Block.Format"), &FakeUDisks2::Format},
        {QStringLiteral("PartitionTable.CreatePartitionAndFormat"), &FakeUDisks2::CreatePartitionAndFormat},
        {QStringLiteral("Encrypted.Lock"), &FakeUDisks2::Lock},
        {QStringLiteral("LogicalVolume.Deactivate"), &FakeUDisks2::Deactivate},
        {QStringLiteral("Manager.EnableModules"), &FakeUDisks2::EnableModules},
    };
    const auto handler = handlers.find(MethodName(message.interface(), message.member()));
    // The root has no entry in the table, so it is let through by its path. Elsewhere the
    // interface must be visible on the object: Encrypted.Lock on a plain partition, or
    // LogicalVolume.Deactivate before the LVM scan is over, gets UnknownMethod.
    const bool onManagedObject =
        message.path() == kRootPath || VisibleInterfaces(message.path()).contains(message.interface());
    if (handler == handlers.end() || !onManagedObject) {
        return message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("No such interface '%1' on object at path %2").arg(message.interface(), message.path()));
    }
    return (this->*(handler->second))(message);
}

QDBusMessage FakeUDisks2::ResolveDevice(const QDBusMessage& message) {
    // A dictionary argument arrives still marshalled, as a QDBusArgument, so it needs qdbus_cast
    // rather than a plain conversion of the variant.
    const QString device =
        qdbus_cast<QVariantMap>(message.arguments().value(0)).value(QStringLiteral("path")).toString();
    QList<QDBusObjectPath> blocks;
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        // Only the Device property is compared, not PreferredDevice or the links. An unknown
        // device gives an empty list in a normal reply, not an error.
        if (object.value().value(kBlock).value(QStringLiteral("Device")).toByteArray() == Bytes(device)) {
            blocks.append(object.key());
        }
    }
    return message.createReply(QVariant::fromValue(blocks));
}

QDBusMessage FakeUDisks2::GetManagedObjects(const QDBusMessage& message) {
    ObjectMap visible;
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        const auto interfaces = VisibleInterfaces(object.key().path());
        // An object whose interfaces are all hidden is left out entirely. This happens to a
        // logical volume before the scan is over, while its block device is already listed as a
        // plain block.
        if (!interfaces.isEmpty()) {
            visible.insert(object.key(), interfaces);
        }
    }
    return message.createReply(QVariant::fromValue(visible));
}

// As the service does, unmounts one mount point per call: the latest.
QDBusMessage FakeUDisks2::Unmount(const QDBusMessage& message) {
    const QString block = message.path();
    if (!IsMounted(block)) {
        return UDisksError(
            message, QStringLiteral("NotMounted"), QStringLiteral("Device `%1' is not mounted").arg(DevicePath(block)));
    }
    if (mountBusy_.contains(block)) {
        return UDisksError(message,
                           QStringLiteral("DeviceBusy"),
                           QStringLiteral("Error unmounting %1: target is busy").arg(DevicePath(block)));
    }
    // With /a mounted before /b, the first call leaves /a and the block still counts as mounted; a
    // second call is needed to free it.
    QStringList mountPoints = MountPoints(block);
    mountPoints.removeLast();
    SetMountPoints(block, mountPoints);
    return message.createReply();
}

QDBusMessage FakeUDisks2::Mount(const QDBusMessage& message) {
    if (IsMounted(message.path())) {
        return UDisksError(message, QStringLiteral("AlreadyMounted"), QStringLiteral("Already mounted"));
    }
    const QString mountPoint = QStringLiteral("/media/owner/") + LastPathElement(message.path());
    SetMountPoints(message.path(), {mountPoint});
    return message.createReply(mountPoint);
}

QDBusMessage FakeUDisks2::Eject(const QDBusMessage& message) {
    return message.createReply();
}

// Like the service, does not refuse to format a disk whose partition is mounted or held: it wipes the table,
// then fails after a while, the partition still mounted or held.
QDBusMessage FakeUDisks2::Format(const QDBusMessage& message) {
    if (AnyPartitionInUse(message.path())) {
        // Only the table's interface goes. The partition objects stay, so a caller can still
        // unmount or lock them and try again.
        objects_[QDBusObjectPath(message.path())].remove(kPartitionTable);
        return SlowFailure(message,
                           QStringLiteral("Error synchronizing after initial wipe: Timed out waiting for object"));
    }
    // The old partitions go with the table; their file systems' signatures stay on the disk unless it is
    // zeroed.
    const bool zeroed = qdbus_cast<QVariantMap>(message.arguments().value(1)).value(QStringLiteral("erase")) ==
                            QStringLiteral("zero") &&
                        !keptSignatures_.contains(message.path());
    objects_.removeIf([&message, zeroed, this](const auto& object) {
        const bool partition =
            object.value().value(kPartition).value(QStringLiteral("Table")).template value<QDBusObjectPath>().path() ==
            message.path();
        // The mark is kept by disk, for CreatePartitionAndFormat to find. In this branch only a
        // partition that had a file system leaves one.
        if (partition && !zeroed && object.value().contains(kFilesystem)) {
            oldSignatures_.insert(message.path());
        }
        return partition;
    });
    // A format without zeroing does not take away an earlier mark, so once
    // CreatePartitionAndFormat has failed on it, the disk goes on failing until a zeroing format,
    // even though its new partition has no file system.
    if (zeroed) {
        oldSignatures_.remove(message.path());
    } else if (keptSignatures_.contains(message.path())) {
        oldSignatures_.insert(message.path());
    }
    QMap<QString, QVariantMap>& interfaces = objects_[QDBusObjectPath(message.path())];
    interfaces.remove(kFilesystem);
    interfaces[kPartitionTable][QStringLiteral("Type")] = message.arguments().value(0).toString();
    return message.createReply();
}

// A new partition where an old file system's signature still lies: the service wipes it, then times out
// waiting to see it wiped, and the partition stays without a file system.
QDBusMessage FakeUDisks2::CreatePartitionAndFormat(const QDBusMessage& message) {
    const QString disk = message.path();
    // As the kernel names partitions: "sdd1", but "loop0p1" after a name that ends in a digit.
    const QString name = LastPathElement(disk);
    const QString partition =
        AddPartition(name + (name.back().isDigit() ? QStringLiteral("p1") : QStringLiteral("1")), disk);
    QVariantMap& properties = Properties(partition, kPartition);
    properties[QStringLiteral("Number")] = 1u;
    properties[QStringLiteral("Offset")] = message.arguments().value(0).toULongLong();
    properties[QStringLiteral("Type")] = message.arguments().value(2).toString();
    // Checked after the partition is added and before its file system is: the new partition has
    // its number, offset and type, but no IdType and no Filesystem interface.
    if (oldSignatures_.contains(disk)) {
        return SlowFailure(message,
                           QStringLiteral("Error synchronizing after initial wipe: Timed out waiting for object"));
    }
    QVariantMap& block = Properties(partition, kBlock);
    // Arguments 5 and 6 are the file system's type and its options, the label among them. The
    // size, the partition's name and its options (1, 3 and 4) are not recorded in the table.
    block[QStringLiteral("IdType")] = message.arguments().value(5).toString();
    block[QStringLiteral("IdLabel")] =
        qdbus_cast<QVariantMap>(message.arguments().value(6)).value(QStringLiteral("label")).toString();
    AddFilesystem(partition, QString());
    return message.createReply(QVariant::fromValue(QDBusObjectPath(partition)));
}

// Like the service, refuses to lock a container whose clear text still has a file system mounted, and fails
// slowly, with the tool's raw text, to lock one whose clear text a process holds open.
QDBusMessage FakeUDisks2::Lock(const QDBusMessage& message) {
    const QString cleartext =
        Property(message.path(), kEncrypted, QStringLiteral("CleartextDevice")).value<QDBusObjectPath>().path();
    if (cleartext.isEmpty() || cleartext == kNoObject) {
        return UDisksError(message, QStringLiteral("Failed"), QStringLiteral("Device is not unlocked"));
    }
    // Checked before the held state, so when both apply the caller gets the quick DeviceBusy and
    // not the late Failed.
    if (IsMounted(cleartext)) {
        return UDisksError(message, QStringLiteral("DeviceBusy"), QStringLiteral("The clear text is mounted"));
    }
    if (HeldOpen(cleartext)) {
        return SlowFailure(message,
                           QStringLiteral("Error locking %1 (%2): Failed to deactivate device: Device or resource "
                                          "busy\n   ")
                               .arg(DevicePath(cleartext), DevicePath(message.path())));
    }
    objects_.remove(QDBusObjectPath(cleartext));
    Properties(message.path(), kEncrypted)[QStringLiteral("CleartextDevice")] =
        QVariant::fromValue(QDBusObjectPath(kNoObject));
    return message.createReply();
}

QDBusMessage FakeUDisks2::Deactivate(const QDBusMessage& message) {
    QVariantMap& volume = Properties(message.path(), kLogicalVolume);
    const QString block = volume.value(QStringLiteral("BlockDevice")).value<QDBusObjectPath>().path();
    if (IsMounted(block)) {
        return UDisksError(message, QStringLiteral("DeviceBusy"), QStringLiteral("The logical volume is mounted"));
    }
    if (HeldOpen(block)) {
        const QString name = volume.value(QStringLiteral("Name")).toString();
        return SlowFailure(message,
                           QStringLiteral("Error deactivating logical volume: Process reported exit code 5:   "
                                          "Logical volume %1 in use.\n")
                               .arg(name));
    }
    // The block device disappears, while the volume object remains, inactive and pointing at no
    // block.
    objects_.remove(QDBusObjectPath(block));
    volume[QStringLiteral("Active")] = false;
    volume[QStringLiteral("BlockDevice")] = QVariant::fromValue(QDBusObjectPath(kNoObject));
    return message.createReply();
}

// As the service does on Debian, loads the modules on demand, and answers alike whether or not the LVM
// module is installed.
QDBusMessage FakeUDisks2::EnableModules(const QDBusMessage& message) {
    if (!message.arguments().value(0).toBool()) {
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                        QStringLiteral("Invalid value \"FALSE\""));
    }
    // Without the module installed the flag becomes false and the reply is the same, so a caller
    // can tell only by the LVM interfaces staying away.
    lvmModuleEnabled_ = lvmModuleInstalled_;
    lvmScannedAt_ = std::chrono::steady_clock::now() + lvmScanDelay_;
    return message.createReply();
}

// Builds the error and sets the flag that makes handleMessage hold the reply back for
// slowFailureDelay_, so it is of use only while a call is being handled.
QDBusMessage FakeUDisks2::SlowFailure(const QDBusMessage& message, const QString& text) {
    replySlowly_ = true;
    return UDisksError(message, QStringLiteral("Failed"), text);
}

// Creates the object and the interface when they are missing, so a mere look through it would make
// an object appear on the bus. Property is the one for reading.
QVariantMap& FakeUDisks2::Properties(const QString& path, const QString& interface) {
    return objects_[QDBusObjectPath(path)][interface];
}

// Adds nothing to the table: a missing object, interface or name gives an invalid variant, which
// converts to an empty path, list or text.
QVariant FakeUDisks2::Property(const QString& path, const QString& interface, const QString& name) const {
    return objects_.value(QDBusObjectPath(path)).value(interface).value(name);
}

bool FakeUDisks2::Visible(const QString& interface) const {
    if (!IsLvmInterface(interface)) {
        return true;
    }
    return lvmModuleEnabled_ && (interface == kManagerLvm2 || std::chrono::steady_clock::now() >= lvmScannedAt_);
}

QMap<QString, QVariantMap> FakeUDisks2::VisibleInterfaces(const QString& path) const {
    QMap<QString, QVariantMap> interfaces = objects_.value(QDBusObjectPath(path));
    // Filters a copy, so hidden interfaces keep their properties in the table and show up once
    // their time has come.
    interfaces.removeIf([this](const auto& interface) { return !Visible(interface.key()); });
    return interfaces;
}

// A partition of the disk is mounted, or an unlocked container or a logical volume is built on it.
bool FakeUDisks2::AnyPartitionInUse(const QString& disk) const {
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        const QString path = object.key().path();
        // An object that is not a partition has an empty table path and drops out here, so a file
        // system directly on the disk does not count.
        if (Property(path, kPartition, QStringLiteral("Table")).value<QDBusObjectPath>().path() != disk) {
            continue;
        }
        const QString cleartext =
            Property(path, kEncrypted, QStringLiteral("CleartextDevice")).value<QDBusObjectPath>().path();
        if (IsMounted(path) || HeldOpen(path) || (!cleartext.isEmpty() && cleartext != kNoObject)) {
            return true;
        }
    }
    return false;
}

QString FakeUDisks2::DevicePath(const QString& block) const {
    QByteArray device = Property(block, kBlock, QStringLiteral("Device")).toByteArray();
    device.chop(1);
    return QString::fromUtf8(device);
}

// The kernel's table names a device-mapper device by its /dev/mapper name.
QString FakeUDisks2::MountedFrom(const QString& block) const {
    QByteArray preferred = Property(block, kBlock, QStringLiteral("PreferredDevice")).toByteArray();
    preferred.chop(1);
    return preferred.isEmpty() ? DevicePath(block) : QString::fromUtf8(preferred);
}

// Replaces the whole list and rewrites the file; setting MountPoints in the table directly would
// leave the file out of date.
void FakeUDisks2::SetMountPoints(const QString& block, const QStringList& mountPoints) {
    QByteArrayList bytes;
    for (const QString& mountPoint : mountPoints) {
        bytes << Bytes(mountPoint);
    }
    Properties(block, kFilesystem)[QStringLiteral("MountPoints")] = QVariant::fromValue(bytes);
    WriteMountsFile();
}

void FakeUDisks2::WriteMountsFile() {
    if (!mountsFile_) {
        return;
    }
    // The file is built anew each time: a fixed root line, then a line for each mount point, so a
    // block mounted twice has two, and last the mounts that have no object.
    std::ofstream file(*mountsFile_, std::ios::trunc);
    file << "/dev/vda1 / ext4 rw,relatime 0 0\n";
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        for (const QString& mountPoint : MountPoints(object.key().path())) {
            file << MountsField(MountedFrom(object.key().path())) << ' ' << MountsField(mountPoint)
                 << " vfat rw,nosuid,nodev 0 0\n";
        }
    }
    for (const UnknownMount& mount : unknownMounts_) {
        file << MountsField(mount.device) << ' ' << MountsField(mount.mountPoint) << " vfat rw 0 0\n";
    }
}

}  // namespace udisks_test
