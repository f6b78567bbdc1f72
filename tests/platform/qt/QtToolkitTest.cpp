// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qt/QtWindow.h"
#include "support/WindowOutlets.h"
#include "support/qt/QtTestSupport.h"
#include "ui_ToolkitTestWindow.h"

namespace {

using namespace std::chrono_literals;
using platform::QtWindow;

// Loads windows through the Qt toolkit and checks them from two sides: through the platform's
// window calls, as the program uses them, and through the Qt widgets beneath, as the owner uses
// them. The registry built here adds a small test window to the application's own, for controls
// and cases that are easier to try there. RunModal and Alert block until they are answered, so
// those tests arm a timer or a WhenModalOpens callback first. Tests about closing windows install
// a quit handler on the loop and count how often it is asked.
platform::WindowRegistry WindowsWithTestWindow() {
    auto windows = platform::ApplicationWindows();
    windows.emplace("ToolkitTestWindow", &platform::BuildDesignedWindow<Ui::ToolkitTestWindow, QWidget>);
    return windows;
}

class QtToolkitTest : public ::testing::Test {
protected:
    // Passes ownership from the toolkit's interface pointer to one of the concrete type, whose
    // Widget() the tests need to reach the controls. The result is null if the window is of
    // another type.
    std::unique_ptr<QtWindow> Load(std::string_view name) {
        auto window = toolkit_.LoadWindow(name);
        return std::unique_ptr<QtWindow>(dynamic_cast<QtWindow*>(window.release()));
    }

