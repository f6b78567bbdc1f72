// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "BuildConstants.h"
#include "device/IORegistry.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/ProcMountTable.h"
#include "platform/linux/SysfsRegistry.h"
#include "sim/Hex.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"
#include "support/DriveRecords.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::MountedFileSystem;
using sim_test::kFirst;
using sim_test::kSecond;
using sim_test::kStart;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Simulated drives on a bus and the simulated host around them, read back through the real Linux backends
// and the media scan, as the application reads them.
class SimulatedHostTest : public testing::Test {
protected:
    // Checks what the simulated host shows for the drives on a simulated bus: a sysfs tree, a
    // mounts file and folders for the volumes. A test attaches drives, and the host is built at
    // the first call that needs it; requests to a drive, plugs and polls then change what it
    // shows. Scan reads the tree and Mounts reads the mounts file, so one event can be compared in
    // both. Later tests make disk operations fail, or plant misleading records, serial numbers and
    // links, and look for changes where there should be none.
    sim::SimDrive& AddOnePasswordDrive(const std::string& serial) {
        return bus.Attach(sim::MakeOnePasswordDrive(serial, kFirst, kStart));
    }

    // Builds the host on first use, so the place of a test's first call decides which drives are
    // already attached when the host starts. After host.reset() the next call builds a new host on
    // the same store and bus, which is how a test restarts it.
    sim::SimulatedHost& Host() {
        if (!host) {
            host.emplace(store, bus);
        }
        return *host;
    }

    // The scan leaves its result in the global g_BsdNameList; the copy returned here is not
    // changed by a later scan. Disk number 0 asks for the whole drive and 1 to 3 for one of its
    // disks: for a locked TVK1, 0 gives sdb, sdb1, sdc, sdd and sdd1, while 2 gives sdc alone.
    std::vector<std::string> Scan(const std::string& serial, std::uint8_t diskNumber = 0) {
        const platform::SysfsRegistry registry(Host().SysfsRoot());
        GetBsdNameList(registry, build::kVendorId, build::kProductId, serial, {}, diskNumber);
        return g_BsdNameList;
    }

    // A mounts table that yields no value comes back as an empty list, the same as a table without
    // mounts. The tests compare the order of the entries too, since ElementsAre goes by position.
    std::vector<MountedFileSystem> Mounts() {
        return platform::ProcMountTable(Host().MountsFile())
            .MountedFileSystems()
            .value_or(std::vector<MountedFileSystem>{});
    }

    // Builds the entry that Mounts should return: "sdb1" with "TVK1 DISK1" becomes /dev/sdb1 on
    // the folder "TVK1 DISK1" in the volumes folder. It goes through Host(), so it too can be the
    // call that builds the host.
    MountedFileSystem Mounted(const std::string& partition, const std::string& volume) {
        return {"/dev/" + partition, (Host().VolumesFolder() / volume).string()};
    }

    // The order of these fields matters. Each is built from ones above it, and they are destroyed
    // from the bottom up: the host goes while its store and bus still exist, and the temporary
    // folder goes last, after everything that works in it.
    testing_support::TempDir folder;
    platform::VirtualClock clock{kStart};
    platform::HeadlessEventLoop loop{clock};
    sim::SimBus bus{loop, clock};
    // The blank in this folder's name gets into the paths of the mount points, so escaping is
    // exercised by the path as well as by the volume names.
    sim::SimStore store{folder / "simulated drives"};
    std::optional<sim::SimulatedHost> host;
};

