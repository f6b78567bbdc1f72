// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/TOVAKctrl.h"
#include "platform/linux/ProcMountTable.h"
#include "support/AppFixture.h"

// A set-up drive's life after its setup, on the simulated host: its disks, volumes and releases all come from
// the simulation, as in the application's --simulate mode.
namespace {

using testing::ElementsAre;
using testing_support::AppWorld;
using testing_support::BlockOf;

// Drives the settings window of a drive that has two passwords and was found unlocked, then checks
// both what the owner sees (alerts, quitting) and what state the drive is left in. Launch happens
// in the constructor, so each test starts at the settings with no alerts recorded. Where the order
// of unmounting and locking matters, a request observer reads the mount table at the moment the
// drive receives the request, since a look afterwards could not tell which came first.
class DriveMaintenanceTest : public testing::Test {
protected:
    // The members are initialised before this body runs, so the drive is already attached when the
    // application launches. Alerts are cleared so that the tests count only their own.
    DriveMaintenanceTest() {
        world_.App().showRealWindows = true;
        world_.App().ApplicationDidFinishLaunching();
        world_.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
        world_.Toolkit().ClearAlerts();
    }

    std::vector<std::string> MountedFrom() const {
        std::vector<std::string> devices;
        const auto mounts = platform::ProcMountTable(world_.MountsFile()).MountedFileSystems();
        // A mount table that cannot be read counts as one with no mounts, so a test that expects
        // an empty list should first see a filled one.
        for (const auto& mount : mounts.value_or(std::vector<platform::MountedFileSystem>{})) {
            devices.push_back(mount.mountedFrom);
        }
        return devices;
    }

    platform::HeadlessWindow& Settings() { return *world_.Toolkit().FindWindow("MainSettingsWindow"); }

    void ChangePasswords(const std::string& current1st, const std::string& current2nd) {
        // The script is registered before the click that opens the dialog, because a modal dialog
        // runs within that click. The new passwords and the trial count are the same on every
        // call; only the current passwords vary.
        world_.Toolkit().OnModalRun("PasswordChangeWindow", [=](platform::HeadlessWindow& dialog) {
            dialog.TypeText("PC_Current1stPasswordText", current1st);
            dialog.TypeText("PC_New1stPasswordText", "new first");
            dialog.TypeText("PC_AgainNew1stPasswordText", "new first");
            dialog.TypeText("PC_Current2ndPasswordText", current2nd);
            dialog.TypeText("PC_New2ndPasswordText", "new second");
            dialog.TypeText("PC_AgainNew2ndPasswordText", "new second");
            dialog.TypeText("PC_2ndPasswordNumberOfTrials", "4");
            dialog.Click("PC_OKButton");
        });
        Settings().Click("PasswordSettingsButton");
        Settings().Click("MainSettingsOKButton");
    }

    // Goes to the drive directly, past the application, so the drive's own answer shows which
    // password it holds. With two passwords set, the first stage must succeed before the second is
    // tried.
    RequestStatus Authenticate(bool firstStage, const std::string& password) {
        const auto payload = tovak::AuthenticatePayload::Make(firstStage, BlockOf(password).data());
        return XDEV07_Authenticate(&drive_, payload.bytes.data(), 0);
    }