    // The order of these members matters: the application must exist before the Qt objects, and
    // the loop and the texts before the toolkit that is built from them.
    QApplication& app_ = qt_testing::TestApplication();
    platform::QtEventLoop loop_;
    platform::QtStringTable texts_;
    platform::QtToolkit toolkit_{loop_, texts_, WindowsWithTestWindow()};
};

TEST_F(QtToolkitTest, SelectionWindowLoadsHiddenWithItsControlsAndTexts) {
    auto window = Load("SelectTovakWindow");
    const QWidget& widget = window->Widget();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(widget.windowTitle(), "Choose a Drive");
    const auto* combo = widget.findChild<QComboBox*>("SelectTovakComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    const std::pair<const char*, const char*> buttons[] = {
        {"SelectTovakUpdate", "&Update"}, {"SelectTovakCancel", "Cancel"}, {"SelectTovakOK", "OK"}};
    for (const auto& [name, label] : buttons) {
        const auto* button = widget.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        // text() keeps the mnemonic's marker, so the ampersand belongs to the expected label.
        EXPECT_EQ(button->text(), label);
        EXPECT_EQ(button->isDefault(), std::string(name) == "SelectTovakOK") << name;
    }
    EXPECT_EQ(widget.findChild<QLabel*>("SelectTovakPrompt")->text(), "Choose the &drive to work with:");
}

// A label looks disabled while the controls that it names are: a field's buddy, the label of a radio group,
// a unit behind its field.
TEST_F(QtToolkitTest, ALabelIsEnabledWithItsControls) {
    // Each case switches one control and names the labels that must follow it. For the radio
    // group, one of its buttons stands for the whole group.
    const struct {
        const char* window;
        const char* control;
        std::vector<const char*> labels;
    } cases[] = {
        {"MainSettingsWindow", "EncryptionKeyAutoManualSelectRadioButton", {"EncryptionKeyLabel"}},
        {"MainSettingsWindow", "AutoClearText", {"AutoClearLabel"}},
        {"MainSettingsWindow", "AutoLogOffText", {"AutoLogOffLabel", "AutoLogOffUnitLabel"}},
        {"PasswordChangeWindow", "PC_Current2ndPasswordText", {"PC_Current2ndPasswordLabel"}},
        {"PasswordSettingsWindow", "PS_2ndPasswordText", {"PS_2ndPasswordLabel"}},
    };
    for (const auto& c : cases) {
        auto window = Load(c.window);
        // Off, on and off again: the last step shows that a label still follows after it has been
        // enabled once.
        for (const bool enabled : {false, true, false}) {
            window->SetEnabled(c.control, enabled);
            for (const char* label : c.labels) {
                const auto* shown = window->Widget().findChild<QLabel*>(label);
                ASSERT_NE(shown, nullptr) << label;
                EXPECT_EQ(shown->isEnabled(), enabled) << c.window << ": " << label << " with " << c.control;
            }
        }
    }
}

// OK and Cancel stand in the platform's order, the one of its dialog button boxes and so of the alerts
// (QMessageBox lays its buttons out in one), from left to right and in the tab chain.
TEST_F(QtToolkitTest, OkAndCancelStandInThePlatformsOrder) {
    // Nothing shows this box; it only reveals the order that the current style gives the two
    // roles.
    QDialogButtonBox reference;
    const QPushButton* accept = reference.addButton("OK", QDialogButtonBox::AcceptRole);
    const QPushButton* reject = reference.addButton("Cancel", QDialogButtonBox::RejectRole);
    // True where the style puts OK to the left of Cancel. Where Cancel comes first this is false,
    // and the checks below expect the opposite order.
    const bool acceptFirst = reference.layout()->indexOf(accept) < reference.layout()->indexOf(reject);
    int pairs = 0;
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        QWidget& widget = window->Widget();
        // The windows stay hidden, so without this their buttons would not have been given their
        // places and x() would say nothing.
        widget.adjustSize();
        const QString cancelText = QString::fromStdString(texts_.Text("IDS_CANCEL_BUTTON"));
        for (QPushButton* cancel : widget.findChildren<QPushButton*>()) {
            const auto buttons = widget.findChildren<QPushButton*>();
            // OK is found as the default button, not by its text.
            const auto ok =
                std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); });
            if (cancel->text() != cancelText || ok == buttons.end()) {
                continue;
            }
            ++pairs;
            // x() counts from the parent's edge, so the comparison relies on both buttons having
            // the same parent.
            EXPECT_EQ((*ok)->x() < cancel->x(), acceptFirst) << name;
            QWidget* first = acceptFirst ? static_cast<QWidget*>(*ok) : cancel;
            QWidget* second = acceptFirst ? static_cast<QWidget*>(cancel) : *ok;
            // The second button must be the direct successor in the chain, so another widget
            // between the two fails as well.
            EXPECT_EQ(first->nextInFocusChain(), second) << name;
        }
    }
    // A lower bound, so that the test cannot pass by finding no pairs to compare.
    EXPECT_GE(pairs, 7);
}

// Each window of the application loads hidden, under its own name, with every static text found.
TEST_F(QtToolkitTest, EveryApplicationWindowLoadsWithItsTexts) {
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        const QWidget& widget = window->Widget();
        EXPECT_FALSE(window->IsVisible()) << name;
        EXPECT_EQ(widget.objectName().toStdString(), name);
        QStringList texts = {widget.windowTitle()};
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>()) {
            texts << button->text();
        }
        for (const QString& text : texts) {
            // An id that the string table does not know comes back as itself, so this prefix on
            // screen betrays a missing text.
            EXPECT_FALSE(text.startsWith("IDS_")) << name << ": " << text.toStdString();
        }
    }
}

// The vertical centres of the controls that Tab visits, in the order it visits them from the window's first.
std::vector<int> TabOrderRows(QWidget& window) {
    window.adjustSize();
    // A hidden window lays out its groups of controls (a container with a layout of its own) only when shown.
    for (QLayout* layout : window.findChildren<QLayout*>()) {
        // Without this the controls inside such a container would not yet have their final places,
        // and the rows measured below would be wrong.
        layout->activate();
    }
    std::vector<int> rows;
    // The focus chain is a ring through the window and its widgets, so the walk may begin at the
    // window's successor and end when it comes round to it again.
    QWidget* first = window.nextInFocusChain();
    for (QWidget* widget = first;; widget = widget->nextInFocusChain()) {
        // Tests a bit, not equality, because Qt::StrongFocus and Qt::WheelFocus contain TabFocus
        // too. Neither enabled nor visible is asked for, so disabled and hidden controls count as
        // well.
        if (widget != &window && (widget->focusPolicy() & Qt::TabFocus) != 0 && window.isAncestorOf(widget)) {
            // Mapped to the window, since a control inside a container has coordinates relative to
            // that container.
            rows.push_back(widget->mapTo(&window, widget->rect().center()).y());
        }
        if (widget->nextInFocusChain() == first) {
            break;
        }
    }
    return rows;
}