TEST_F(SimulatedHostTest, TheSecureAreasDiskHasItsVolumeOnlyWhileTheDriveIsUnlocked) {
    auto& drive = AddOnePasswordDrive("TVK1");

    EXPECT_THAT(Scan("TVK1"), ElementsAre("sdb", "sdb1", "sdc", "sdd", "sdd1"));
    // A locked secure area still has its disk, sdc, but no partition on it; unlocking adds sdc1
    // and leaves the other names as they are.
    EXPECT_THAT(Scan("TVK1", 2), ElementsAre("sdc"));
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));

    ASSERT_EQ(sim_test::Authenticate(drive, false, kFirst), platform::kStatusSuccess);
    EXPECT_THAT(Scan("TVK1", 2), ElementsAre("sdc", "sdc1"));
    // The entry for sdc1 stands last although its name sorts before sdd1: a volume that appears
    // later is added at the end of the mounts file.
    EXPECT_THAT(
        Mounts(),
        ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL"), Mounted("sdc1", "TVK1 DISK2")));
    EXPECT_TRUE(fs::is_directory(Host().VolumesFolder() / "TVK1 DISK2"));

    ASSERT_EQ(XDEV07_Logout(&drive, 0), platform::kStatusSuccess);
    EXPECT_THAT(Scan("TVK1", 2), ElementsAre("sdc"));
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));
}

// The drive locks after its idle period, and erases its key when the erase period runs out, on its own; the
// computer sees the medium go at the next request.
TEST_F(SimulatedHostTest, TheSecureVolumeGoesWhenTheDriveLocksOrLosesItsKeyOnItsOwn) {
    // Both passes share one bus, one clock and one host, so the second starts from whatever the
    // first leaves behind.
    for (const bool idleLock : {true, false}) {
        SCOPED_TRACE(idleLock ? "idle lock" : "key erased");
        const std::string serial = idleLock ? "IDLE" : "ERASED";
        // The first pass moves the clock on by 60 seconds, so the drive's times start from the
        // clock's present time and not from kStart.
        auto& drive = bus.Attach(sim::MakeUnlockedDrive(serial, {kFirst, std::nullopt, 0}, clock.Now()));
        // A period of 0 keeps the idle lock out of the second pass, where the erase period must be
        // what ends the unlocked state.
        drive.MutableState().time.idleLockPeriod = idleLock ? 60 : 0;
        ASSERT_THAT(Scan(serial, 2), ElementsAre("sdc", "sdc1"));

        clock.Advance(idleLock ? 60 : static_cast<int>(drive.State().time.erasePeriod));
        // Moving the clock sends nothing to the drive. This read is the request at which the lapse
        // shows, and the checks below depend on it.
        sim_test::ReadTimeStatus(drive);

        EXPECT_EQ(drive.State().securityState, idleLock ? tovak::kStateLockedFinalStage : tovak::kStateFullLock);
        EXPECT_THAT(Scan(serial, 2), ElementsAre("sdc"));
        EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", serial + " DISK1"), Mounted("sdd1", serial + " TOVAK TOOL")));
        // Frees sdb to sdd for the second pass; with the first drive still plugged in, the next
        // one would be named from sde on and the expected names would not match.
        bus.Unplug(serial);
    }
}

TEST_F(SimulatedHostTest, TheMountsFileWritesBlanksAsTheKernelDoes) {
    bus.Attach(sim::MakeBlankDrive("TVK1"));
    // Host() is first called after the drive is attached, so the file already has the drive's line
    // when it is opened.
    std::ifstream in(Host().MountsFile());
    std::stringstream text;
    text << in.rdbuf();
    std::string escapedFolder;
    // The folder's own path is escaped in the same way before comparing, as it holds blanks too:
    // "simulated drives" becomes "simulated\040drives".
    for (const char c : Host().VolumesFolder().string()) {
        escapedFolder += c == ' ' ? std::string("\\040") : std::string(1, c);
    }
    EXPECT_EQ(text.str(), "/dev/sdb1 " + escapedFolder + "/TVK1\\040DISK1 vfat rw 0 0\n");
}

TEST_F(SimulatedHostTest, ABlankDriveIsOneDiskWithItsVolumeMounted) {
    bus.Attach(sim::MakeBlankDrive("TVK1"));

    EXPECT_THAT(Scan("TVK1"), ElementsAre("sdb", "sdb1"));
    EXPECT_THAT(Scan("TVK1", 1), ElementsAre("sdb", "sdb1"));
    // A blank drive has no second disk at all, unlike a locked drive, whose second disk is listed
    // without a partition.
    EXPECT_THAT(Scan("TVK1", 2), IsEmpty());
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1")));
}

