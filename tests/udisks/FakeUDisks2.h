// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <string>
#include <vector>

namespace udisks_test {

// A small stand-in for the UDisks2 service: drives, block devices and filesystems in memory, the methods
// that the disk operations call, and a record of every call. It answers on the thread that runs the event
// loop, so a client that blocked the loop while waiting for an answer would never get one.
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
    // Gives a block device a filesystem, mounted at `mountPoint` unless that is empty.
    void AddFilesystem(const QString& block, const QString& mountPoint);
    bool IsMounted(const QString& block) const;
    // Unlocks an encrypted container on the block device `backing`: its clear text is a new block device
    // `cleartextName` ("dm-0"), with no drive, whose path is returned.
    QString AddUnlockedContainer(const QString& backing, const QString& cleartextName);
    // Activates the logical volume `name` of the volume group `group` as a new block device `blockName`, with
    // no drive, whose path is returned.
    QString AddLogicalVolume(const QString& group, const QString& name, const QString& blockName);
    bool Exists(const QString& path) const;

    // The next call of `method` gets this error in place of its answer.
    void FailNext(const QString& method, const QString& errorName, const QString& errorMessage);
    // Calls of `method` are never answered.
    void NeverAnswer(const QString& method);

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

    QVariantMap& Properties(const QString& path, const QString& interface);
    QVariant Property(const QString& path, const QString& interface, const QString& name) const;
    bool AnyMountedOnDrive(const QString& drive) const;
    void SetMountPoint(const QString& block, const QString& mountPoint);

    QDBusConnection bus_;
    QMap<QDBusObjectPath, QMap<QString, QVariantMap>> objects_;
    QMap<QString, Failure> failures_;
    QSet<QString> unanswered_;
    std::vector<Call> calls_;
};

}  // namespace udisks_test