// The settings windows: every outlet, a label for every field (its buddy, for the keyboard and screen
// readers), radio cells whose ids are their tags, OK as the one default button, and Tab from top to bottom.
TEST_F(QtToolkitTest, EverySettingsWindowLoadsWithItsOutletsAndKeyboardAccess) {
    for (const auto& [name, outlets] : testing_support::SettingsWindowOutlets()) {
        auto window = Load(name);
        QWidget& widget = window->Widget();
        for (const auto& outlet : outlets) {
            // Searching for QObject finds outlets that are no widgets too, such as a QButtonGroup.
            EXPECT_NE(widget.findChild<QObject*>(QString::fromStdString(outlet)), nullptr) << name << ": " << outlet;
        }
        QList<const QWidget*> buddies;
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                buddies << label->buddy();
            }
        }
        for (const QLineEdit* field : widget.findChildren<QLineEdit*>()) {
            EXPECT_TRUE(buddies.contains(field)) << name << ": " << field->objectName().toStdString();
        }
        QStringList defaults;
        for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                defaults << button->objectName();
            }
        }
        // Must stop the test on failure, because front() below needs a list that is not empty.
        ASSERT_EQ(defaults.size(), 1) << name;
        EXPECT_TRUE(defaults.front().endsWith("OKButton")) << name;
        const auto rows = TabOrderRows(widget);
        // With fewer stops the comparison below would have little or nothing to compare.
        EXPECT_GE(rows.size(), 3u) << name;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Two pixels of slack let controls of different heights share a row: after a centre at
            // 100, one at 98 still passes and one at 97 fails.
            EXPECT_GE(rows[i], rows[i - 1] - 2) << name << ": tab stop " << i;
        }
    }
    for (const auto& [name, group] : testing_support::SettingsRadioGroups()) {
        auto window = Load(name);
        const auto* cells = window->Widget().findChild<QButtonGroup*>(QString::fromStdString(group));
        ASSERT_NE(cells, nullptr) << group;
        QList<int> ids;
        for (QAbstractButton* cell : cells->buttons()) {
            // The program picks radio buttons by tag while Qt's group works with ids, so the two
            // have to be the same number.
            EXPECT_EQ(cells->id(cell), cell->property("tag").toInt()) << group;
            ids << cells->id(cell);
        }
        // Sorted so that the check does not depend on the order in which the group lists its
        // buttons.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (QList<int>{0, 1})) << group;
        // A freshly loaded window starts with the button of tag 0 chosen.
        EXPECT_EQ(window->SelectedRadioTag(group), 0) << group;
    }
}

TEST_F(QtToolkitTest, StaticTextsThatAreNoKeysShowAsWritten) {
    // Static texts go through the string table, which hands back a key that it does not know, so
    // ordinary words survive the lookup.
    auto window = Load("ToolkitTestWindow");
    EXPECT_EQ(window->Text("TestStatusLabel"), "Written as shown");
    EXPECT_EQ(window->Widget().findChild<QCheckBox*>("TestCheckBox")->text(), "Secure");
}

