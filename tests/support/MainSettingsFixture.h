// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/TextFormat.h"
#include "support/AppFixture.h"

namespace testing_support {

// The main settings window on a simulated drive, with the owner's dialogs answered by test hooks.
class MainSettingsFixture : public testing::Test {
protected:
    // A blank drive of `usableMb` MB besides the 20 MB of the tool area.
    static sim::DriveState BlankDrive(std::uint64_t usableMb) {
        auto state = sim::MakeBlankDrive("TVK0100");
        state.totalSectors = (usableMb + 20) << 11;
        return state;
    }
    sim::SimDrive& Start(sim::DriveState state) {
        auto& drive = world.AddDrive(std::move(state));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        return drive;
    }
    // A set-up, unlocked drive whose owner pressed the unlocking window's Setup button.
    sim::SimDrive& StartFromSetupButton(sim::DriveState state) {
        auto& drive = Start(std::move(state));
        world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
        return drive;
    }
    platform::HeadlessWindow& Window() { return *world.Toolkit().FindWindow("MainSettingsWindow"); }

    // The area settings dialog: the capacities typed (an empty list types nothing), the secure box of disk
    // `secureDisk` (1 to 3, 0 for none) clicked, which checks or unchecks it, then OK, or Cancel when `accept`
    // is false or OK is disabled.
    void PlanAreas(const std::vector<std::string>& capacities, int secureDisk, bool accept = true) {
        world.Toolkit().OnModalRun("AreaSettingsWindow", [=](platform::HeadlessWindow& dialog) {
            for (std::size_t disk = 0; disk < capacities.size(); ++disk) {
                dialog.TypeText("Disk" + std::to_string(disk + 1) + "CapacityText", capacities[disk]);
            }
            if (secureDisk != 0) {
                dialog.Click("Disk" + std::to_string(secureDisk) + "SecureCheckBox");
            }
            const bool ok = accept && dialog.IsEnabled("AreaSettingsOKButton");
            dialog.Click(ok ? "AreaSettingsOKButton" : "AreaSettingsCancelButton");
        });
        Window().Click("AreaSettingsButton");
    }
    // One password chosen in the password settings dialog of a first setup.
    void ChooseOnePassword(const std::string& password) {
        RunPasswordDialog(
            "PasswordSettingsWindow",
            [password](platform::HeadlessWindow& dialog) {
                dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 0);
                dialog.TypeText("PS_1stPasswordText", password);
                dialog.TypeText("PS_Again1stPasswordText", password);
            },
            "PS_OKButton");
    }
    // Opens the password button's dialog, `dialog` (the settings or the change dialog), lets `act` work in it,
    // then presses `button`.
    void RunPasswordDialog(const char* dialog, std::function<void(platform::HeadlessWindow&)> act, const char* button) {
        world.Toolkit().OnModalRun(dialog, [act = std::move(act), button](platform::HeadlessWindow& window) {
            act(window);
            window.Click(button);
        });
        Window().Click("PasswordSettingsButton");
    }
    bool OkEnabled() { return Window().IsEnabled("MainSettingsOKButton"); }
    std::string Mb(std::uint64_t mb, const char* key) { return FormatText(world.Text(key), {std::to_string(mb)}); }

    AppWorld world;
};

}  // namespace testing_support
