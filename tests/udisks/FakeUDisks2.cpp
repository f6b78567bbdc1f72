// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeUDisks2.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <map>

namespace udisks_test {

namespace {

// Answers UDisks2 method calls out of one map, objects_, which leads from an object's path to its
// interfaces and their properties. The Add methods fill the map; handleMessage records each method
// call, then leaves it unanswered, sends a prepared error or passes it to Answer, which picks a
// handler by interface and member. Handlers that change something do so in the same map before
// they reply, so a later GetManagedObjects or IsMounted shows the effect. Clients reach the
// objects only after Register.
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
// A D-Bus object path cannot be empty, so this one stands for no drive, no clear text or no block
// device.
const QString kNoObject = QStringLiteral("/");
const QString kErrorPrefix = QStringLiteral("org.freedesktop.UDisks2.Error.");

using ObjectMap = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Makes the key for the handlers, the prepared failures and the unanswered methods, so FailNext
// and NeverAnswer must be given names in this form. Only the text after the interface's last dot
// counts.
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
    for (const char c : name.toUtf8()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Works on the bytes of the UTF-8 text, so a letter outside ASCII gives one escape for
        // each byte: é becomes _c3_a9. The cast keeps a byte above 127 from being taken as a
        // negative number where char is signed.
        element += plain ? QString(QLatin1Char(c))
                         : QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    }
    return element;
}

// The service gives device paths and mount points as NUL-terminated byte strings.
QByteArray Bytes(const QString& text) {
    // ResolveDevice builds its search key with this as well, because the terminator is part of the
    // compared bytes: "/dev/sdb" makes nine of them.
    return text.toUtf8().append('\0');
}

// Takes the short name: NotMounted goes out as org.freedesktop.UDisks2.Error.NotMounted. Errors
// given to FailNext do not pass through here, so they need their full name.
QDBusMessage UDisksError(const QDBusMessage& call, const QString& name, const QString& message) {
    return call.createErrorReply(kErrorPrefix + name, message);
}

}  // namespace

FakeUDisks2::FakeUDisks2() : bus_(QString()) {
    // The manager needs an entry of its own, as Answer serves an interface below the root only on
    // an object that lists it.
    objects_[QDBusObjectPath(kManagerPath)][kManager][QStringLiteral("Version")] = QStringLiteral("2.9.4");
}

FakeUDisks2::~FakeUDisks2() {
    if (bus_.isConnected()) {
        // UnregisterTree takes the paths below the root away too, the counterpart of SubPath in
        // Register.
        bus_.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
        bus_.unregisterService(kService);
    }
}

bool FakeUDisks2::Register(QDBusConnection bus) {
    // QtDBus can put these types into a reply only once they are registered: the list of byte
    // strings for MountPoints, the two nested maps for the answer of GetManagedObjects.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ObjectMap>();
    bus_ = bus;
    // With SubPath this one object gets the calls for every path below the root. It is in place
    // before the name is taken, so a client that waits for the name finds the objects served.
    return bus_.registerVirtualObject(kRootPath, this, QDBusConnection::SubPath) && bus_.registerService(kService);
}

QString FakeUDisks2::AddDrive(const QString& name, bool ejectable) {
    const QString path = QStringLiteral("/org/freedesktop/UDisks2/drives/") + name;
    Properties(path, kDrive)[QStringLiteral("Ejectable")] = ejectable;
    return path;
}

// The name is escaped in the path but not in Device: "dm-0" gives block_devices/dm_2d0 and
// /dev/dm-0. Adding a name again overwrites these two properties and keeps the object's other
// interfaces.
QString FakeUDisks2::AddBlockDevice(const QString& bsdName, const QString& drive) {
    const QString path = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + PathElement(bsdName);
    QVariantMap& block = Properties(path, kBlock);
    block[QStringLiteral("Device")] = Bytes(QStringLiteral("/dev/") + bsdName);
    block[QStringLiteral("Drive")] = QVariant::fromValue(QDBusObjectPath(drive));
    return path;
}

// The Filesystem interface is there even without a mount point, so that a client can call Mount on
// the block later.
void FakeUDisks2::AddFilesystem(const QString& block, const QString& mountPoint) {
    Properties(block, kFilesystem);
    SetMountPoint(block, mountPoint);
}

bool FakeUDisks2::IsMounted(const QString& block) const {
    // An unknown path or a block without a Filesystem interface gives an invalid variant, which
    // converts to an empty list and so counts as not mounted.
    return !Property(block, kFilesystem, QStringLiteral("MountPoints")).value<QByteArrayList>().isEmpty();
}