TEST_F(SimulatedHostTest, TwoDrivesAreNamedInAttachOrderAndScannedApart) {
    bus.Attach(sim::MakeUnlockedDrive("TVK1", {kFirst, std::nullopt, 0}, kStart));
    bus.Attach(sim::MakeTwoPasswordDrive("TVK2", kFirst, kSecond, 3, kStart));

    // Each drive takes the next three letters: TVK1 gets sdb to sdd and TVK2 gets sde to sdg. TVK1
    // is unlocked and so has sdc1; TVK2 is locked, which leaves sdf without a partition.
    EXPECT_THAT(Scan("TVK1"), ElementsAre("sdb", "sdb1", "sdc", "sdc1", "sdd", "sdd1"));
    EXPECT_THAT(Scan("TVK2"), ElementsAre("sde", "sde1", "sdf", "sdg", "sdg1"));
    EXPECT_THAT(Scan("TVK2", 3), ElementsAre("sdg", "sdg1"));
    // Here sdc1 comes before sdd1, because TVK1 was unlocked before the host started and its
    // volumes were mounted together, in disk order.
    EXPECT_THAT(Mounts(),
                ElementsAre(Mounted("sdb1", "TVK1 DISK1"),
                            Mounted("sdc1", "TVK1 DISK2"),
                            Mounted("sdd1", "TVK1 TOVAK TOOL"),
                            Mounted("sde1", "TVK2 DISK1"),
                            Mounted("sdg1", "TVK2 TOVAK TOOL")));
}

TEST_F(SimulatedHostTest, AnUnpluggedDriveLeavesTheTreeAndGivesItsNamesToTheNextDriveToArrive) {
    AddOnePasswordDrive("TVK1");
    AddOnePasswordDrive("TVK2");
    // The host has to start while both drives are plugged in, so that TVK2 is named from sde on.
    // Started after the unplug, it would find TVK2 alone on the bus.
    Host();

    bus.Unplug("TVK1");
    EXPECT_THAT(Scan("TVK1"), IsEmpty());
    EXPECT_THAT(Scan("TVK2"), ElementsAre("sde", "sde1", "sdf", "sdg", "sdg1"));
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sde1", "TVK2 DISK1"), Mounted("sdg1", "TVK2 TOVAK TOOL")));

    bus.Attach(sim::MakeBlankDrive("TVK3"));
    bus.Plug("TVK1");
    EXPECT_THAT(Scan("TVK3"), ElementsAre("sdb", "sdb1"));
    // Names are given out one disk at a time, lowest free letter first. TVK3 has taken sdb and
    // TVK2 still holds sde to sdg, so the three disks of TVK1 become sdc, sdd and sdh; a drive's
    // letters need not be consecutive.
    EXPECT_THAT(Scan("TVK1"), ElementsAre("sdc", "sdc1", "sdd", "sdh", "sdh1"));
}

// The way the application meets plugs and unplugs made by tovak-sim: through the store's plug markers.
TEST_F(SimulatedHostTest, PlugMarkersOfTheStoreReachTheTreeAtTheNextPoll) {
    ASSERT_THAT(bus.AttachStore(store), IsEmpty());
    // The serial number comes from the store because this test attaches no drive itself.
    // AttachStore has to come first: at(0) throws if the store lists no drive.
    const std::string serial = store.Serials().at(0);
    EXPECT_THAT(Scan(serial), ElementsAre("sdb", "sdb1"));

    std::string error;
    ASSERT_TRUE(store.SetPlugged(serial, false, error)) << error;
    bus.Poll();
    EXPECT_THAT(Scan(serial), IsEmpty());
    EXPECT_THAT(Mounts(), IsEmpty());
}

