// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "BuildConstants.h"
#include "app/TextFormat.h"
#include "support/AppFixture.h"
#include "support/FakeDiskOperations.h"
#include "support/SysfsFixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kAreaTableRead;
using testing_support::kLogoutRequest;
using testing_support::kStatusRead;

// An unlocked drive with a normal, a secure and the tool area (disks sdb, sdc, sdd), seen in the fixture
// tree as the kernel shows it, with the given volumes mounted.
class LogoutTest : public testing::Test {
protected:
    // Builds a drive with one password and its trace in the file system, launches the app and
    // returns the drive as the world keeps it. The tree and the mounts file are complete before
    // the launch, and the request log is emptied last, so a test's expected requests begin with
    // the first one its click causes. window names the window whose button the test will press.
    sim::SimDrive& StartUnlocked(const std::vector<std::string>& mountedVolumes, const char* window) {
        sim::PasswordSetup passwords;
        passwords.first = BlockOf("pw");
        auto& drive = world.AddDrive(sim::MakeUnlockedDrive("TVK0009", passwords, AppWorld::kStart));
        // The log-off scans this tree after the method has returned, so the files have to outlast
        // the local helper object.
        testing_support::SysfsFixture sysfs(world.SysfsRoot());
        const auto usb = sysfs.AddUsbDevice(2, 1, build::kVendorId, build::kProductId, std::string("TVK0009"));
        // The index passed with each disk runs in step with the drive's area table: 0 is the
        // normal area on sdb, 1 the secure area on sdc, 2 the tool area on sdd. The tests count on
        // that match when they expect sdc1 to be ejected.
        sysfs.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
        sysfs.AddUsbDisk(usb, 1, {"sdc", "ZOLMERA", "TOVAK DISK2", 1});
        sysfs.AddUsbDisk(usb, 2, {"sdd", "ZOLMERA", "TOVAK DISK3", 1});
        std::ofstream mounts(world.MountsFile());
        mounts << "/dev/vda1 / ext4 rw 0 0\n";
        for (const auto& volume : mountedVolumes) {
            // The mounts file writes a space in a path as the four characters \040. For sdc1 the
            // mount point is therefore stored as /media/owner/TOVAK\040sdc1, and a notice that
            // shows "TOVAK sdc1" proves that the app decoded it.
            mounts << "/dev/" << volume << " /media/owner/TOVAK\\040" << volume << " vfat rw 0 0\n";
        }
        // Closing writes the buffered lines out before the launch instead of at the end of this
        // method.
        mounts.close();
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        // Made a std::string so that the text is compared and not two pointers. The launch itself
        // brings up the UnlockingWindow for an unlocked drive, so that name needs no further step.
        if (std::string(window) == "UnlockedWindow") {
            world.App().DisplayUnlockedWindow();
        }
        drive.ClearRequestLog();
        return drive;
    }
    // The name has to belong to a window the toolkit already holds, since the pointer found is
    // dereferenced directly.
    platform::HeadlessWindow& Window(const char* name) { return *world.Toolkit().FindWindow(name); }

    // GoogleTest builds a new fixture for each test, so no drive, mount or queued failure carries
    // over from one test to the next.
    AppWorld world;
};

