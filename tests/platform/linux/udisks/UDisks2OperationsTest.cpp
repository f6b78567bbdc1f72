// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <algorithm>
#include <ostream>
#include <string>

#include "support/udisks/ServiceFixture.h"

namespace udisks_test {
namespace {

using platform::DiskResult;
using platform::UDisks2Operations;
using testing::ElementsAre;
using testing::HasSubstr;

// Drives UDisks2Operations against a fake UDisks2 service on a real D-Bus connection and checks
// the result it returns, the calls it sends and the state it leaves. A test builds its disks in
// fake_, arms a failure or a silence if it wants one, runs an operation, then reads the call log
// and asks the fake what is still mounted. The arming has to come before the operation, since it
// affects calls that are still to arrive. The log grows over the whole test, so positions counted
// from the front hold for the first operation, and later ones are checked from the back. The
// parameterized suites run one body over several operations, errors or steps.
const QString kBusy = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
const QString kBusyMessage = QStringLiteral("Error unmounting /dev/sdb1: target is busy");

// A map received over D-Bus reaches the test as a QVariant around a still marshalled
// QDBusArgument, which does not compare equal to a QVariantMap. The cast unpacks it first.
QVariantMap MapArgument(const QVariant& argument) {
    return qdbus_cast<QVariantMap>(argument);
}

// Both texts must match in full, so a result that rewords or wraps the service's error fails. The
// checks are non-fatal: the caller carries on and can still report the state of the disk.
void ExpectFailure(const DiskResult& result, const QString& name, const QString& message) {
    EXPECT_EQ(result.errorName, name.toStdString());
    EXPECT_EQ(result.errorMessage, message.toStdString());
    EXPECT_FALSE(result.Succeeded());
}

using UDisks2OperationsTest = ServiceTest;

// The complete log is compared, so an extra call fails the test too. It also fixes the positions
// used below: 0 is ResolveDevice and 2 is the Unmount.
TEST_F(UDisks2OperationsTest, UnmountResolvesTheDeviceAndUnmountsItsFilesystem) {
    AddDataDisk(true);

    const DiskResult result = operations_->Unmount("sdb1");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_THAT(
        fake_.CallSummary(),
        ElementsAre(
            "Manager.ResolveDevice Manager", "ObjectManager.GetManagedObjects UDisks2", "Filesystem.Unmount sdb1"));
    const auto& resolve = fake_.Calls().at(0);
    // Two maps are sent: the device to look for, then the options. Only the first is examined
    // here, and it must carry the full /dev path although the caller passed the bare name.
    EXPECT_EQ(resolve.signature, QStringLiteral("a{sv}a{sv}"));
    EXPECT_EQ(MapArgument(resolve.arguments.at(0)),
              (QVariantMap{{QStringLiteral("path"), QStringLiteral("/dev/sdb1")}}));
    EXPECT_EQ(fake_.Calls().at(2).signature, QStringLiteral("a{sv}"));
    // This message flag permits the service to ask the user for authorization while the call
    // waits. Without it, an action that needs a password would be refused outright.
    EXPECT_TRUE(fake_.Calls().at(2).interactiveAuthorizationAllowed);
    EXPECT_FALSE(fake_.IsMounted(sdb1_));
    // The sibling partition on the same disk must keep its mount: Unmount works on one volume,
    // unlike Eject.
    EXPECT_TRUE(fake_.IsMounted(sdb2_));
}

TEST_F(UDisks2OperationsTest, MountResolvesTheDeviceAndGivesTheMountPointTheServiceChose) {
    AddDataDisk(true);
    // AddDataDisk leaves sdb1 mounted, so it has to come off before it can be mounted. The check
    // is fatal because the rest means nothing without it.
    ASSERT_TRUE(operations_->Unmount("sdb1").Succeeded());

    const DiskResult result = operations_->Mount("sdb1");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    // The caller gave only a device name, so this path can only come from the service's reply.
    EXPECT_EQ(result.mountPoint, "/media/owner/sdb1");
    // The log still begins with the calls of the Unmount above, hence the look at its end.
    EXPECT_EQ(fake_.CallSummary().back(), "Filesystem.Mount sdb1");
    EXPECT_TRUE(fake_.Calls().back().interactiveAuthorizationAllowed);
    EXPECT_TRUE(fake_.IsMounted(sdb1_));
    // A volume mounted already is the service's refusal, passed on.
    EXPECT_EQ(operations_->Mount("sdb1").errorName, "org.freedesktop.UDisks2.Error.AlreadyMounted");
}

// Both members point to string literals, which outlive the copies of the parameter that gtest
// keeps.
struct ServiceError {
    const char* name;
    const char* message;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a parameter is printed as raw bytes, here pointer values that tell the reader
// nothing.
void PrintTo(const ServiceError& error, std::ostream* out) {
    *out << error.name;
}

// The fixture is a testing::Test already, so only the parameter interface is mixed in.
// TestWithParam would bring in a second Test base.
class UnmountRefusedTest : public UDisks2OperationsTest, public testing::WithParamInterface<ServiceError> {};

TEST_P(UnmountRefusedTest, KeepsTheServicesErrorNameAndMessage) {
    AddDataDisk(true);
    const QString name = QString::fromLatin1(GetParam().name);
    const QString message = QString::fromLatin1(GetParam().message);
    // The method is named as interface and member, the same form that the recorded calls use. The
    // arming comes after the disk is set up and directly before the operation it is meant for.
    fake_.FailNext(QStringLiteral("Filesystem.Unmount"), name, message);

    ExpectFailure(operations_->Unmount("sdb1"), name, message);
    EXPECT_TRUE(fake_.IsMounted(sdb1_));
}

INSTANTIATE_TEST_SUITE_P(ServiceErrors,
                         UnmountRefusedTest,
                         testing::Values(ServiceError{"org.freedesktop.UDisks2.Error.DeviceBusy",
                                                      "Error unmounting /dev/sdb1: target is busy"},
                                         ServiceError{"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed",
                                                      "Not authorized to perform operation"}),
                         [](const testing::TestParamInfo<ServiceError>& test) {
                             // Keeps what follows the last dot, so
                             // "org.freedesktop.UDisks2.Error.DeviceBusy" becomes "DeviceBusy".
                             // Test names may not contain dots, and they must be unique: two
                             // errors with the same last part could not stand in one list.
                             return QString::fromLatin1(test.param.name).section(QLatin1Char('.'), -1).toStdString();
                         });

// Wraps one member function behind a common signature, so that a single test body can run
// operations that take different arguments. The name serves as the test's name and, in
// MountedTwiceTest, also selects the device.
struct Operation {
    const char* name;
    std::function<DiskResult(UDisks2Operations&, const std::string&)> run;
};

void PrintTo(const Operation& operation, std::ostream* out) {
    *out << operation.name;
}

class UnknownDeviceTest : public UDisks2OperationsTest, public testing::WithParamInterface<Operation> {};

// No disk is called sdz, so the operation has to end with the lookup. The one-entry log shows that
// the object tree is not even read, and for EraseToolDisk that no format is sent for a mistyped
// name.
TEST_P(UnknownDeviceTest, FailsAsNoSuchDeviceAfterResolvingIt) {
    AddDataDisk(true);

    const DiskResult result = GetParam().run(*operations_, "sdz");

    EXPECT_EQ(result.errorName, platform::kDiskErrorNoSuchDevice);
    // The message must show the full device path, not the bare name that was passed in.
    EXPECT_THAT(result.errorMessage, HasSubstr("/dev/sdz"));
    EXPECT_THAT(fake_.CallSummary(), ElementsAre("Manager.ResolveDevice Manager"));
}

// EraseToolDisk needs a volume label as well; its lambda supplies one so that it fits the shared
// signature.
INSTANTIATE_TEST_SUITE_P(
    EveryOperation,
    UnknownDeviceTest,
    testing::Values(
        Operation{"Eject", [](UDisks2Operations& disks, const std::string& name) { return disks.Eject(name); }},
        Operation{"Unmount", [](UDisks2Operations& disks, const std::string& name) { return disks.Unmount(name); }},
        Operation{"ReleaseHolder",
                  [](UDisks2Operations& disks, const std::string& name) { return disks.ReleaseHolder(name); }},
        Operation{
            "EraseToolDisk",
            [](UDisks2Operations& disks, const std::string& name) { return disks.EraseToolDisk(name, "TOVAK TOOL"); }}),
    [](const testing::TestParamInfo<Operation>& test) { return std::string(test.param.name); });

// The service takes one mount point off per Unmount: a volume mounted twice (a second mount, a bind mount)
// needs a call for each.
class MountedTwiceTest : public UDisks2OperationsTest, public testing::WithParamInterface<Operation> {};

// With the mount from AddDataDisk, sdb1 has three mount points, and the cleartext volume has two.
// An operation that sent a single Unmount for each volume would report success and leave the
// others in place.
TEST_P(MountedTwiceTest, EveryMountPointIsTakenOff) {
    AddDataDisk(true);
    fake_.AddMountPoint(sdb1_, QStringLiteral("/media/owner/DATA1"));
    fake_.AddMountPoint(sdb1_, QStringLiteral("/home/owner/bound"));
    const QString cleartext = fake_.AddUnlockedContainer(sdb2_, QStringLiteral("dm-0"));
    fake_.AddFilesystem(cleartext, QStringLiteral("/media/owner/SECRET"));
    fake_.AddMountPoint(cleartext, QStringLiteral("/home/owner/secret"));
    // ReleaseHolder works on a mapped device, the other two on a partition. The std::string makes
    // this a comparison of text; two char pointers would be compared by address.
    const char* name = GetParam().name == std::string("ReleaseHolder") ? "dm-0" : "sdb1";

    const DiskResult result = GetParam().run(*operations_, name);

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    // The volume checked has to follow the same choice as the device name above, or the test would
    // look at one that the operation never touched.
    EXPECT_THAT(fake_.MountPoints(GetParam().name == std::string("ReleaseHolder") ? cleartext : sdb1_),
                testing::IsEmpty());
}

// EraseToolDisk is absent here; its repeated unmounts are covered by the loop disk test further
// down.
INSTANTIATE_TEST_SUITE_P(
    EachRelease,
    MountedTwiceTest,
    testing::Values(
        Operation{"Eject", [](UDisks2Operations& disks, const std::string& name) { return disks.Eject(name); }},
        Operation{"Unmount", [](UDisks2Operations& disks, const std::string& name) { return disks.Unmount(name); }},
        Operation{"ReleaseHolder",
                  [](UDisks2Operations& disks, const std::string& name) { return disks.ReleaseHolder(name); }}),
    [](const testing::TestParamInfo<Operation>& test) { return std::string(test.param.name); });

class EjectTest : public UDisks2OperationsTest, public testing::WithParamInterface<const char*> {};

// Given "sdb2", the operation must still unmount sdb1, because ejecting acts on the whole drive.
// The volume on drive_c is mounted as well, so choosing volumes by mount state alone would add an
// Unmount of sdc1 to the log.
TEST_P(EjectTest, UnmountsTheMountedVolumesOfTheDiskOnlyThenEjectsIt) {
    AddDataDisk(true);
    const QString otherDrive = fake_.AddDrive(QStringLiteral("drive_c"), true);
    const QString sdc1 = fake_.AddBlockDevice(QStringLiteral("sdc1"), otherDrive);
    fake_.AddFilesystem(sdc1, QStringLiteral("/media/owner/OTHER"));

    const DiskResult result = operations_->Eject(GetParam());

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    // The order matters as well as the set: both unmounts have to precede Drive.Eject, or the
    // medium would go while a file system is in use.
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Filesystem.Unmount sdb1",
                            "Filesystem.Unmount sdb2",
                            "Drive.Eject drive_b"));
    EXPECT_EQ(fake_.Calls().back().signature, QStringLiteral("a{sv}"));
    EXPECT_TRUE(fake_.IsMounted(sdc1));
}

// The whole disk or one of its partitions names the same disk.
INSTANTIATE_TEST_SUITE_P(DiskOrPartition, EjectTest, testing::Values("sdb", "sdb2"));

// A drive that cannot be ejected is no error: unmounting is all that is left to do, and the result
// is a success. The log ending with sdb2 shows that no Drive.Eject followed.
TEST_F(UDisks2OperationsTest, EjectOfADriveThatIsNotEjectableOnlyUnmounts) {
    AddDataDisk(false);

    const DiskResult result = operations_->Eject("sdb");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_EQ(fake_.CallSummary().back(), "Filesystem.Unmount sdb2");
}

// The refusal meets sdb1, the first volume. The log must end there: sdb2 is not tried and stays
// mounted, and the drive is not ejected under a volume in use.
TEST_F(UDisks2OperationsTest, EjectStopsAtTheFirstVolumeThatCannotBeUnmounted) {
    AddDataDisk(true);
    fake_.FailNext(QStringLiteral("Filesystem.Unmount"), kBusy, kBusyMessage);

    ExpectFailure(operations_->Eject("sdb"), kBusy, kBusyMessage);
    EXPECT_EQ(fake_.CallSummary().back(), "Filesystem.Unmount sdb1");
    EXPECT_TRUE(fake_.IsMounted(sdb2_));
}

// Adds a disk sdd with no partition and no file system, the starting point of a plain erase. Tests
// that need something on the disk add it themselves.
class EraseTest : public UDisks2OperationsTest {
protected:
    void SetUp() override {
        // The base has to be set up before fake_ is used below.
        UDisks2OperationsTest::SetUp();
        const QString drive = fake_.AddDrive(QStringLiteral("drive_d"), true);
        fake_.AddBlockDevice(QStringLiteral("sdd"), drive);
    }
};

// The object tree is read twice, before and after the unmounting step, even when there is nothing
// to unmount. That puts Format at position 3, CreatePartitionAndFormat at 4 and Mount at 5, which
// the checks below rely on.
TEST_F(EraseTest, FormatsTheDiskAsDosCreatesOneFatPartitionAndMountsIt) {
    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Block.Format sdd",
                            "PartitionTable.CreatePartitionAndFormat sdd",
                            "Filesystem.Mount sdd1"));

    const auto& format = fake_.Calls().at(3);
    EXPECT_EQ(format.signature, QStringLiteral("sa{sv}"));
    EXPECT_EQ(format.arguments.at(0).toString(), QStringLiteral("dos"));
    // Zeroed whole, so that no old file system's signature lies where the new partition goes.
    EXPECT_EQ(MapArgument(format.arguments.at(1)), (QVariantMap{{QStringLiteral("erase"), QStringLiteral("zero")}}));

    const auto& create = fake_.Calls().at(4);
    EXPECT_EQ(create.signature, QStringLiteral("ttssa{sv}sa{sv}"));
    EXPECT_EQ(create.arguments.at(0).toULongLong(), 1024u * 1024u);  // the usual 1 MiB alignment
    EXPECT_EQ(create.arguments.at(1).toULongLong(), 0u);             // the rest of the disk
    // The partition type travels as text, not as a number, as the "s" in the third place of the
    // signature requires.
    EXPECT_EQ(create.arguments.at(2).toString(), QStringLiteral("0x0e"));
    EXPECT_EQ(create.arguments.at(3).toString(), QString());
    EXPECT_TRUE(MapArgument(create.arguments.at(4)).isEmpty());
    EXPECT_EQ(create.arguments.at(5).toString(), QStringLiteral("vfat"));
    // The label has ten characters, within the eleven that a FAT volume label can hold.
    EXPECT_EQ(MapArgument(create.arguments.at(6)),
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("TOVAK TOOL")}}));

    EXPECT_EQ(fake_.Calls().at(5).signature, QStringLiteral("a{sv}"));
    // The path is written out because the partition did not exist before the erase, so no helper
    // returned it.
    EXPECT_TRUE(fake_.IsMounted(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd1")));
}

// The Unmount and the Mount both name sdd1 but mean different partitions: the old one, which goes
// with the old table, and the one the erase creates. The second read of the tree comes after the
// Unmount, so the decision to format rests on the state of the disk at that point.
TEST_F(EraseTest, UnmountsAVolumeStillMountedOnTheDiskFirst) {
    const QString stale =
        fake_.AddPartition(QStringLiteral("sdd1"), QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd"));
    fake_.AddFilesystem(stale, QStringLiteral("/media/owner/OLD TOOL"));

    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Filesystem.Unmount sdd1",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Block.Format sdd",
                            "PartitionTable.CreatePartitionAndFormat sdd",
                            "Filesystem.Mount sdd1"));
}

