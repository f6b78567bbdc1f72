// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "BuildConstants.h"
#include "support/AppFixture.h"
#include "support/WindowOutlets.h"

namespace {

namespace fs = std::filesystem;
using testing_support::AppWorld;

// The class of control, in an interface description, that each kind of outlet stands for.
std::string ClassOf(outlets::Kind kind) {
    // With no default case, a compiler that checks switches over enums can point out a kind added
    // without a class here. A value outside the list gives an empty name.
    switch (kind) {
        case outlets::Kind::kLabel:
            return "QLabel";
        case outlets::Kind::kTextField:
            return "QLineEdit";
        case outlets::Kind::kButton:
            return "QPushButton";
        case outlets::Kind::kCheckBox:
            return "QCheckBox";
        case outlets::Kind::kRadioGroup:
            return "QButtonGroup";
        case outlets::Kind::kComboBox:
            return "QComboBox";
        case outlets::Kind::kTable:
            return "QTableView";
    }
    return {};
}

// Lists the .cpp and .h files directly in the folder, in no fixed order. Subfolders are not
// entered, so for "app" the files of app/ctl are not included. A folder that does not exist
// throws.
std::vector<fs::path> SourcesOf(const char* folder) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(fs::path(build::kSourceDirectory) / folder)) {
        if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") {
            sources.push_back(entry.path());
        }
    }
    return sources;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Every description in ui/ has the controls that the controller names, each of the kind it takes it for, so
// that a control renamed or replaced in Designer fails here rather than in an owner's run.
TEST(WindowOutletsTest, EveryDescriptionHasEachNamedControlOfItsKind) {
    std::map<std::string, outlets::WindowOutlets> named;
    for (const auto& window : testing_support::EveryWindowOutlets()) {
        // emplace refuses a second entry with the same key, which is how a window listed twice is
        // noticed.
        EXPECT_TRUE(named.emplace(window.window, window).second) << window.window << " twice";
    }
    AppWorld world;
    std::size_t described = 0;
    for (const auto& entry : fs::directory_iterator(build::kUiDirectory)) {
        if (entry.path().extension() != ".ui") {
            continue;
        }
        ++described;
        const std::string name = entry.path().stem().string();
        const auto window = named.find(name);
        // Must stop the test, since the iterator is dereferenced below.
        ASSERT_NE(window, named.end()) << name << " has no outlets";
        auto loaded = world.Toolkit().LoadWindow(name);
        // The cast to a reference throws if the toolkit returns another kind of window. `loaded`
        // owns the window and has to outlive this reference.
        const auto& description = dynamic_cast<platform::HeadlessWindow&>(*loaded);
        for (const auto& outlet : window->second.outlets) {
            // Ends the test on a missing control, so that the class is looked up only for one that
            // exists.
            ASSERT_TRUE(description.HasControl(outlet.name)) << name << " has no " << outlet.name;
            EXPECT_EQ(description.ControlNamed(outlet.name).widgetClass, ClassOf(outlet.kind))
                << name << ": " << outlet.name;
        }
    }
    // Each description was found among the named windows above, so equal counts also rule out the
    // reverse: a window with outlets but no description.
    EXPECT_EQ(described, named.size());
}

// The controller names controls through the outlets alone: each outlets:: name it uses is defined with its
// window, and no string in its code spells a control's name.
TEST(WindowOutletsTest, TheControllerNamesControlsOnlyThroughTheOutlets) {
    std::set<std::string> defined;
    // Filled from the loaded descriptions, not from the outlets, so a control's name counts here
    // even if no outlet lists it.
    std::set<std::string> controls;
    for (const auto& window : testing_support::EveryWindowOutlets()) {
        defined.emplace(window.window);
        for (const auto& outlet : window.outlets) {
            defined.emplace(outlet.name);
        }
    }
    AppWorld world;
    for (const auto& window : testing_support::EveryWindowOutlets()) {
        auto loaded = world.Toolkit().LoadWindow(window.window);
        for (const auto& name : dynamic_cast<platform::HeadlessWindow&>(*loaded).ControlNames()) {
            controls.insert(name);
        }
    }
    static const std::regex used(R"re(\boutlets::([A-Za-z]\w*))re");
    // Matches a quoted string made up wholly of letters, digits and underscores, so text with a
    // space or a dot in it is passed over. The `re` delimiter is needed because the pattern itself
    // contains a parenthesis followed by a quote, which would end a plain raw string.
    static const std::regex literal(R"re("(\w+)")re");
    for (const auto& source : SourcesOf("app")) {
        // The regex iterators and their matches point into this string, so it has to stay alive
        // and unchanged through both loops.
        const std::string code = ReadFile(source);
        const std::string file = source.filename().string();
        for (auto it = std::sregex_iterator(code.begin(), code.end(), used); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            // Tags, outlet tables and the types of the outlets namespace name no window or
            // control. They are accepted by their spelling, so a new type there has to be added to
            // this list.
            const bool tag = name.starts_with("kTag");
            const bool table = name.starts_with("k") && name.ends_with("Outlets");
            const bool type = name == "Outlet" || name == "Kind" || name == "WindowOutlets";
            EXPECT_TRUE(tag || table || type || defined.contains(name)) << file << ": outlets::" << name;
        }
        // The headers that define the outlets have to spell the control names, so only the check
        // on outlets:: names applies to them.
        if (file.ends_with("Outlets.h")) {
            continue;
        }
        for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
            EXPECT_FALSE(controls.contains((*it)[1])) << file << " spells " << (*it)[1];
        }
    }
}

TEST(WindowOutletsTest, EverySettingsWindowLoadsWithAllItsOutlets) {
    AppWorld world;
    for (const auto& [name, outlets] : testing_support::SettingsWindowOutlets()) {
        auto loaded = world.Toolkit().LoadWindow(name);
        auto& window = dynamic_cast<platform::HeadlessWindow&>(*loaded);
        // Loading a window must not show it.
        EXPECT_FALSE(window.IsVisible()) << name;
        for (const auto& outlet : outlets) {
            EXPECT_TRUE(window.HasControl(outlet)) << name << ": " << outlet;
        }
        // Two windows shorten their prefix to PS_ and PC_. Otherwise the six letters of "Window"
        // are cut from the end and OKButton is added, as MainSettingsWindow gives
        // MainSettingsOKButton. A new settings window has to follow this pattern or get a case of
        // its own.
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
        // Read before anything is selected, so this is the choice that the description itself
        // makes. Selecting 1 and reading it back then shows that the group has a second cell.
        EXPECT_EQ(window->SelectedRadioTag(group), 0) << group;
        window->SelectRadioTag(group, 1);
        EXPECT_EQ(window->SelectedRadioTag(group), 1) << group;
    }
}

}  // namespace