TEST_F(QtToolkitTest, MissingControlIsAProgrammingError) {
    // The application is already running, and a plainly forked child would share its state; this
    // style starts the test program anew for each death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto window = Load("SelectTovakWindow");
    EXPECT_DEATH(window->IsEnabled("SelectTovakNoSuchButton"), "SelectTovakNoSuchButton");
    // The control exists but is a push button. A wrong type must end the program too, with a
    // message that names the control and then the type asked for.
    EXPECT_DEATH(window->ComboCount("SelectTovakOK"), "SelectTovakOK.*QComboBox");
}

TEST_F(QtToolkitTest, ComboAddsItemsWithoutChangingTheSelection) {
    auto window = Load("SelectTovakWindow");
    const char* combo = "SelectTovakComboBox";
    window->ComboRemoveAll(combo);
    EXPECT_EQ(window->ComboCount(combo), 0);
    EXPECT_EQ(window->ComboSelectedIndex(combo), -1);
    for (const char* item : {"Device 0", "Device 1", "Device 2"}) {
        window->ComboAddItem(combo, item);
    }
    EXPECT_EQ(window->ComboCount(combo), 3);
    // A bare QComboBox would select the first item added to an empty list. Here the selection
    // stays at none until the program makes one.
    EXPECT_EQ(window->ComboSelectedIndex(combo), -1);
    window->ComboSelect(combo, 2);
    EXPECT_EQ(window->ComboSelectedIndex(combo), 2);
    EXPECT_EQ(window->Widget().findChild<QComboBox*>(combo)->currentText(), "Device 2");
    window->ComboAddItem(combo, "Device 3");
    EXPECT_EQ(window->ComboSelectedIndex(combo), 2);
    // With four items the valid indexes are 0 to 3, so 7 clears the selection instead of keeping
    // the old one.
    window->ComboSelect(combo, 7);
    EXPECT_EQ(window->ComboSelectedIndex(combo), -1);
    window->ComboRemoveAll(combo);
    EXPECT_EQ(window->ComboCount(combo), 0);
    EXPECT_EQ(window->ComboSelectedIndex(combo), -1);
}

TEST_F(QtToolkitTest, EnabledAndCheckedStatesSendNoAction) {
    auto window = Load("ToolkitTestWindow");
    int actions = 0;
    for (const char* control : {"TestCheckBox", "TestButton", "TestUnitGroup"}) {
        // Actions are set before the state changes below, so that any action which these set off
        // is counted.
        window->OnAction(control, [&] { ++actions; });
    }
    window->SetEnabled("TestButton", false);
    window->SetEnabled("TestFirstField", false);
    window->SetEnabled("TestUnitGroup", false);
    EXPECT_FALSE(window->IsEnabled("TestButton"));
    EXPECT_FALSE(window->IsEnabled("TestFirstField"));
    EXPECT_FALSE(window->IsEnabled("TestUnitGroup"));
    // The group's name stands for its radio buttons: disabling it must reach the widgets
    // themselves.
    EXPECT_FALSE(window->Widget().findChild<QRadioButton*>("TestMinutesRadio")->isEnabled());
    EXPECT_TRUE(window->IsEnabled("TestCheckBox"));
    window->SetEnabled("TestUnitGroup", true);
    EXPECT_TRUE(window->IsEnabled("TestUnitGroup"));

    window->SetChecked("TestCheckBox", true);
    EXPECT_TRUE(window->IsChecked("TestCheckBox"));
    window->SetChecked("TestCheckBox", false);
    EXPECT_FALSE(window->IsChecked("TestCheckBox"));
    window->SelectRadioTag("TestUnitGroup", 1);
    EXPECT_EQ(window->SelectedRadioTag("TestUnitGroup"), 1);
    EXPECT_TRUE(window->Widget().findChild<QRadioButton*>("TestMinutesRadio")->isChecked());
    window->SelectRadioTag("TestUnitGroup", 0);
    EXPECT_EQ(window->SelectedRadioTag("TestUnitGroup"), 0);
    // State set by the program must stay silent. Otherwise a handler that updates controls could
    // set off further handlers, or itself.
    EXPECT_EQ(actions, 0);
}

