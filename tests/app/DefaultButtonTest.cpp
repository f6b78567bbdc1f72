// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/AppFixture.h"

namespace {

using testing_support::AppWorld;
using testing_support::BlockOf;

// Return presses the button that is safe or that the owner came for: the choice of a drive, the submit of
// a password, quitting with the drive left as it is.
TEST(DefaultButtons, ReturnPressesTheButtonOfEachWindowsRule) {
    // Each row gives the drives attached at launch, the window that must come up and the button
    // Return must press there. With no drive to choose, the selection window's default moves from
    // OK to Update.
    const struct {
        const char* face;
        std::vector<sim::DriveState> drives;
        const char* window;
        const char* button;
    } cases[] = {
        {"drives listed",
         {sim::MakeBlankDrive("TVK0001"), sim::MakeBlankDrive("TVK0002")},
         "SelectTovakWindow",
         "SelectTovakOK"},
        {"no drive found", {}, "SelectTovakWindow", "SelectTovakUpdate"},
        {"password asked",
         {sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart)},
         "AuthenticateWindow",
         "AuthenticateSubmit"},
        {"found unlocked",
         {sim::MakeUnlockedDrive("TVK0001", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart)},
         "UnlockingWindow",
         "UnlockingCancel"},
    };
    for (const auto& c : cases) {
        // A new world for each row keeps one row's drives and windows out of the next.
        AppWorld world;
        for (const auto& drive : c.drives) {
            world.AddDrive(drive);
        }
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        const auto* window = world.Toolkit().FindWindow(c.window);
        // The pointer is used right below, so a missing window ends the test here, naming the row;
        // a wrong button only fails its own row and the loop goes on.
        ASSERT_NE(window, nullptr) << c.face;
        EXPECT_EQ(window->DefaultButton(), c.button) << c.face;
    }
}

TEST(DefaultButtons, ReturnOnTheUnlockedWindowQuitsAndLeavesTheDriveUnlocked) {
    AppWorld world;
    auto& drive = world.AddDrive(sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart));
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
    authenticate.TypeText("AuthenticateTextField", "pw");
    authenticate.PressReturn();
    auto& unlocked = *world.Toolkit().FindWindow("UnlockedWindow");
    ASSERT_TRUE(unlocked.IsVisible());
    EXPECT_EQ(unlocked.DefaultButton(), "UnlockedOK");
    // Unlocking has already sent requests to the drive. Clearing them here means that the empty
    // log at the end proves Return sent nothing, and so no logout either.
    drive.ClearRequestLog();

    unlocked.PressReturn();
    EXPECT_TRUE(world.Loop().QuitCalled());
    EXPECT_THAT(AppWorld::Requests(drive), testing::IsEmpty());
}

}  // namespace