// The area table is read first because it tells which disk is the secure one. With sdb1 and sdc1
// mounted, entry 1 of the table is secure, which leads to sdc and so to the eject of sdc1 alone.
TEST_F(LogoutTest, EjectsOnlyTheSecureAreasVolumesThenLogsOffAndEnds) {
    auto& drive = StartUnlocked({"sdb1", "sdc1"}, "UnlockingWindow");
    Window("UnlockingWindow").Click("UnlockingLogOff");

    // The secure area is disk 2: its whole disk is not mounted, its partition is; disk 1 stays mounted.
    EXPECT_THAT(world.Disks().Calls(), ElementsAre("eject sdc1"));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest));
    // The simulated drive carries the request out, so its state shows that the logout took effect
    // and was not merely sent.
    EXPECT_EQ(drive.State().securityState, tovak::kStateLockedFinalStage);
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, TheUnlockedWindowLogsOffTheSameWay) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockedWindow");
    Window("UnlockedWindow").Click("UnlockedLogOff");

    EXPECT_THAT(world.Disks().Calls(), ElementsAre("eject sdc1"));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, AVolumeThatCannotBeReleasedKeepsTheDriveUnlockedAndIsNamed) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Queued before the click, because the click runs the whole log-off before it returns. The
    // next disk operation, the eject of sdc1, takes this result.
    world.Disks().QueueResult(
        platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting: target is busy"));
    Window("UnlockingWindow").Click("UnlockingLogOff");

    ASSERT_EQ(world.AlertMessages().size(), 1u);
    EXPECT_THAT(world.AlertMessages()[0], HasSubstr(world.Text("IDS_ERR_UNMOUNT")));
    // Named where the owner sees it: by its mount point.
    EXPECT_THAT(world.AlertMessages()[0], HasSubstr("/media/owner/TOVAK sdc1 "));
    EXPECT_THAT(world.AlertMessages()[0], HasSubstr("target is busy"));
    // The eject comes before the logout request, so a failed eject stops the log-off with the
    // table read as its sole request.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead));
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    // The run ends after a failed log-off too; the notice is what tells the owner that the drive
    // stayed open.
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, WithoutASecureAreaEveryVolumeOfTheDriveIsReleased) {
    auto& drive = StartUnlocked({"sdb1", "sdd1"}, "UnlockingWindow");
    // Turns the type of the second entry from secure to normal after the launch. The change counts
    // because the log-off reads the table afresh. With no secure area to single out, the mounted
    // volumes of sdb and sdd are both ejected, while /dev/vda1, which is not on this drive, is
    // left alone.
    drive.MutableState().areas[1][0] = tovak::AreaEntryView::kTypeNormal;
    Window("UnlockingWindow").Click("UnlockingLogOff");

    EXPECT_THAT(world.Disks().Calls(), ElementsAre("eject sdb1", "eject sdd1"));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest));
}

TEST_F(LogoutTest, AnUnreadableAreaTableIsShownAndNothingIsReleased) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // 0xC2 is the command of the area table read, the first request of a log-off. The sense bytes
    // come back in decimal in the notice: 0x05, 0x24, 0x00 become 5, 36, 0.
    drive.FailNextCommand(0xC2, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});
    Window("UnlockingWindow").Click("UnlockingLogOff");

    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "36", "0"}) + "\n\n" +
                            world.Text("IDS_ERR_LOGOFF_STILL_UNLOCKED")));
    // Without the table it is unknown which disk is secure, so no volume is touched.
    EXPECT_THAT(world.Disks().Calls(), IsEmpty());
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, ADriveMissingFromTheDeviceTreeIsNotLoggedOff) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Takes the USB device and its disks out of the tree but leaves the drive on the simulated bus
    // and sdc1 in the mounts file. The table read therefore still succeeds, and it is the search
    // for the disks that fails.
    std::filesystem::remove_all(world.SysfsRoot() / "pci0000:00");
    Window("UnlockingWindow").Click("UnlockingLogOff");

    // The notice names the scan, not the files that the owner would otherwise look for in vain.
    ASSERT_EQ(world.AlertMessages().size(), 1u);
    EXPECT_THAT(world.AlertMessages()[0], HasSubstr(world.Text("IDS_ERR_MEDIA_SCAN")));
    EXPECT_THAT(world.AlertMessages()[0], testing::Not(HasSubstr(world.Text("IDS_ERR_UNMOUNT"))));
    // Disks that cannot be found may still have mounted volumes, so no logout request follows.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead));
}

TEST_F(LogoutTest, AFailedLogoutRequestIsShown) {
    // With no volume mounted there is nothing to eject, and the log-off goes straight from the
    // table to the logout request.
    auto& drive = StartUnlocked({}, "UnlockingWindow");
    // 0xB4 is the logout command. Its sense code 0x74 appears as 116 in the notice.
    drive.FailNextCommand(0xB4, {platform::kStatusStall, sim::Sense{0x05, 0x74, 0x00}});
    Window("UnlockingWindow").Click("UnlockingLogOff");

    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(FormatText(world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "116", "0"}) + "\n\n" +
                            world.Text("IDS_ERR_LOGOFF_STILL_UNLOCKED")));
    // The status read after the refused logout is what allows the notice to say that the drive is
    // still unlocked.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest, kStatusRead));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// Whatever stops "Lock and Quit" (a volume in use, the disks not found, the drive refusing), its one notice
