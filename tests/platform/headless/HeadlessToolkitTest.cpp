// SPDX-License-Identifier: GPL-3.0-or-later
// Every window loaded in the Qt toolkit and in the headless one that the flow tests run on, control by
// control: what the headless toolkit reads from an interface description must be what an owner sees.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/headless/TsStringTable.h"
#include "platform/headless/VirtualClock.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qt/QtWindow.h"
#include "support/qt/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

// What a control shows, read alike from either toolkit. A radio cell has the id of its group; a group has
// the id of its selected cell.
struct ControlState {
    // The class name as Qt's meta object gives it, such as QButtonGroup; the headless side takes
    // it from the control it has loaded, so both must spell it alike.
    std::string widgetClass;
    bool enabled = true;
    bool hidden = false;
    bool checked = false;
    bool isDefault = false;
    std::string group;
    // Stays -1 for whatever has no radio id, such as a label or a button outside a group. Both
    // readers must use the same value here, or equal controls would compare as different.
    int radioId = -1;
    std::string text;

    // Compares every field, so a new field joins the parity check by itself. Both ReadQtWindow and
    // ReadHeadlessWindow must then fill it.
    bool operator==(const ControlState&) const = default;
};

// GoogleTest finds this by argument type and prints both states with it when a comparison fails,
// instead of raw bytes.
void PrintTo(const ControlState& state, std::ostream* out) {
    *out << state.widgetClass << (state.enabled ? " enabled" : " disabled") << (state.hidden ? " hidden" : "")
         << (state.checked ? " checked" : "") << (state.isDefault ? " default" : "") << " group=\"" << state.group
         << "\" id=" << state.radioId << " text=\"" << state.text << "\"";
}

using WindowState = std::map<std::string, ControlState>;

// Asks only through the platform::Window interface, so both readers share it. A group is no
// widget: hidden, checked and text keep their defaults on both sides.
ControlState GroupState(const platform::Window& window, const std::string& name) {
    ControlState group;
    group.widgetClass = "QButtonGroup";
    group.enabled = window.IsEnabled(name);
    group.radioId = window.SelectedRadioTag(name);
    return group;
}

// A widget of any other class reads as empty, so the headless control of that class must hold an
// empty text too.
std::string QtText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text().toStdString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text().toStdString();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        return field->text().toStdString();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        return box->title().toStdString();
    }
    return {};
}

// The named widgets and button groups of a Qt window; Qt's own inner parts (qt_...) and layouts are no controls.
WindowState ReadQtWindow(const platform::QtWindow& window) {
    const QWidget& top = window.Widget();
    WindowState state;
    // The search is recursive but leaves out the top widget itself, which is why the window gets
    // its own entry after the loop.
    for (QObject* object : top.findChildren<QObject*>()) {
        const std::string name = object->objectName().toStdString();
        // Objects without a name would all fall on the one key "" and overwrite each other.
        if (name.empty() || name.starts_with("qt_")) {
            continue;
        }
        // A QButtonGroup is a QObject but not a QWidget, so it has to be caught before the cast
        // below, which would drop it.
        if (qobject_cast<QButtonGroup*>(object) != nullptr) {
            state[name] = GroupState(window, name);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr) {
            continue;
        }
        ControlState control;
        control.widgetClass = widget->metaObject()->className();
        control.enabled = window.IsEnabled(name);
        control.hidden = window.IsHidden(name);
        control.text = QtText(*widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            control.checked = button->isChecked();
            // A button outside a group keeps the empty group and the id -1.
            if (button->group() != nullptr) {
                control.group = button->group()->objectName().toStdString();
                control.radioId = button->group()->id(button);
            }
        }
        if (auto* push = qobject_cast<QPushButton*>(widget)) {
            control.isDefault = push->isDefault();
        }
        state[name] = control;
    }
    // The window is entered under its own object name, as the headless window lists itself among
    // its controls. Its hidden flag is the reverse of IsVisible, and its text stays empty on this
    // side, so a text on the headless window's own entry would count as a difference.
    auto& whole = state[top.objectName().toStdString()];
    whole.widgetClass = top.metaObject()->className();
    whole.enabled = top.isEnabled();
    whole.hidden = !window.IsVisible();
    return state;
}

WindowState ReadHeadlessWindow(const platform::HeadlessWindow& window) {
    WindowState state;
    for (const auto& name : window.ControlNames()) {
        const auto& control = window.ControlNamed(name);
        if (control.widgetClass == "QButtonGroup") {
            state[name] = GroupState(window, name);
            continue;
        }
        auto& shown = state[name];
        shown.widgetClass = control.widgetClass;
        shown.enabled = window.IsEnabled(name);
        // The window's own entry follows its visibility, just as in ReadQtWindow; other controls
        // answer for themselves.
        shown.hidden = name == window.Name() ? !window.IsVisible() : window.IsHidden(name);
        shown.checked = window.IsChecked(name);
        shown.isDefault = control.isDefault;
        shown.group = control.group;
        // The tag counts only inside a group. Elsewhere it is replaced by -1, whatever the control
        // holds, because Qt has no id for such a button.
        shown.radioId = control.group.empty() ? -1 : control.tag;
        shown.text = control.text;
    }
    return state;
}