TEST_F(SimulatedHostTest, AfterANewLayoutTheToolDiskHasNoVolumeUntilItIsErased) {
    auto& drive = bus.Attach(sim::MakeBlankDrive("TVK1"));
    // Starts the host now, so that the volume's folder exists when the old file is written into it
    // below.
    Host();
    const auto entries = sim_test::FirstSetupEntries(true);
    const auto key = sim_test::AutoKeyBlock();
    ASSERT_EQ(XDEV07_SetAreaInfos(&drive, entries.data(), static_cast<std::uint32_t>(entries.size()), 0), 0);
    ASSERT_EQ(XDEV07_SetEncryptionInfo(&drive, key.bytes.data(), key.kLength, 1, 0), 0);
    ASSERT_EQ(sim_test::SendFirstSetupForm(drive, sim_test::PasswordForm(0x02, 0, {kFirst})), 0);
    std::ofstream(Host().VolumesFolder() / "TVK1 DISK1" / "old file") << "gone with the layout";

    ASSERT_EQ(XDEV07_Reconnect(&drive, 1, 1), platform::kStatusSuccess);
    EXPECT_THAT(Scan("TVK1"), IsEmpty()) << "off the bus while it reconnects";
    // The drive comes back only after this time has passed and the bus is polled; until then the
    // scan finds none of its disks.
    clock.Advance(sim::SimBus::kReconnectSeconds);
    bus.Poll();

    // The new layout has three disks but one volume: the secure area, sdc, is locked, and the tool
    // disk, sdd, is not formatted yet.
    EXPECT_THAT(Scan("TVK1"), ElementsAre("sdb", "sdb1", "sdc", "sdd"));
    EXPECT_THAT(Scan("TVK1", 3), ElementsAre("sdd"));
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1")));
    EXPECT_FALSE(fs::exists(Host().VolumesFolder() / "TVK1 DISK1" / "old file"));

    ASSERT_TRUE(Host().EraseToolDisk("sdd", sim::kToolVolumeLabel).Succeeded());
    EXPECT_THAT(Scan("TVK1", 3), ElementsAre("sdd", "sdd1"));
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));

    // The formatted tool volume outlives the run.
    host.reset();
    // This scan builds a new host through Host(), so sdd1 has to be found again without anything
    // the old host held in memory.
    EXPECT_THAT(Scan("TVK1", 3), ElementsAre("sdd", "sdd1"));
}

TEST_F(SimulatedHostTest, UnmountTakesTheVolumesLineAwayUntilTheVolumeAppearsAgain) {
    auto& drive = AddOnePasswordDrive("TVK1");
    std::ofstream(Host().VolumesFolder() / "TVK1 DISK1" / "kept") << "data";

    ASSERT_TRUE(Host().Unmount("sdb1").Succeeded());
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdd1", "TVK1 TOVAK TOOL")));
    // Unmounting takes away the line in the mounts file and nothing else: the folder keeps its
    // files and the tree keeps the partition.
    EXPECT_TRUE(fs::exists(Host().VolumesFolder() / "TVK1 DISK1" / "kept"));
    EXPECT_THAT(Scan("TVK1", 1), ElementsAre("sdb", "sdb1")) << "the volume is still there, unmounted";

    ASSERT_EQ(sim_test::Authenticate(drive, false, kFirst), platform::kStatusSuccess);
    // Unlocking mounts the volume that newly appears, sdc1, but does not bring back sdb1, which
    // was there all along.
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdd1", "TVK1 TOVAK TOOL"), Mounted("sdc1", "TVK1 DISK2")));

    bus.Unplug("TVK1");
    bus.Plug("TVK1");
    // After the replug all volumes count as new, so sdb1 is mounted again. The drive returns
    // locked, which is why sdc1 is missing.
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));
}

