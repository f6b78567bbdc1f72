// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/AppFixture.h"
#include "support/WindowOutlets.h"

namespace {

using testing_support::AppWorld;

TEST(WindowOutletsTest, EverySettingsWindowLoadsWithAllItsOutlets) {
    AppWorld world;
    for (const auto& [name, outlets] : testing_support::SettingsWindowOutlets()) {
        auto loaded = world.Toolkit().LoadWindow(name);
        auto& window = dynamic_cast<platform::HeadlessWindow&>(*loaded);
        EXPECT_FALSE(window.IsVisible()) << name;
        for (const auto& outlet : outlets) {
            EXPECT_TRUE(window.HasControl(outlet)) << name << ": " << outlet;
        }
        const std::string ok = name == "PasswordSettingsWindow" ? "PS_OKButton"
                               : name == "PasswordChangeWindow" ? "PC_OKButton"
                               : name == "MainSettingsWindow"   ? "MainSettingsOKButton"
                                                                : name.substr(0, name.size() - 6) + "OKButton";
        EXPECT_EQ(window.DefaultButton(), ok) << name;
    }
}

TEST(WindowOutletsTest, RadioGroupsHaveTheCellsZeroAndOneAndStartOnZero) {
    AppWorld world;
    for (const auto& [name, group] : testing_support::SettingsRadioGroups()) {
        auto window = world.Toolkit().LoadWindow(name);
        EXPECT_EQ(window->SelectedRadioTag(group), 0) << group;
        window->SelectRadioTag(group, 1);
        EXPECT_EQ(window->SelectedRadioTag(group), 1) << group;
    }
}

}  // namespace