TEST_F(QtToolkitTest, ClicksRunTheLatestAction) {
    auto window = Load("ToolkitTestWindow");
    std::vector<std::string> ran;
    window->OnAction("TestButton", [&] { ran.push_back("first"); });
    // Replaces the action above instead of joining it, so "first" must not appear in the result.
    window->OnAction("TestButton", [&] { ran.push_back("button"); });
    window->OnAction("TestCheckBox", [&] { ran.push_back("check"); });
    window->OnAction("TestUnitGroup", [&] { ran.push_back("radio"); });
    const QWidget& widget = window->Widget();
    widget.findChild<QPushButton*>("TestButton")->click();
    widget.findChild<QCheckBox*>("TestCheckBox")->click();
    // The action was set on the group, yet a click on one of its buttons runs it.
    widget.findChild<QRadioButton*>("TestMinutesRadio")->click();
    EXPECT_EQ(ran, (std::vector<std::string>{"button", "check", "radio"}));
    EXPECT_TRUE(window->IsChecked("TestCheckBox"));
    EXPECT_EQ(window->SelectedRadioTag("TestUnitGroup"), 1);
}

TEST_F(QtToolkitTest, ActionMayDropItsWindow) {
    auto window = Load("ToolkitTestWindow");
    bool ran = false;
    window->OnAction("TestButton", [&] {
        // Drops the window while its button's click() is still on the call stack. The line after
        // it still uses the action's captures, so the running action must outlive the window that
        // it was set on.
        window.reset();
        ran = true;
    });
    // A QPointer turns null once the button is deleted, which makes the deletion visible without
    // touching freed memory.
    QPointer<QPushButton> button = window->Widget().findChild<QPushButton*>("TestButton");
    button->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(window, nullptr);
    // No event loop runs here, so deletions put off with deleteLater() have to be carried out by
    // hand. The check after it then shows that the widgets are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
}

TEST_F(QtToolkitTest, OwnerEditsSendTheFieldNameButProgramTextDoesNot) {
    auto window = Load("ToolkitTestWindow");
    std::vector<std::string> notices;
    // The handler receives the field's name once for each edit, so the two letters typed into the
    // second field give two notices.
    window->OnTextChanged([&](std::string_view field) { notices.emplace_back(field); });
    window->SetText("TestFirstField", "set by the program");
    window->SetText("TestStatusLabel", "status");
    EXPECT_TRUE(notices.empty());
    QTest::keyClicks(window->Widget().findChild<QLineEdit*>("TestSecondField"), "ab");
    QTest::keyClicks(window->Widget().findChild<QLineEdit*>("TestFirstField"), "c");
    // Typing into the spin box is no edit of a text field: its inner line edit must add nothing to
    // the list.
    QTest::keyClicks(window->Widget().findChild<QSpinBox*>("TestSpinBox"), "5");
    EXPECT_EQ(notices, (std::vector<std::string>{"TestSecondField", "TestSecondField", "TestFirstField"}));
    EXPECT_EQ(window->Text("TestSecondField"), "ab");
    // Setting a text leaves the cursor at its end, so the typed letter is appended.
    EXPECT_EQ(window->Text("TestFirstField"), "set by the programc");
    EXPECT_EQ(window->Text("TestStatusLabel"), "status");
}

TEST_F(QtToolkitTest, TypingReplacesAFieldWhoseWholeTextIsSelected) {
    auto window = Load("ToolkitTestWindow");
    window->SetText("TestFirstField", "kept");
    window->SelectAllText("TestFirstField");
    // Typing replaces a selection; without one, the result would be "keptnew".
    QTest::keyClicks(window->Widget().findChild<QLineEdit*>("TestFirstField"), "new");
    EXPECT_EQ(window->Text("TestFirstField"), "new");
}