TEST_F(SimulatedHostTest, EjectReleasesEveryVolumeOfTheDiskAndLeavesTheOthers) {
    bus.Attach(sim::MakeUnlockedDrive("TVK1", {kFirst, std::nullopt, 0}, kStart));

    // Eject takes the name of a partition or of a whole disk and acts on the whole disk in both
    // cases. Ejecting a disk with nothing mounted succeeds, whereas Unmount reports an unmounted
    // volume as an error.
    ASSERT_TRUE(Host().Eject("sdc1").Succeeded());
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));
    ASSERT_TRUE(Host().Eject("sdb").Succeeded());
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdd1", "TVK1 TOVAK TOOL")));
    EXPECT_TRUE(Host().Eject("sdb").Succeeded()) << "nothing left to release";
    EXPECT_THAT(Scan("TVK1", 1), ElementsAre("sdb", "sdb1")) << "the medium stays in";
}

TEST_F(SimulatedHostTest, EraseMakesAFreshEmptyVolumeWithTheLabelAndMountsIt) {
    AddOnePasswordDrive("TVK1");
    std::ofstream(Host().VolumesFolder() / "TVK1 TOVAK TOOL" / "old tool") << "old";

    ASSERT_TRUE(Host().EraseToolDisk("sdd", "NEW TOOL").Succeeded());
    // The mount folder is named after the serial number and the label, so a new label moves the
    // mount point from "TVK1 TOVAK TOOL" to "TVK1 NEW TOOL".
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 NEW TOOL")));
    EXPECT_TRUE(fs::is_empty(Host().VolumesFolder() / "TVK1 NEW TOOL"));

    ASSERT_TRUE(Host().EraseToolDisk("sdd1", sim::kToolVolumeLabel).Succeeded());
    EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "TVK1 DISK1"), Mounted("sdd1", "TVK1 TOVAK TOOL")));
    // Going back to the first label must not bring back "old tool", which was written to the
    // folder of this same name before the first erase.
    EXPECT_TRUE(fs::is_empty(Host().VolumesFolder() / "TVK1 TOVAK TOOL"));
}