// says that the drive is still unlocked.
struct LockAndQuitFailure {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no spaces.
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // all they need comes in as arguments.
    void (*inject)(AppWorld& world, sim::SimDrive& drive);
};

class LockAndQuitFailureTest : public LogoutTest, public testing::WithParamInterface<LockAndQuitFailure> {};

TEST_P(LockAndQuitFailureTest, TheNoticeSaysThatTheDriveIsStillUnlocked) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Injected after the start, so that the failure meets the log-off and not the launch.
    GetParam().inject(world, drive);
    Window("UnlockingWindow").Click("UnlockingLogOff");

    ASSERT_EQ(world.AlertMessages().size(), 1u);
    // The beginning of the notice differs from failure to failure; the closing sentence is common
    // to them.
    EXPECT_THAT(world.AlertMessages()[0], testing::EndsWith(world.Text("IDS_ERR_LOGOFF_STILL_UNLOCKED")));
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// The three cases stop the log-off at successive steps: the search for the disks, the eject and
// the logout request.
INSTANTIATE_TEST_SUITE_P(
    Failures,
    LockAndQuitFailureTest,
    testing::Values(LockAndQuitFailure{"VolumeBusy",
                                       [](AppWorld& world, sim::SimDrive&) {
                                           world.Disks().QueueResult(platform::DiskResult::Failure(
                                               "org.freedesktop.UDisks2.Error.DeviceBusy", "busy"));
                                       }},
                    LockAndQuitFailure{"DisksNotFound",
                                       [](AppWorld& world, sim::SimDrive&) {
                                           std::filesystem::remove_all(world.SysfsRoot() / "pci0000:00");
                                       }},
                    LockAndQuitFailure{
                        "LogoutRefused",
                        [](AppWorld&, sim::SimDrive& drive) {
                            drive.FailNextCommand(0xB4, {platform::kStatusStall, sim::Sense{0x05, 0x74, 0x00}});
                        }}),
    [](const testing::TestParamInfo<LockAndQuitFailure>& param) { return std::string(param.param.name); });

TEST_F(LogoutTest, ADriveThatLockedItselfMeanwhileIsNotReportedAsUnlocked) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Its key erased on time, say, just before the log-off reached it.
    drive.MutableState().securityState = tovak::kStateFullLock;
    // The same refusal as in the LogoutRefused case, but the status read that follows now finds
    // the full lock. The drive is locked after all, so the failure is passed over without a
    // notice.
    drive.FailNextCommand(0xB4, {platform::kStatusStall, sim::Sense{0x05, 0x74, 0x00}});
    Window("UnlockingWindow").Click("UnlockingLogOff");

    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest, kStatusRead));
    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// A logout that runs out of time may have taken effect: the drive's state decides what the notice says.
TEST_F(LogoutTest, ALogoutThatRunsOutOfTimeIsReportedAsTheDrivesStateShows) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // A timeout brings no sense data, so the notice starts with the plain failure text. The
    // simulated drive stayed unlocked, which the status read finds and the second sentence
    // reports.
    drive.FailNextCommand(0xB4, {platform::kStatusTimeout, std::nullopt});
    Window("UnlockingWindow").Click("UnlockingLogOff");
    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(world.Text("IDS_COMMAND_FAIL") + "\n\n" + world.Text("IDS_ERR_LOGOFF_STILL_UNLOCKED")));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest, kStatusRead));
}

TEST_F(LogoutTest, ALogoutThatRunsOutOfTimeOnADriveThatGivesNoStatusClaimsNothing) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    drive.FailNextCommand(0xB4, {platform::kStatusTimeout, std::nullopt});
    // 0xC0 is the status read. The two failures wait for different commands, so the logout uses up
    // the first and the status read after it the second.
    drive.FailNextCommand(0xC0, {platform::kStatusTimeout, std::nullopt});
    Window("UnlockingWindow").Click("UnlockingLogOff");
    // Its state could not be read: the notice asks the owner to look, and says nothing of the state.
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_DRIVE_TIMEOUT")));
}

// The removal notice that follows the "no device" answer adds no second message.
TEST_F(LogoutTest, ADriveUnpluggedAtTheLogOffIsReportedAsGoneNotAsUnlocked) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Counted from the requests made so far: the next one is the area table read, the one after it
    // the logout. The drive is thus gone when the logout reaches it.
    drive.LeaveBusAtRequest(drive.RequestCount() + 2);
    Window("UnlockingWindow").Click("UnlockingLogOff");
    // Delivers the removal notice still waiting in the loop; a second message would appear here.
    world.Loop().RunPending();

    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// The drive is pulled while its volume is being ejected: the removal notice arrives in the middle of the wait