// The authentication window keeps its place between its stages, yet grows so that the longer prompt of the
// final stage shows whole instead of being cut to the height of the first one.
TEST_F(QtToolkitTest, AWindowShownAgainGrowsToShowALongerWrappedText) {
    auto window = Load("AuthenticateWindow");
    window->SetText("AuthenticateMessage", texts_.Text("IDS_ENTER_1ST_PASSWORD"));
    window->Center();
    window->BringToFront();
    // Lets the pending show and layout events run, so that the position and the sizes read
    // afterwards are the final ones.
    QApplication::processEvents();
    const QPoint first = window->Widget().pos();
    // Close() only hides the window: the same object takes another text and is shown again.
    window->Close();
    window->SetText("AuthenticateMessage", texts_.Text("IDS_ENTER_2ND_PASSWORD"));
    // Centring a taller window afresh would shift it, so this second call must leave the place
    // from the first showing alone.
    window->Center();
    window->BringToFront();
    QApplication::processEvents();
    const auto* prompt = window->Widget().findChild<QLabel*>("AuthenticateMessage");
    // heightForWidth() is the height that the wrapped text needs at the label's present width; a
    // smaller label would cut off its last lines.
    EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
    EXPECT_EQ(window->Widget().pos(), first);
    window->Close();
}

TEST_F(QtToolkitTest, ReturnOnADialogPressesTheButtonMadeDefault) {
    auto window = Load("SelectTovakWindow");
    std::vector<std::string> pressed;
    window->OnAction("SelectTovakUpdate", [&] { pressed.emplace_back("update"); });
    window->OnAction("SelectTovakOK", [&] { pressed.emplace_back("ok"); });
    window->SetDefaultButton("SelectTovakUpdate");
    window->BringToFront();
    // The key goes to the window itself, not to a button, so the dialog decides which button it
    // presses.
    QTest::keyClick(&window->Widget(), Qt::Key_Return);
    // Making one button the default must take that role from the other, or Return would have two
    // candidates.
    EXPECT_FALSE(window->Widget().findChild<QPushButton*>("SelectTovakOK")->isDefault());

    window->SetDefaultButton("SelectTovakOK");
    QTest::keyClick(&window->Widget(), Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"update", "ok"}));
    EXPECT_FALSE(window->Widget().findChild<QPushButton*>("SelectTovakUpdate")->isDefault());
}

// In a field of a settings dialog, Return presses OK only while it is enabled.
TEST_F(QtToolkitTest, ReturnInASettingsDialogPressesOnlyAnEnabledOk) {
    auto window = Load("AreaSettingsWindow");
    int pressed = 0;
    window->OnAction("AreaSettingsOKButton", [&] { ++pressed; });
    window->BringToFront();
    auto* field = window->Widget().findChild<QLineEdit*>("Disk1CapacityText");
    // Disabled before the first key press, so that the count must still be 0 after it.
    window->SetEnabled("AreaSettingsOKButton", false);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
    window->SetEnabled("AreaSettingsOKButton", true);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
}

// Answers each cell with its column identifier and row, so a test can read from the text exactly
// what the table asked for. The row count can be changed, to imitate data that grows.
class AreaRows : public platform::TableSource {
public:
    int NumberOfRows() override { return rows; }
    std::string CellText(std::string_view column, int row) override {
        return std::string(column) + ":" + std::to_string(row);
    }
    int rows = 2;
};

TEST_F(QtToolkitTest, TableAsksItsSourceByColumnIdentifier) {
    auto window = Load("ToolkitTestWindow");
    AreaRows rows;
    window->SetTableSource("TestTable", &rows);
    const QAbstractItemModel* model = window->Widget().findChild<QTableView*>("TestTable")->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(), 2);
    // Row 1 of the first column must read "ColumnIDType:1": the source is asked by the column's
    // identifier, not by its position or by the heading that the owner sees.
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "ColumnIDType:1");
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "ColumnIDCapacity:0");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Normal");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Capacity");
    rows.rows = 4;
    // The source does not announce the two added rows; the program has to ask for a reload. The
    // model fetched above must stay in use, since the count is read through the same pointer.
    window->ReloadTable("TestTable");
    EXPECT_EQ(model->rowCount(), 4);
}