// One operation that must fail and the error expected from it. The host is passed to run as an
// argument because the cases are created before any fixture, and so any host, exists. The message
// is matched by a part only.
struct FailingOperation {
    const char* name;
    std::function<platform::DiskResult(sim::SimulatedHost&)> run;
    const char* errorName;
    const char* messagePart;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// output instead of the raw bytes of the struct.
void PrintTo(const FailingOperation& operation, std::ostream* out) {
    *out << operation.name;
}

class SimulatedHostFailureTest : public SimulatedHostTest, public testing::WithParamInterface<FailingOperation> {};

TEST_P(SimulatedHostFailureTest, FailsWithTheDiskServicesErrorAndChangesNothing) {
    AddOnePasswordDrive("TVK1");
    // All cases start from this state: sdb1 mounted and busy, sdc locked without a medium, sdd1
    // mounted and free. The mounts are recorded afterwards, so the final comparison covers the
    // operation alone.
    ASSERT_TRUE(Host().SetBusy("sdb1", true));
    const auto before = Mounts();

    const auto result = GetParam().run(Host());

    EXPECT_EQ(result.errorName, GetParam().errorName);
    EXPECT_THAT(result.errorMessage, HasSubstr(GetParam().messagePart));
    EXPECT_EQ(Mounts(), before);
}

// The errors follow from the common starting state. A busy sdb1 blocks unmounting it and also
// ejecting or erasing all of sdb. The names sda, sde and sdz1 belong to no disk of the drive, and
// sdc1 does not exist while the drive is locked. The disk sdd exists but is not itself a mounted
// volume, and sdc exists but has no medium to erase. "TWELVE CHARS" has 12 characters, one more
// than a FAT label can hold.
INSTANTIATE_TEST_SUITE_P(
    Operations,
    SimulatedHostFailureTest,
    testing::Values(FailingOperation{"UnmountBusy",
                                     [](sim::SimulatedHost& h) { return h.Unmount("sdb1"); },
                                     sim::kDiskErrorBusy,
                                     "/dev/sdb1: target is busy"},
                    FailingOperation{"EjectBusy",
                                     [](sim::SimulatedHost& h) { return h.Eject("sdb"); },
                                     sim::kDiskErrorBusy,
                                     "/dev/sdb1: target is busy"},
                    FailingOperation{"EraseBusy",
                                     [](sim::SimulatedHost& h) { return h.EraseToolDisk("sdb", "TOVAK TOOL"); },
                                     sim::kDiskErrorBusy,
                                     "/dev/sdb1: target is busy"},
                    FailingOperation{"UnmountUnknown",
                                     [](sim::SimulatedHost& h) { return h.Unmount("sdz1"); },
                                     platform::kDiskErrorNoSuchDevice,
                                     "/dev/sdz1"},
                    FailingOperation{"UnmountLockedSecureArea",
                                     [](sim::SimulatedHost& h) { return h.Unmount("sdc1"); },
                                     platform::kDiskErrorNoSuchDevice,
                                     "/dev/sdc1"},
                    FailingOperation{"EjectUnknown",
                                     [](sim::SimulatedHost& h) { return h.Eject("sde"); },
                                     platform::kDiskErrorNoSuchDevice,
                                     "/dev/sde"},
                    FailingOperation{"EraseUnknown",
                                     [](sim::SimulatedHost& h) { return h.EraseToolDisk("sda", "TOVAK TOOL"); },
                                     platform::kDiskErrorNoSuchDevice,
                                     "/dev/sda"},
                    FailingOperation{"UnmountWholeDisk",
                                     [](sim::SimulatedHost& h) { return h.Unmount("sdd"); },
                                     sim::kDiskErrorNotMounted,
                                     "/dev/sdd"},
                    FailingOperation{"EraseWithoutMedium",
                                     [](sim::SimulatedHost& h) { return h.EraseToolDisk("sdc", "TOVAK TOOL"); },
                                     sim::kDiskErrorFailed,
                                     "No medium"},
                    FailingOperation{"EraseWithTooLongALabel",
                                     [](sim::SimulatedHost& h) { return h.EraseToolDisk("sdd", "TWELVE CHARS"); },
                                     sim::kDiskErrorFailed,
                                     "label"}),
    sim_test::CaseName());

TEST_F(SimulatedHostTest, ABusyVolumeIsFreedAgainAndOnlyMountedVolumesCanBeBusy) {
    AddOnePasswordDrive("TVK1");
    EXPECT_FALSE(Host().SetBusy("sdb", true)) << "a whole disk holds no volume";
    EXPECT_FALSE(Host().SetBusy("sdc1", true)) << "locked: no such partition";
    ASSERT_TRUE(Host().Unmount("sdd1").Succeeded());
    EXPECT_FALSE(Host().SetBusy("sdd1", true)) << "not mounted";
    EXPECT_EQ(Host().Unmount("sdd1").errorName, sim::kDiskErrorNotMounted);

    ASSERT_TRUE(Host().SetBusy("sdb1", true));
    ASSERT_FALSE(Host().Unmount("sdb1").Succeeded());
    ASSERT_TRUE(Host().SetBusy("sdb1", false));
    EXPECT_TRUE(Host().Unmount("sdb1").Succeeded());
    // Nothing is left: sdd1 was unmounted near the start, sdb1 just now, and sdc1 never appeared
    // because the drive stayed locked.
    EXPECT_THAT(Mounts(), IsEmpty());
}

// The host's record of a drive's volumes lies in DIR and may be edited: a label that names a folder elsewhere
// is not taken, and nothing outside DIR is created or removed, when the volumes appear or when a new layout
// sweeps the old ones away.
TEST_F(SimulatedHostTest, AVolumeLabelNeverLeadsOutOfTheFolder) {
    auto& drive = bus.Attach(sim::MakeBlankDrive("A"));
    // The record carries the drive's real layout, so that it fits this drive and the label is what
    // makes the host turn it down.
    const std::string layout = sim::ToHex(drive.State().areas[0]);
    fs::create_directories(store.Directory() / "host");
    for (const char* label : {"/../../../V", "..", "x\\..", "DISK:1"}) {
        SCOPED_TRACE(label);
        // The temporary stream closes at the end of this statement, so the whole record is on disk
        // before the new host reads it.
        std::ofstream(store.Directory() / "host" / "A.volumes")
            << "layout " << layout << "\nvolume 1 " << label << "\n";
        testing::internal::CaptureStderr();
        // A running host has already taken its volumes, so each label needs a new host to read the
        // edited record.
        host.reset();
        Host();
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("A.volumes"));
        EXPECT_THAT(Mounts(), ElementsAre(Mounted("sdb1", "A DISK1"))) << "the record is taken as delivered";
        // The temporary folder must hold one entry, the store's own folder; a volume folder made
        // through "/../../../V" could turn up as a second.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "nothing beside DIR";
    }
}