// A loop disk has no drive object: its partitions are found by their partition table.
TEST_F(EraseTest, UnmountsEveryMountPointOfAPartitionOfADiskWithoutADriveFirst) {
    // A D-Bus object path cannot be empty, so "/" stands for having no drive.
    const QString loop = fake_.AddBlockDevice(QStringLiteral("loop0"), QStringLiteral("/"));
    const QString partition = fake_.AddPartition(QStringLiteral("loop0p1"), loop);
    fake_.AddFilesystem(partition, QStringLiteral("/media/owner/TOVAK TOOL"));
    // This second mount point is why Filesystem.Unmount loop0p1 is expected twice in a row.
    fake_.AddMountPoint(partition, QStringLiteral("/home/owner/tool"));

    const DiskResult result = operations_->EraseToolDisk("loop0", "TOVAK TOOL");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Filesystem.Unmount loop0p1",
                            "Filesystem.Unmount loop0p1",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Block.Format loop0",
                            "PartitionTable.CreatePartitionAndFormat loop0",
                            "Filesystem.Mount loop0p1"));
}

// The service would wipe the table under a partition still in use: nothing is erased then.
TEST_F(EraseTest, ADiskWhosePartitionStaysInUseIsNotErased) {
    const QString disk = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd");
    const QString partition = fake_.AddPartition(QStringLiteral("sdd1"), disk);
    // Nothing on sdd is mounted, so the unlocked container alone has to stop the erase. A check
    // that looked only at mount points would go on to format.
    const QString cleartext = fake_.AddUnlockedContainer(partition, QStringLiteral("dm-0"));

    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_EQ(result.errorName, platform::kDiskErrorToolDiskInUse);
    // The message names the partition that is held, not just the disk, so the user can tell what
    // to close.
    EXPECT_THAT(result.errorMessage, HasSubstr("/dev/sdd1"));
    // The last call is a read, so the refusal came before any Block.Format.
    EXPECT_EQ(fake_.CallSummary().back(), "ObjectManager.GetManagedObjects UDisks2");
    EXPECT_TRUE(fake_.HasPartitionTable(disk));
    EXPECT_TRUE(fake_.Exists(cleartext));
}