// for the disk service, as the event loop runs meanwhile. The log-off meets the drive's going itself and
// says so once.
TEST(LogoutRemoval, ADrivePulledDuringTheEjectIsToldOnce) {
    // Unplugs the drive from inside the eject, which a queued result could not do. The scene is
    // built by hand because these disk operations have to be in place before the launch.
    class PullingDisks : public testing_support::FakeDiskOperations {
    public:
        explicit PullingDisks(AppWorld& world) : world_(world) {}
        platform::DiskResult Eject(const std::string& bsdName) override {
            world_.Bus().Unplug("TVK0009");
            // Runs the removal handling while the log-off is still waiting in Eject, as a nested
            // event loop would.
            world_.Loop().RunPending();
            // Called for its record in Calls(); its result is dropped in favour of the missing
            // device below.
            FakeDiskOperations::Eject(bsdName);
            return platform::DiskResult::Failure(platform::kDiskErrorNoSuchDevice, "No block device " + bsdName);
        }

    private:
        AppWorld& world_;
    };
    AppWorld world;
    PullingDisks disks(world);
    world.UseDiskOperations(disks);
    auto& drive = world.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
    testing_support::SysfsFixture sysfs(world.SysfsRoot());
    const auto usb = sysfs.AddUsbDevice(2, 1, build::kVendorId, build::kProductId, std::string("TVK0009"));
    sysfs.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
    sysfs.AddUsbDisk(usb, 1, {"sdc", "ZOLMERA", "TOVAK DISK2", 1});
    // The temporary stream is destroyed at the end of this statement, so the line is in the file
    // before the app starts.
    std::ofstream(world.MountsFile()) << "/dev/sdc1 /media/owner/SECURE vfat rw 0 0\n";
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    drive.ClearRequestLog();
    world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingLogOff");
    world.Loop().RunPending();

    EXPECT_THAT(disks.Calls(), ElementsAre("eject sdc1"));
    // No logout request goes to a drive that the failed eject has shown to be gone.
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead));
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, ANoDeviceAnswerToTheLogoutEndsTheLogOffAtOnce) {
    auto& drive = StartUnlocked({"sdc1"}, "UnlockingWindow");
    // Unlike a refusal or a timeout, this answer leaves no state to ask for, so no status read
    // follows the logout request.
    drive.FailNextCommand(0xB4, {platform::kStatusNoDevice, std::nullopt});
    Window("UnlockingWindow").Click("UnlockingLogOff");

    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kAreaTableRead, kLogoutRequest));
    EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(LogoutTest, LeavingUnlockedTouchesNeitherTheDriveNorItsVolumes) {
    for (const auto& [window, button] :
         {std::pair{"UnlockingWindow", "UnlockingCancel"}, std::pair{"UnlockedWindow", "UnlockedOK"}}) {
        // Each pass gets its own world, since the first click already ends the run and QuitCalled
        // would otherwise hold from the pass before.
        AppWorld fresh;
        auto& drive =
            fresh.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart));
        fresh.App().showRealWindows = true;
        fresh.App().ApplicationDidFinishLaunching();
        fresh.App().DisplayUnlockedWindow();
        drive.ClearRequestLog();
        fresh.Toolkit().FindWindow(window)->Click(button);
        EXPECT_THAT(AppWorld::Requests(drive), IsEmpty()) << window;
        EXPECT_THAT(fresh.Disks().Calls(), IsEmpty()) << window;
        EXPECT_TRUE(fresh.Loop().QuitCalled()) << window;
    }
}

TEST_F(LogoutTest, SetupClosesTheWindowAndOpensTheSettings) {
    StartUnlocked({}, "UnlockingWindow");
    // Switched off after the start, so that the settings leave an entry in opened instead of
    // coming up as a real window. The UnlockingWindow from the launch stays and can be checked for
    // being hidden.
    world.App().showRealWindows = false;
    Window("UnlockingWindow").Click("UnlockingSetup");
    EXPECT_FALSE(Window("UnlockingWindow").IsVisible());
    EXPECT_EQ(world.App().opened.back(), "MainSettings 0");
}

}  // namespace