// Links the two devices in both directions. Lock is called on the backing device and follows
// CleartextDevice to find the object that it has to remove.
QString FakeUDisks2::AddUnlockedContainer(const QString& backing, const QString& cleartextName) {
    const QString cleartext = AddBlockDevice(cleartextName, kNoObject);
    Properties(cleartext, kBlock)[QStringLiteral("CryptoBackingDevice")] =
        QVariant::fromValue(QDBusObjectPath(backing));
    Properties(backing, kEncrypted)[QStringLiteral("CleartextDevice")] =
        QVariant::fromValue(QDBusObjectPath(cleartext));
    return cleartext;
}

// Makes two objects that point at each other. Group "vg-0" and name "home" give the volume
// lvm/vg_2d0/home, on which Deactivate is called; the returned path is the block device's, the one
// to give to AddFilesystem.
QString FakeUDisks2::AddLogicalVolume(const QString& group, const QString& name, const QString& blockName) {
    const QString volume =
        QStringLiteral("/org/freedesktop/UDisks2/lvm/") + PathElement(group) + QLatin1Char('/') + PathElement(name);
    const QString block = AddBlockDevice(blockName, kNoObject);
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

void FakeUDisks2::FailNext(const QString& method, const QString& errorName, const QString& errorMessage) {
    failures_[method] = {errorName, errorMessage};
}

void FakeUDisks2::NeverAnswer(const QString& method) {
    unanswered_.insert(method);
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
    // Recorded before any of the branches below, so Calls and CallSummary also show calls that
    // fail or get no answer.
    calls_.push_back({message.path(),
                      method,
                      message.signature(),
                      message.arguments(),
                      message.isInteractiveAuthorizationAllowed()});
    if (unanswered_.contains(method)) {
        // True tells QtDBus that the message was dealt with, so it sends no error of its own and
        // the client waits until its own time limit. As this test comes first, a prepared failure
        // of the same method stays unused.
        return true;
    }
    if (failures_.contains(method)) {
        // Taking the entry out lets later calls through to Answer. The handler does not run for
        // this one, so the objects stay as they were.
        const Failure failure = failures_.take(method);
        return connection.send(message.createErrorReply(failure.name, failure.message));
    }
    return connection.send(Answer(message));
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
    };
    const auto handler = handlers.find(MethodName(message.interface(), message.member()));
    // The root's ObjectManager is not kept in objects_, so the root path is let through. Elsewhere
    // the object must have the interface at this moment: once Format has removed a disk's
    // Filesystem, an Unmount of it gets UnknownMethod. Looking up with value() keeps an unknown
    // path from creating an object.
    const bool onManagedObject =
        message.path() == kRootPath || objects_.value(QDBusObjectPath(message.path())).contains(message.interface());
    if (handler == handlers.end() || !onManagedObject) {
        return message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("No such interface '%1' on object at path %2").arg(message.interface(), message.path()));
    }
    return (this->*(handler->second))(message);
}

QDBusMessage FakeUDisks2::ResolveDevice(const QDBusMessage& message) {
    // The map arrives still packed as a D-Bus argument, so it has to go through qdbus_cast. Only
    // its "path" entry is looked at.
    const QString device =
        qdbus_cast<QVariantMap>(message.arguments().value(0)).value(QStringLiteral("path")).toString();
    QList<QDBusObjectPath> blocks;
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        // An object without a Block interface gives an empty array here, which cannot match, since
        // the key holds at least its terminator. When nothing matches, the client gets an empty
        // list and no error.
        if (object.value().value(kBlock).value(QStringLiteral("Device")).toByteArray() == Bytes(device)) {
            blocks.append(object.key());
        }
    }
    return message.createReply(QVariant::fromValue(blocks));
}

QDBusMessage FakeUDisks2::GetManagedObjects(const QDBusMessage& message) {
    return message.createReply(QVariant::fromValue(objects_));
}

QDBusMessage FakeUDisks2::Unmount(const QDBusMessage& message) {
    if (!IsMounted(message.path())) {
        return UDisksError(message, QStringLiteral("NotMounted"), QStringLiteral("Not mounted"));
    }
    SetMountPoint(message.path(), QString());
    return message.createReply();
}

QDBusMessage FakeUDisks2::Mount(const QDBusMessage& message) {
    if (IsMounted(message.path())) {
        return UDisksError(message, QStringLiteral("AlreadyMounted"), QStringLiteral("Already mounted"));
    }
    // Built from the escaped path element, not the device's name: dm-0 is mounted at
    // /media/owner/dm_2d0.
    const QString mountPoint = QStringLiteral("/media/owner/") + LastPathElement(message.path());
    SetMountPoint(message.path(), mountPoint);
    return message.createReply(mountPoint);
}

// Changes no object; the call's only trace is the record made in handleMessage.
QDBusMessage FakeUDisks2::Eject(const QDBusMessage& message) {
    return message.createReply();
}