    // Must stay declared before the drive, whose initialiser adds it to this world.
    AppWorld world_{AppWorld::DiskService::kSimulatedHost};
    sim::SimDrive& drive_ =
        world_.AddDrive(sim::MakeUnlockedDrive("TVK0009", {BlockOf("first"), BlockOf("second"), 3}, AppWorld::kStart));
};

TEST_F(DriveMaintenanceTest, AWrongCurrentPasswordIsNamedThenTheRightOneCommitsAndTheNewPasswordsUnlock) {
    ChangePasswords("first", "wrong");
    EXPECT_THAT(world_.AlertMessages(), ElementsAre(world_.Text("IDS_ERR_CURRENT_2ND_PASSWORD_INVALID")));
    EXPECT_FALSE(world_.Loop().QuitCalled());

    ChangePasswords("first", "second");
    // Alerts add up over both attempts, so a count still at one means the second attempt raised
    // none.
    EXPECT_EQ(world_.AlertMessages().size(), 1u);
    EXPECT_TRUE(world_.Loop().QuitCalled());

    // Plugged in again, the drive asks for the new passwords, and only they unlock it.
    world_.Bus().Unplug("TVK0009");
    world_.Bus().Plug("TVK0009");
    EXPECT_NE(Authenticate(true, "first"), platform::kStatusSuccess);
    ASSERT_EQ(Authenticate(true, "new first"), platform::kStatusSuccess);
    ASSERT_EQ(Authenticate(false, "new second"), platform::kStatusSuccess);
    EXPECT_EQ(drive_.State().securityState, tovak::kStateUnlocked);
    // The dialog's 4 has replaced the 3 the fixture set up.
    EXPECT_EQ(drive_.State().passwords.trials, 4);
}

TEST_F(DriveMaintenanceTest, ARefusedFirstPasswordLeavesTheNewSecondOneWhichTheRetryMustGiveAsCurrent) {
    // The two passwords are not changed as one unit: the second is replaced although the first is
    // refused, so the retry has to give "new second" as current.
    ChangePasswords("wrong", "second");
    EXPECT_THAT(world_.AlertMessages(),
                ElementsAre(world_.Text("IDS_ERR_CURRENT_1ST_PASSWORD_INVALID_2ND_SET") + "\n\n" +
                            world_.Text("IDS_CHANGE_2ND_PASSWORD_IN_FORCE")));

    // As the message says: the new second password is the current one now.
    ChangePasswords("first", "new second");
    EXPECT_TRUE(world_.Loop().QuitCalled());
    EXPECT_EQ(drive_.State().passwords.first, BlockOf("new first"));
    EXPECT_EQ(drive_.State().passwords.second, BlockOf("new second"));
}

TEST_F(DriveMaintenanceTest, EraseKeyLeavesTheDriveWithItsKeyLost) {
    // Stays empty if no logout is ever sent, which differs from a logout sent with nothing
    // mounted.
    std::optional<std::vector<std::string>> mountedAtLogout;
    drive_.SetRequestObserver([&](const sim::LoggedRequest& request) {
        if (request.setup.bRequest == tovak::kCmdLogout) {
            mountedAtLogout = MountedFrom();
        }
    });
    // The answer is queued before the click, because the question is asked while the click is
    // handled.
    world_.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
    Settings().Click("EraseEncryptionKeyButton");
    EXPECT_TRUE(world_.Loop().QuitCalled());
    // The secure area's volume went before the drive locked; the others stay.
    ASSERT_TRUE(mountedAtLogout.has_value());
    // Of sdb1, sdc1 and sdd1 only sdc1, the secure area's volume, is gone.
    EXPECT_THAT(*mountedAtLogout, ElementsAre("/dev/sdb1", "/dev/sdd1"));

    // Moves the simulated clock on, so the expiry is checked a second after the erase without a
    // real wait.
    world_.Clock().Advance(1);
    tovak::TimeStatusRecord time;
    ASSERT_EQ(XDEV07_TOVAK_GetTimeStatus(&drive_, time.bytes.data(), time.kLength, 0), platform::kStatusSuccess);
    EXPECT_TRUE(time.EraseExpired());
    EXPECT_EQ(drive_.State().securityState, tovak::kStateFullLock);
    // The encryption record is still there, with its key marked as erased; clearing the whole
    // drive removes the record itself.
    EXPECT_TRUE(drive_.State().encryption->keyErased);
}

TEST_F(DriveMaintenanceTest, ClearAllLeavesTheDriveBlank) {
    std::optional<std::vector<std::string>> mountedAtReset;
    drive_.SetRequestObserver([&](const sim::LoggedRequest& request) {
        // Only the first reset is recorded, so a later one cannot overwrite the list with a later
        // state.
        if (request.setup.bRequest == tovak::kCmdResetAreaInfos && !mountedAtReset) {
            mountedAtReset = MountedFrom();
        }
    });
    // Shows that three volumes are mounted to begin with, so the empty list at the end means they
    // were really released.
    ASSERT_THAT(MountedFrom(), ElementsAre("/dev/sdb1", "/dev/sdc1", "/dev/sdd1"));
    world_.Toolkit().AnswerNextAlert(platform::kAlertAlternate);
    Settings().Click("MainSettingsClearAllButton");
    // The one alert is the confirmation answered above; no error followed it.
    EXPECT_EQ(world_.AlertMessages().size(), 1u);
    EXPECT_TRUE(world_.Loop().QuitCalled());

    EXPECT_TRUE(sim::IsFactoryLayout(drive_.State().areas));
    EXPECT_FALSE(drive_.State().encryption);
    EXPECT_EQ(drive_.State().passwords, sim::PasswordInfo{});
    EXPECT_EQ(drive_.State().securityState, tovak::kStateNotLocked);
    EXPECT_EQ(drive_.State().time.erasePeriod, 0u);
    // Nothing of the drive was mounted any more when its areas went.
    ASSERT_TRUE(mountedAtReset.has_value());
    EXPECT_THAT(*mountedAtReset, testing::IsEmpty());
}

}  // namespace