// Loads the same window in both toolkits over one string table and compares the two as maps from
// control name to state. The parameter is the translation file, so each test runs once per
// language.
class ToolkitParityTest : public testing::TestWithParam<const char*> {
protected:
    struct Pair {
        std::unique_ptr<platform::QtWindow> qt;
        std::unique_ptr<platform::HeadlessWindow> headless;
    };

    Pair Load(const std::string& name) {
        Pair pair;
        // LoadWindow hands over a window of the interface type. The readers need the concrete one,
        // for the widget tree here and for the control list below, so ownership moves through the
        // cast.
        pair.qt.reset(dynamic_cast<platform::QtWindow*>(qtToolkit_.LoadWindow(name).release()));
        pair.headless.reset(dynamic_cast<platform::HeadlessWindow*>(headlessToolkit_.LoadWindow(name).release()));
        return pair;
    }

    static void ExpectAlike(const Pair& pair, const std::string& after) {
        const auto qt = ReadQtWindow(*pair.qt);
        const auto headless = ReadHeadlessWindow(*pair.headless);
        std::set<std::string> qtNames;
        std::set<std::string> headlessNames;
        for (const auto& entry : qt) {
            qtNames.insert(entry.first);
        }
        for (const auto& entry : headless) {
            headlessNames.insert(entry.first);
        }
        const std::string window = pair.headless->Name();
        // The names are compared first, and a difference ends this function: headless.at(name)
        // below would throw for a control that only Qt has.
        ASSERT_EQ(headlessNames, qtNames) << window;
        for (const auto& [name, control] : qt) {
            EXPECT_EQ(headless.at(name), control) << window << ": " << name << after;
        }
    }

    // Members are built in the order they are declared, and this order matters: the application
    // must exist before any widget, and the texts, the clock and the event loops before the
    // toolkits that are given them.
    QApplication& app_ = qt_testing::TestApplication();
    platform::TsStringTable texts_{std::string(build::kSourceDirectory) + "/translations/" + GetParam()};
    platform::QtEventLoop qtLoop_;
    platform::QtToolkit qtToolkit_{qtLoop_, texts_};
    platform::VirtualClock clock_{0};
    platform::HeadlessEventLoop headlessLoop_{clock_};
    platform::HeadlessToolkit headlessToolkit_{headlessLoop_, build::kUiDirectory, texts_};
};

// The Qt toolkit knows every description in ui/, and no other window.
TEST_P(ToolkitParityTest, TheQtToolkitHasAWindowForEveryDescription) {
    // A description is known by its file name without the ending, so "Name.ui" counts as "Name".
    // Comparing whole sets fails for a description without a window as well as for a window
    // without a description.
    std::set<std::string> described;
    for (const auto& entry : fs::directory_iterator(build::kUiDirectory)) {
        if (entry.path().extension() == ".ui") {
            described.insert(entry.path().stem().string());
        }
    }
    std::set<std::string> registered;
    for (const auto& entry : platform::ApplicationWindows()) {
        registered.insert(entry.first);
    }
    EXPECT_EQ(registered, described);
}

TEST_P(ToolkitParityTest, EveryWindowLoadsAlikeInBothToolkits) {
    for (const auto& entry : platform::ApplicationWindows()) {
        ExpectAlike(Load(entry.first), "");
    }
}

// What the program does to a control shows alike: a radio cell selected by its tag, a control disabled (a
// radio group with all its cells) or hidden.
TEST_P(ToolkitParityTest, EveryControlChangesAlikeInBothToolkits) {
    for (const auto& entry : platform::ApplicationWindows()) {
        const std::string& window = entry.first;
        // This window only supplies the names. It is gone before the loop body runs, but the map
        // was returned by value and lives as long as the loop.
        for (const auto& [name, control] : ReadHeadlessWindow(*Load(window).headless)) {
            if (name == window) {
                continue;
            }
            // A fresh pair for each control keeps changes from adding up, so a difference belongs
            // to the control named in the message.
            auto pair = Load(window);
            pair.qt->SetEnabled(name, false);
            pair.headless->SetEnabled(name, false);
            ExpectAlike(pair, " after disabling " + name);
            if (control.widgetClass != "QButtonGroup") {
                pair.qt->SetHidden(name, true);
                pair.headless->SetHidden(name, true);
                ExpectAlike(pair, " after hiding " + name);
            } else {
                // The cells come from a snapshot taken after the group was disabled, so selection
                // is tried on disabled cells. The selections follow one another on the same pair;
                // each comparison therefore also shows whether the cell selected before was
                // cleared alike.
                for (const auto& [cell, state] : ReadHeadlessWindow(*pair.headless)) {
                    if (state.group == name) {
                        pair.qt->SelectRadioTag(name, state.radioId);
                        pair.headless->SelectRadioTag(name, state.radioId);
                        ExpectAlike(pair, " after selecting " + cell);
                    }
                }
            }
        }
    }
}

// The names of parameterised tests may not contain a dot, so the language code is cut out of the
// file name: "tovak_de.ts" from position 6, two characters long, gives "de".
INSTANTIATE_TEST_SUITE_P(Languages,
                         ToolkitParityTest,
                         testing::Values("tovak_en.ts", "tovak_de.ts"),
                         [](const auto& language) { return std::string(language.param).substr(6, 2); });

}  // namespace