// Like the service, refuses to format a disk while one of its volumes is mounted.
QDBusMessage FakeUDisks2::Format(const QDBusMessage& message) {
    // A disk and its partitions share a Drive, which is how the disk's volumes are found: with
    // sdb1 mounted, a format of sdb ends here, before anything has changed.
    const QString drive = Property(message.path(), kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    if (AnyMountedOnDrive(drive)) {
        return UDisksError(message, QStringLiteral("DeviceBusy"), QStringLiteral("A volume of the disk is mounted"));
    }
    QMap<QString, QVariantMap>& interfaces = objects_[QDBusObjectPath(message.path())];
    interfaces.remove(kFilesystem);
    // Adds the interface if the disk has none yet. Answer needs it there to accept
    // CreatePartitionAndFormat, so a client has to format a blank disk first.
    interfaces[kPartitionTable][QStringLiteral("Type")] = message.arguments().value(0).toString();
    return message.createReply();
}

QDBusMessage FakeUDisks2::CreatePartitionAndFormat(const QDBusMessage& message) {
    const QString disk = message.path();
    const QString drive = Property(disk, kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    // The number is fixed: on sdb the partition is sdb1, whatever partitions exist. An sdb1 that
    // is already there is taken over, and AddFilesystem below leaves it unmounted.
    const QString partition = AddBlockDevice(LastPathElement(disk) + QLatin1Char('1'), drive);
    QVariantMap& entry = Properties(partition, kPartition);
    entry[QStringLiteral("Table")] = QVariant::fromValue(QDBusObjectPath(disk));
    entry[QStringLiteral("Type")] = message.arguments().value(2).toString();
    // The new file system is not mounted; the client has to call Mount for that.
    AddFilesystem(partition, QString());
    return message.createReply(QVariant::fromValue(QDBusObjectPath(partition)));
}

// Like the service, refuses to lock a container whose clear text still has a file system mounted.
QDBusMessage FakeUDisks2::Lock(const QDBusMessage& message) {
    const QString cleartext =
        Property(message.path(), kEncrypted, QStringLiteral("CleartextDevice")).value<QDBusObjectPath>().path();
    // The path is empty if CleartextDevice was never set and "/" after an earlier Lock; both mean
    // there is nothing to lock.
    if (cleartext.isEmpty() || cleartext == kNoObject) {
        return UDisksError(message, QStringLiteral("Failed"), QStringLiteral("Device is not unlocked"));
    }
    if (IsMounted(cleartext)) {
        return UDisksError(message, QStringLiteral("DeviceBusy"), QStringLiteral("The clear text is mounted"));
    }
    objects_.remove(QDBusObjectPath(cleartext));
    // The Encrypted interface stays, so a second Lock gets the error Failed above and not
    // UnknownMethod.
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
    // Only the block device goes; the volume stays listed as inactive. A second call finds "/" as
    // its BlockDevice, which is not mounted and not in the map, so it changes nothing and
    // succeeds.
    objects_.remove(QDBusObjectPath(block));
    volume[QStringLiteral("Active")] = false;
    volume[QStringLiteral("BlockDevice")] = QVariant::fromValue(QDBusObjectPath(kNoObject));
    return message.createReply();
}

// Creates the object and the interface if they are missing, which the Add methods rely on. A mere
// look belongs in Property, since an entry made by accident would show in Exists and
// GetManagedObjects.
QVariantMap& FakeUDisks2::Properties(const QString& path, const QString& interface) {
    return objects_[QDBusObjectPath(path)][interface];
}

QVariant FakeUDisks2::Property(const QString& path, const QString& interface, const QString& name) const {
    // Each step falls back to an empty value, so a missing object, interface or name gives an
    // invalid variant and adds nothing to the map.
    return objects_.value(QDBusObjectPath(path)).value(interface).value(name);
}

bool FakeUDisks2::AnyMountedOnDrive(const QString& drive) const {
    for (auto object = objects_.cbegin(); object != objects_.cend(); ++object) {
        const QString path = object.key().path();
        // Objects without a Block interface, such as the manager, give an empty path and so do not
        // match a real drive. The disk's own file system counts as well as its partitions'.
        if (Property(path, kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path() == drive &&
            IsMounted(path)) {
            return true;
        }
    }
    return false;
}

void FakeUDisks2::SetMountPoint(const QString& block, const QString& mountPoint) {
    // Replaces the whole list. No mount point must give an empty list, not a list with one empty
    // string, which IsMounted would take for a mount. "/media/owner/DATA" gives one entry of 18
    // bytes with its terminator.
    const QByteArrayList mountPoints = mountPoint.isEmpty() ? QByteArrayList() : QByteArrayList{Bytes(mountPoint)};
    Properties(block, kFilesystem)[QStringLiteral("MountPoints")] = QVariant::fromValue(mountPoints);
}

}  // namespace udisks_test