TEST_F(SimulatedHostTest, ASerialNumberThatIsNoFileNameNamesNoFileOfTheHost) {
    bus.Attach(sim::MakeBlankDrive("../../../outside"));
    const auto mounts = Mounts();
    ASSERT_EQ(mounts.size(), 1u);
    // The mount point must lie directly in the volumes folder. Taken as a path, the serial
    // number's "../" parts would lead to another parent.
    EXPECT_EQ(fs::path(mounts[0].mountPoint).parent_path(), Host().VolumesFolder());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "nothing beside DIR";
    EXPECT_EQ(std::distance(fs::directory_iterator(store.Directory() / "host"), {}), 1);
}

// A link planted in DIR leads nothing out of it: neither the volumes folder, the tree's folder, nor the
// temporary files of the mounts file and of the host's record. Nothing outside DIR is made, written or
// removed while the volumes appear and the tool volume is erased.
TEST(SimulatedHostLinks, ALinkInTheFolderLeadsNothingOutOfIt) {
    // Each entry is a path in the store's folder where a link is planted before the host starts.
    // Those marked toFolder link to the outside folder itself, the others to a file in it.
    const struct {
        const char* entry;
        bool toFolder;
    } cases[] = {
        {"volumes", true}, {"sys", true}, {"mounts.new", false}, {"host/TVK1.volumes.new", false}, {"host", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        testing_support::TempDir folder;
        platform::VirtualClock clock{kStart};
        platform::HeadlessEventLoop loop{clock};
        sim::SimBus bus{loop, clock};
        const sim::SimStore store{folder / "drives"};
        const auto outside = folder / "outside";
        // This folder has the name of the drive's tool volume, so an erase that followed the
        // "volumes" link would find it and remove the file in it.
        fs::create_directories(outside / "TVK1 TOVAK TOOL");
        std::ofstream(outside / "TVK1 TOVAK TOOL" / "kept") << "kept";
        const auto link = store.Directory() / c.entry;
        fs::create_directories(link.parent_path());
        if (c.toFolder) {
            fs::create_directory_symlink(outside, link);
        } else {
            // The target does not exist, so a write that followed the link would create "made"
            // outside and show up in the listing below.
            fs::create_symlink(outside / "made", link);
        }
        testing::internal::CaptureStderr();
        {
            // The inner block ends the host's life before the outside folder is listed, so its
            // shutdown is covered too. The result of the erase is not checked, as only its effect
            // outside matters here.
            bus.Attach(sim::MakeOnePasswordDrive("TVK1", kFirst, kStart));
            sim::SimulatedHost host(store, bus);
            host.EraseToolDisk("sdd", "NEW TOOL");
        }
        testing::internal::GetCapturedStderr();

        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(outside)) {
            left.push_back(entry.path().lexically_relative(outside).string());
        }
        EXPECT_THAT(left, testing::UnorderedElementsAre("TVK1 TOVAK TOOL", "TVK1 TOVAK TOOL/kept"));
    }
}

}  // namespace
