// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/AppFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;
using testing_support::kHintRead;
using testing_support::kStatusRead;

// The current drive leaves the bus while a window waits for the owner: the owner hears of it at once, the
// window closes, and the choice of drives comes back, from which the drive can be taken up again.
TEST(DriveRemoved, AWindowWaitingOnTheDriveClosesAtOnceWithANotice) {
    const struct {
        const char* window;
        bool unlocked;  // the drive is found unlocked, else it is unlocked with its password first
        bool typePassword;
    } cases[] = {
        {"AuthenticateWindow", false, false},
        {"UnlockedWindow", false, true},
        {"UnlockingWindow", true, false},
    };
    for (const auto& c : cases) {
        AppWorld world;
        auto& drive = world.AddDrive(
            c.unlocked ? sim::MakeUnlockedDrive("TVK0001", {BlockOf("pw"), std::nullopt, 0}, AppWorld::kStart)
                       : sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        if (c.typePassword) {
            auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
            authenticate.TypeText("AuthenticateTextField", "pw");
            authenticate.Click("AuthenticateSubmit");
        }
        auto& waiting = *world.Toolkit().FindWindow(c.window);
        ASSERT_TRUE(waiting.IsVisible()) << c.window;

        world.Bus().Unplug("TVK0001");
        world.Loop().RunPending();

        EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_TOVAK_REMOVED"))) << c.window;
        EXPECT_FALSE(waiting.IsVisible()) << c.window;
        EXPECT_EQ(world.App().Devices.CurrentUsbIntf, nullptr) << c.window;
        auto* select = world.Toolkit().FindWindow("SelectTovakWindow");
        ASSERT_NE(select, nullptr) << c.window;
        EXPECT_TRUE(select->IsVisible()) << c.window;
        EXPECT_THAT(select->ComboItems("SelectTovakComboBox"), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK")));
        EXPECT_FALSE(world.Loop().QuitCalled()) << c.window;

        // Back on the bus, the drive (locked by the loss of power) asks for its password again.
        world.Bus().Plug("TVK0001");
        world.Loop().RunPending();
        drive.ClearRequestLog();
        select->PressReturn();
        auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
        EXPECT_TRUE(authenticate.IsVisible()) << c.window;
        EXPECT_EQ(authenticate.Text("AuthenticateTextField"), "") << c.window;
        EXPECT_EQ(world.AlertMessages().size(), 1u) << c.window;
    }
}

TEST(DriveRemoved, AnotherDriveLeavingChangesNothingForTheCurrentOne) {
    AppWorld world;
    world.AddDrive(sim::MakeOnePasswordDrive("TVK0001", BlockOf("pw"), AppWorld::kStart));
    world.AddDrive(sim::MakeBlankDrive("TVK0002"));
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    auto& select = *world.Toolkit().FindWindow("SelectTovakWindow");
    select.Click("SelectTovakOK");
    auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
    ASSERT_TRUE(authenticate.IsVisible());

    world.Bus().Unplug("TVK0002");
    world.Loop().RunPending();

    EXPECT_THAT(world.AlertMessages(), IsEmpty());
    EXPECT_TRUE(authenticate.IsVisible());
    EXPECT_FALSE(select.IsVisible());
    EXPECT_EQ(world.App().Devices.CurrentUsbIntf, world.App().Devices.UsbIntf[0]);
}

// A "no device" answer during an unlock ends the flow there: nothing more is asked of the drive, and the
// removal notice that follows adds no second message. Each case runs twice: with the drive pulled at that
// request, and with the drive still there to log what else reached it.
TEST(DriveRemoved, ANoDeviceAnswerDuringAnUnlockEndsItWithOneMessage) {
    const struct {
        const char* name;
        bool twoPasswords;
        int failingRequest;  // counted from the first password's request
        std::vector<std::string> requests;
    } cases[] = {
        {"Authenticate", false, 1, {"40 B3"}},
        {"StatusAfterRefusal", false, 2, {"40 B3", kStatusRead}},
        // The first of two passwords was taken; the second must not be asked for when the drive has gone.
        {"HintOfTheSecondStage", true, 3, {"40 B3", kStatusRead, kHintRead}},
    };
    for (const auto& c : cases) {
        for (const bool pulled : {true, false}) {
            const std::string name = std::string(c.name) + (pulled ? " pulled" : " answered");
            AppWorld world;
            auto& drive =
                world.AddDrive(c.twoPasswords ? sim::MakeTwoPasswordDrive(
                                                    "TVK0001", BlockOf("one"), BlockOf("two"), 3, AppWorld::kStart)
                                              : sim::MakeOnePasswordDrive("TVK0001", BlockOf("one"), AppWorld::kStart));
            world.App().showRealWindows = true;
            world.App().ApplicationDidFinishLaunching();
            drive.ClearRequestLog();
            const auto failing = drive.RequestCount() + static_cast<std::uint64_t>(c.failingRequest);
            if (pulled) {
                drive.LeaveBusAtRequest(failing);
            } else {
                drive.FailRequest(failing, {platform::kStatusNoDevice, std::nullopt});
            }
            auto& authenticate = *world.Toolkit().FindWindow("AuthenticateWindow");
            // A wrong password makes the drive's status be read after the refusal.
            const char* typed = std::string(c.name) == "StatusAfterRefusal" ? "wrong" : "one";
            for (const char* password : {typed, "two"}) {
                if (authenticate.IsVisible()) {
                    authenticate.TypeText("AuthenticateTextField", password);
                    authenticate.Click("AuthenticateSubmit");
                }
            }
            world.Loop().RunPending();

            EXPECT_THAT(world.AlertMessages(), ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK"))) << name;
            EXPECT_FALSE(authenticate.IsVisible()) << name;
            EXPECT_TRUE(world.Loop().QuitCalled()) << name;
            if (!pulled) {
                std::vector<std::string> requests;
                for (const auto& request : AppWorld::Requests(drive)) {
                    requests.push_back(request.substr(0, 5) == "40 B3" ? "40 B3" : request);
                }
                EXPECT_EQ(requests, c.requests) << name;
            }
        }
    }
}

}  // namespace