// The parameter is used twice: it names the call to fail and is then expected as the last one
// sent.
class EraseFailureTest : public EraseTest, public testing::WithParamInterface<const char*> {};

TEST_P(EraseFailureTest, StopsAtTheCallThatFailed) {
    const QString failing = QString::fromLatin1(GetParam());
    const QString name = QStringLiteral("org.freedesktop.UDisks2.Error.Failed");
    const QString message = QStringLiteral("Error formatting /dev/sdd");
    fake_.FailNext(failing, name, message);

    ExpectFailure(operations_->EraseToolDisk("sdd", "TOVAK TOOL"), name, message);
    // The disk may be looked at again after a failed format step; no further step is sent.
    std::vector<std::string> methods;
    // The recorded method has no object name in it, unlike an entry of CallSummary, so it can be
    // compared with the parameter directly.
    for (const auto& call : fake_.Calls()) {
        methods.push_back(call.method.toStdString());
    }
    // How many reads follow a failure differs with the step, so they are dropped before the end of
    // the list is compared.
    std::erase(methods, "ObjectManager.GetManagedObjects");
    EXPECT_EQ(methods.back(), GetParam());
}

// No naming function is given, so gtest numbers the cases and the dots in these values do not get
// into test names.
INSTANTIATE_TEST_SUITE_P(EachStep,
                         EraseFailureTest,
                         testing::Values("Block.Format",
                                         "PartitionTable.CreatePartitionAndFormat",
                                         "Filesystem.Mount"));