class QtModalRunTest : public QtToolkitTest, public ::testing::WithParamInterface<int> {};

TEST_P(QtModalRunTest, RunModalAnswersTheStopCodeAndHidesTheWindow) {
    auto window = Load("SelectTovakWindow");
    bool modalWhileRunning = false;
    // RunModal blocks, so the stop has to come from within it. The zero timer cannot fire before
    // the modal run processes events.
    QTimer::singleShot(0, &loop_, [&] {
        modalWhileRunning = QApplication::activeModalWidget() == &window->Widget();
        window->StopModal(GetParam());
    });
    EXPECT_EQ(window->RunModal(), GetParam());
    EXPECT_TRUE(modalWhileRunning);
    // The window is only hidden, and the pointer stays valid for another run.
    EXPECT_FALSE(window->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, QtModalRunTest, ::testing::Values(platform::kModalOk, platform::kModalCancel));

// The owner ends a modal run without its buttons: the title bar's close, or Escape on a dialog.
TEST_F(QtToolkitTest, ClosingAModalRunByTheOwnerCountsAsCancel) {
    auto background = Load("ToolkitTestWindow");
    // With another window visible, closing the modal one does not close the last window, which
    // would be a quit request of its own.
    background->BringToFront();
    auto window = Load("SelectTovakWindow");
    int quitAsked = 0;
    loop_.SetQuitRequestHandler([&] { return ++quitAsked > 0; });
    // Both ways use the same window, which also shows that a second modal run works after a
    // cancelled one.
    for (const bool escape : {false, true}) {
        qt_testing::WhenModalOpens closeIt([&](QWidget& modal) {
            if (escape) {
                QTest::keyClick(&modal, Qt::Key_Escape);
            } else {
                modal.close();
            }
        });
        EXPECT_EQ(window->RunModal(), platform::kModalCancel) << "escape " << escape;
        EXPECT_FALSE(window->IsVisible());
    }
    // Cancelling a dialog must not reach the quit handler, which would have agreed at once.
    EXPECT_EQ(quitAsked, 0);
}

class QtLastWindowTest : public QtToolkitTest, public ::testing::WithParamInterface<bool> {};

// The owner closes the last visible window: a quit request. A refusal keeps the window; agreement ends the run.
TEST_P(QtLastWindowTest, ClosingTheLastWindowAsksTheQuitHandler) {
    const bool agree = GetParam();
    auto window = Load("SelectTovakWindow");
    int asked = 0;
    loop_.SetQuitRequestHandler([&] {
        ++asked;
        return agree;
    });
    bool visibleAfterClose = false;
    loop_.RunWhenStarted([&] {
        window->BringToFront();
        // Closes the widget as the title bar does; the window's own Close() would count as the
        // program's doing and ask nobody.
        window->Widget().close();
        // Read straight after the close, before the run ends, so it shows the handler's answer and
        // not a later clean-up.
        visibleAfterClose = window->IsVisible();
    });
    // Ends the run after a refusal. After agreement the loop stops earlier with 0, so 7 means that
    // it was still running.
    QTimer::singleShot(200ms, &loop_, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(loop_.Run(), agree ? 0 : 7);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(visibleAfterClose, !agree);
}

INSTANTIATE_TEST_SUITE_P(AgreedOrRefused, QtLastWindowTest, ::testing::Bool());

TEST_F(QtToolkitTest, ClosingOneOfTwoWindowsOrByTheProgramIsNoQuitRequest) {
    auto first = Load("SelectTovakWindow");
    auto second = Load("ToolkitTestWindow");
    int asked = 0;
    loop_.SetQuitRequestHandler([&] { return ++asked > 0; });
    first->BringToFront();
    second->BringToFront();
    // The owner closes this one, but the first window is still visible, so it is not the last.
    second->Widget().close();
    EXPECT_FALSE(second->IsVisible());
    // This does hide the last visible window, but at the program's request, so the handler is not
    // asked either.
    first->Close();
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(asked, 0);
}

struct AlertCase {
    const char* name;
    const char* defaultButton;
    // Without a value the alert has a single button.
    std::optional<std::string> alternateButton;
    const char* pressed;  // a button's label, "Return" or "Escape"
    // Names the button's role, not its label: with "Cancel" as the default button, pressing Cancel
    // answers kAlertDefault.
    int answer;
};

class QtAlertTest : public QtToolkitTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(QtAlertTest, AlertAnswersByTheButtonPressed) {
    const AlertCase& alert = GetParam();
    QString title;
    QString message;
    // Armed before Alert(), which blocks until this callback answers it. The title and the message
    // are copied out here, while the box is open.
    qt_testing::WhenModalOpens press([&](QWidget& box) {
        title = box.windowTitle();
        message = qobject_cast<QMessageBox*>(&box)->text();
        if (std::string(alert.pressed) == "Escape") {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (std::string(alert.pressed) == "Return") {
            QTest::keyClick(&box, Qt::Key_Return);
        } else {
            qt_testing::ClickButtonLabelled(box, alert.pressed);
        }
    });
    EXPECT_EQ(toolkit_.Alert({"TOVAK Drive Utility", "Clear everything?", alert.defaultButton, alert.alternateButton}),
              alert.answer);
    EXPECT_EQ(title, "TOVAK Drive Utility");
    EXPECT_EQ(message, "Clear everything?");
}

// Escape follows the Cancel button in whichever role it has: alternate for the offers, default for
// the questions. A notice has only OK, so Escape counts as that. Return presses the default
// button, which in a question is Cancel, so a hasty key press does not confirm it.
INSTANTIATE_TEST_SUITE_P(
    NoticeOfferQuestion,
    QtAlertTest,
    ::testing::Values(AlertCase{"NoticeOk", "OK", std::nullopt, "OK", platform::kAlertDefault},
                      AlertCase{"NoticeEscape", "OK", std::nullopt, "Escape", platform::kAlertDefault},
                      AlertCase{"OfferOk", "OK", "Cancel", "OK", platform::kAlertDefault},
                      AlertCase{"OfferCancel", "OK", "Cancel", "Cancel", platform::kAlertAlternate},
                      AlertCase{"OfferEscape", "OK", "Cancel", "Escape", platform::kAlertAlternate},
                      AlertCase{"QuestionCancel", "Cancel", "OK", "Cancel", platform::kAlertDefault},
                      AlertCase{"QuestionOk", "Cancel", "OK", "OK", platform::kAlertAlternate},
                      AlertCase{"QuestionEscapeCancels", "Cancel", "OK", "Escape", platform::kAlertDefault},
                      AlertCase{"QuestionReturnCancels", "Cancel", "OK", "Return", platform::kAlertDefault}),
    [](const ::testing::TestParamInfo<AlertCase>& test) { return std::string(test.param.name); });

}  // namespace

// An alert shows the icon of its kind: a notice informs, a question asks, a failure is critical.
TEST_F(QtToolkitTest, AlertShowsTheIconOfItsKind) {
    const std::pair<platform::AlertKind, QMessageBox::Icon> kinds[] = {
        {platform::AlertKind::kInformation, QMessageBox::Information},
        {platform::AlertKind::kQuestion, QMessageBox::Question},
        {platform::AlertKind::kCritical, QMessageBox::Critical},
    };
    for (const auto& [kind, icon] : kinds) {
        // Starts with a value that none of the cases expects, so an alert that never opened fails
        // the comparison.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        qt_testing::WhenModalOpens press([&](QWidget& box) {
            shown = qobject_cast<QMessageBox*>(&box)->icon();
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        // The kind is passed explicitly here, while the other alerts in these tests leave it out.
        toolkit_.Alert({"TOVAK Drive Utility", "The drive did not answer.", "OK", std::nullopt, kind});
        EXPECT_EQ(shown, icon) << static_cast<int>(kind);
    }
}