// The service may fail a format step that it did: the kernel's re-reading of the partitions replaced the
// object it waited for. The disk then shows what the step made, and the erase goes on.
struct RacedStep {
    const char* method;
    const char* message;
};

void PrintTo(const RacedStep& step, std::ostream* out) {
    *out << step.method;
}

class EraseRaceTest : public EraseTest, public testing::WithParamInterface<RacedStep> {};

// In contrast to FailNext, the fake does the work and then reports failure. The expected steps are
// the same as in an undisturbed erase, each once: the finished step must be recognized from the
// disk, not sent again.
TEST_P(EraseRaceTest, AStepThatFailedAfterDoingItsWorkIsLookedAtAgainAndTheEraseGoesOn) {
    fake_.FailAfterWorkNext(QString::fromLatin1(GetParam().method), QString::fromLatin1(GetParam().message));

    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    std::vector<std::string> steps = fake_.CallSummary();
    // The extra looks at the disk vary with the step that failed, so only the other calls are
    // compared.
    std::erase(steps, "ObjectManager.GetManagedObjects UDisks2");
    EXPECT_THAT(steps,
                ElementsAre("Manager.ResolveDevice Manager",
                            "Block.Format sdd",
                            "PartitionTable.CreatePartitionAndFormat sdd",
                            "Filesystem.Mount sdd1"));
    EXPECT_TRUE(fake_.IsMounted(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd1")));
}

INSTANTIATE_TEST_SUITE_P(
    EachFormatStep,
    EraseRaceTest,
    testing::Values(RacedStep{"Block.Format",
                              "Error synchronizing after formatting with type `dos': Timed out waiting for object"},
                    RacedStep{"PartitionTable.CreatePartitionAndFormat",
                              "Error synchronizing after formatting with type `vfat': Timed out waiting for object"}),
    [](const testing::TestParamInfo<RacedStep>& step) {
        return QString::fromLatin1(step.param.method).section(QLatin1Char('.'), -1).toStdString();
    });

// Looked at again, a partition without the tool's FAT volume is not mounted: the service's failure stands.
TEST_F(EraseTest, APartitionLeftWithoutAFileSystemIsNotMounted) {
    fake_.KeepOldSignatures(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd"));

    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    // The caller gets the service's own error, not one made up from what the second look found.
    ExpectFailure(result,
                  QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                  QStringLiteral("Error synchronizing after initial wipe: Timed out waiting for object"));
    std::vector<std::string> steps = fake_.CallSummary();
    // Ending on a read shows that the disk was looked at after the failure. With the reads removed
    // the list ends at the create step, so no Mount was sent.
    EXPECT_EQ(steps.back(), "ObjectManager.GetManagedObjects UDisks2");
    std::erase(steps, "ObjectManager.GetManagedObjects UDisks2");
    EXPECT_EQ(steps.back(), "PartitionTable.CreatePartitionAndFormat sdd");
}

// A format that the service never answers ends with its own time-out, and nothing is sent after it.
TEST_F(EraseTest, AFormatThatIsNeverAnsweredFailsAfterTheFormatTimeOut) {
    fake_.NeverAnswer(QStringLiteral("Block.Format"));
    // A separate instance with its own named connection is used, because the time-outs are given
    // to the constructor. Only the first is short: a format that waits on it gives up after about
    // 20 ms, one that waited on another after 5 s. The lambda uses the fixture's bus_, which
    // outlives this local object.
    UDisks2Operations impatient(
        RunLoopUntil,
        [this] { return bus_.Connect(QStringLiteral("impatient")); },
        {std::chrono::milliseconds(20), std::chrono::milliseconds(5'000), std::chrono::milliseconds(5'000)});

    const DiskResult result = impatient.EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_EQ(result.errorName, platform::kDiskErrorTimedOut);
    // The message has to name the call that got no answer, as the error name is the same for each
    // method.
    EXPECT_THAT(result.errorMessage, HasSubstr("Block.Format"));
    EXPECT_EQ(fake_.Calls().back().method, QStringLiteral("Block.Format"));
}

// The erase never reaches beyond the disk it names: the other disks and their volumes stay as they were.
TEST_F(EraseTest, LeavesTheVolumesOfOtherDisksMounted) {
    AddDataDisk(true);

    const DiskResult result = operations_->EraseToolDisk("sdd", "TOVAK TOOL");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_TRUE(fake_.IsMounted(sdb1_));
    EXPECT_TRUE(fake_.IsMounted(sdb2_));
    for (const auto& call : fake_.CallSummary()) {
        // Each entry ends with the object it was sent to, so this catches a call to sdb itself or
        // to either of its partitions, whatever the method.
        EXPECT_THAT(call, testing::Not(HasSubstr("sdb"))) << call;
    }
}

// Starts with both partitions of sdb mounted, so that a release that reaches too far shows on the
// volume it should have left alone.
class ReleaseHolderTest : public UDisks2OperationsTest {
protected:
    void SetUp() override {
        UDisks2OperationsTest::SetUp();
        AddDataDisk(true);
    }
};

TEST_F(ReleaseHolderTest, UnmountsAnUnlockedContainersFileSystemThenLocksTheContainer) {
    const QString cleartext = fake_.AddUnlockedContainer(sdb1_, QStringLiteral("dm-0"));
    fake_.AddFilesystem(cleartext, QStringLiteral("/media/owner/SECRET"));

    const DiskResult result = operations_->ReleaseHolder("dm-0");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    // An object path may hold only letters, digits and underscores, so the dash of dm-0 appears as
    // "_2d", its hexadecimal code. The Lock goes to sdb1, the partition that holds the container,
    // while the Unmount goes to the cleartext device.
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Filesystem.Unmount dm_2d0",
                            "Encrypted.Lock sdb1"));
    EXPECT_EQ(MapArgument(fake_.Calls().at(0).arguments.at(0)),
              (QVariantMap{{QStringLiteral("path"), QStringLiteral("/dev/dm-0")}}));
    EXPECT_EQ(fake_.Calls().back().signature, QStringLiteral("a{sv}"));
    EXPECT_TRUE(fake_.Calls().back().interactiveAuthorizationAllowed);
    // Locking takes the cleartext device away altogether, so its object must be gone and not
    // merely unmounted.
    EXPECT_FALSE(fake_.Exists(cleartext));
    EXPECT_TRUE(fake_.IsMounted(sdb2_));
}

TEST_F(ReleaseHolderTest, DeactivatesALogicalVolumeAndLeavesAnUnmountedFileSystemAlone) {
    const QString volume =
        fake_.AddLogicalVolume(QStringLiteral("vg0"), QStringLiteral("data"), QStringLiteral("dm-1"));
    // The file system is there but has no mount point, so no Filesystem.Unmount may appear in the
    // log.
    fake_.AddFilesystem(volume, QString());

    const DiskResult result = operations_->ReleaseHolder("dm-1");

    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    // The service shows logical volumes only once its modules are enabled.
    EXPECT_THAT(fake_.CallSummary(),
                ElementsAre("Manager.ResolveDevice Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "Manager.EnableModules Manager",
                            "ObjectManager.GetManagedObjects UDisks2",
                            "LogicalVolume.Deactivate data"));
    // The single boolean is the request to enable; the modules stay off until it is sent with
    // true.
    EXPECT_EQ(fake_.Calls().at(2).signature, QStringLiteral("b"));
    EXPECT_EQ(fake_.Calls().at(2).arguments.at(0), QVariant(true));
    EXPECT_EQ(fake_.Calls().back().signature, QStringLiteral("a{sv}"));
    EXPECT_FALSE(fake_.Exists(volume));

    // Once enabled they stay: a second volume needs no second call.
    fake_.AddLogicalVolume(QStringLiteral("vg0"), QStringLiteral("more"), QStringLiteral("dm-2"));
    EXPECT_TRUE(operations_->ReleaseHolder("dm-2").Succeeded());
    EXPECT_EQ(fake_.CallSummary().back(), "LogicalVolume.Deactivate more");
    const auto calls = fake_.CallSummary();
    // Counted over the log of both releases, so one entry proves that the second release sent
    // none.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Manager.EnableModules Manager"), 1);
}

// The service finds logical volumes a while after its module is enabled, and a new one a while after it is
// activated: a logical volume (by udev's links) is looked at again until the service knows it.
TEST_F(ReleaseHolderTest, ALogicalVolumeTheServiceFindsLateIsWaitedFor) {
    // The delay makes the first look at the object tree come too early for either volume, so
    // success depends on looking again.
    fake_.SetLvmScanDelay(std::chrono::milliseconds(150));
    const QString first = fake_.AddLogicalVolume(QStringLiteral("vg0"), QStringLiteral("data"), QStringLiteral("dm-1"));
    EXPECT_TRUE(operations_->ReleaseHolder("dm-1").Succeeded());
    EXPECT_FALSE(fake_.Exists(first));

    // The modules are enabled now; the volume activated after that shows late all the same.
    const QString second =
        fake_.AddLogicalVolume(QStringLiteral("vg0"), QStringLiteral("more"), QStringLiteral("dm-2"));
    const DiskResult result = operations_->ReleaseHolder("dm-2");
    EXPECT_TRUE(result.Succeeded()) << result.errorName << ": " << result.errorMessage;
    EXPECT_FALSE(fake_.Exists(second));
    EXPECT_EQ(fake_.CallSummary().back(), "LogicalVolume.Deactivate more");
}

// Without the LVM module the service cannot tell a logical volume from any other mapping: udev's links can.
TEST_F(ReleaseHolderTest, ALogicalVolumeWithoutTheServicesLvmModuleSaysWhatIsMissing) {
    // Has to be set before the release, which is what asks for the module.
    fake_.SetLvmModuleInstalled(false);
    const QString volume =
        fake_.AddLogicalVolume(QStringLiteral("vg0"), QStringLiteral("data"), QStringLiteral("dm-1"));
    fake_.AddFilesystem(volume, QStringLiteral("/media/owner/LVM DATA"));

    const DiskResult result = operations_->ReleaseHolder("dm-1");

    EXPECT_EQ(result.errorName, platform::kDiskErrorNoLvmSupport);
    EXPECT_THAT(result.errorMessage, HasSubstr("/dev/dm-1"));
    // The message names the package to install, so the user can put it right.
    EXPECT_THAT(result.errorMessage, HasSubstr("udisks2-lvm2"));
    // The failure is decided before anything is unmounted: a volume that cannot be deactivated
    // keeps its file system in use.
    EXPECT_TRUE(fake_.IsMounted(volume));
}

// The mapping belongs to no container and no logical volume. That is settled only after the module
// has been enabled and the tree read again, which is why the module is on at the end while the
// volume is still mounted.
TEST_F(ReleaseHolderTest, AMappingThatIsNeitherIsLeftMountedAndFails) {
    const QString mapping = fake_.AddBlockDevice(QStringLiteral("dm-2"), QStringLiteral("/"));
    fake_.AddFilesystem(mapping, QStringLiteral("/media/owner/MAPPED"));

    const DiskResult result = operations_->ReleaseHolder("dm-2");

    EXPECT_EQ(result.errorName, platform::kDiskErrorCannotClose);
    EXPECT_THAT(result.errorMessage, HasSubstr("/dev/dm-2"));
    EXPECT_EQ(fake_.CallSummary().back(), "ObjectManager.GetManagedObjects UDisks2");
    EXPECT_TRUE(fake_.LvmModuleEnabled());
    EXPECT_TRUE(fake_.IsMounted(mapping));
}

TEST_F(ReleaseHolderTest, AFailedStepStopsTheReleaseWithTheServicesError) {
    const QString cleartext = fake_.AddUnlockedContainer(sdb1_, QStringLiteral("dm-0"));
    fake_.AddFilesystem(cleartext, QStringLiteral("/media/owner/SECRET"));
    // The order of the steps matters. In the first round the refused Unmount leaves the volume
    // mounted. In the second the Unmount succeeds and the Lock fails. The other way round, the
    // volume would already be unmounted when the failing Unmount was due, and that call would
    // never be sent.
    for (const QString& step : {QStringLiteral("Filesystem.Unmount"), QStringLiteral("Encrypted.Lock")}) {
        // Adds the step to a failure message, since both rounds report the same source lines.
        SCOPED_TRACE(step.toStdString());
        fake_.FailNext(step, kBusy, kBusyMessage);

        ExpectFailure(operations_->ReleaseHolder("dm-0"), kBusy, kBusyMessage);
        EXPECT_EQ(fake_.Calls().back().method, step);
        EXPECT_TRUE(fake_.Exists(cleartext));
    }
}

TEST_F(UDisks2OperationsTest, ACallLeftUnansweredFailsAfterItsTimeOut) {
    AddDataDisk(true);
    fake_.NeverAnswer(QStringLiteral("Filesystem.Unmount"));
    const std::chrono::milliseconds shortTimeOut{20};
    // All three time-outs are 20 ms, so the test does not depend on which of them covers an
    // unmount.
    UDisks2Operations impatient(RunLoopUntil,
                                [this] { return bus_.Connect(QStringLiteral("impatient")); },
                                {shortTimeOut, shortTimeOut, shortTimeOut});

    const DiskResult result = impatient.Unmount("sdb1");

    EXPECT_EQ(result.errorName, platform::kDiskErrorTimedOut);
    EXPECT_THAT(result.errorMessage, HasSubstr("Filesystem.Unmount"));
}

// The bus runs but nobody owns the service's name, so the bus itself answers, and its error is
// passed on unchanged. No time-outs are given here, so the defaults apply. The bus is declared
// first and so outlives the object that connects to it.
TEST(UDisks2OperationsWithoutServiceTest, ABusWithoutTheServiceGivesTheBusError) {
    Application();
    PrivateBus bus;
    ASSERT_TRUE(bus.Start());
    UDisks2Operations disks(RunLoopUntil, [&bus] { return bus.Connect(QStringLiteral("client")); });

    EXPECT_EQ(disks.Unmount("sdb1").errorName, "org.freedesktop.DBus.Error.ServiceUnknown");
}

// The socket path lies in a new temporary folder where nothing listens, so Qt hands back a
// connection that was never established. The call must report that at once rather than wait for a
// time-out.
TEST(UDisks2OperationsWithoutBusTest, ACallOnAConnectionThatIsNotConnectedFailsAtOnce) {
    Application();
    testing_support::TempDir folder;
    const QString nowhere = QStringLiteral("unix:path=") + QString::fromStdString((folder / "no-bus").string());
    UDisks2Operations disks(RunLoopUntil,
                            [&nowhere] { return QDBusConnection::connectToBus(nowhere, QStringLiteral("nowhere")); });

    EXPECT_EQ(disks.Unmount("sdb1").errorName, "org.freedesktop.DBus.Error.Disconnected");
    // Qt keeps named connections in a registry for the whole process, so the name has to be
    // released here.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
}  // namespace udisks_test
