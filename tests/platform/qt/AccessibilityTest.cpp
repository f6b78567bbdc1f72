// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTranslator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/QtToolkit.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/WindowRegistry.h"
#include "support/qt/QtTestSupport.h"

namespace {

using platform::QtWindow;

// What a screen reader hears for a control: its accessible name, through Qt's accessibility interface.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// The letter that Alt with it reaches, or 0 for a text without a mnemonic.
QChar Mnemonic(const QString& text) {
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2)) {
        if (text[at + 1] != '&') {
            return text[at + 1].toLower();
        }
    }
    return QChar();
}

// The controls that the window's description declares, not the parts of a compound one (a table's corner
// button).
bool IsOwnControl(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(parent) != nullptr) {
            return false;
        }
    }
    return true;
}

bool IsField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTableView*>(widget) != nullptr;
}

// Each test runs in English and in German: a translation brings mnemonics and names of its own.
class AccessibilityTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) != "en") {
            ASSERT_TRUE(translation_.load(QStringLiteral(":/i18n/tovak_%1.qm").arg(GetParam())));
            QCoreApplication::installTranslator(&translation_);
        }
    }
    void TearDown() override { QCoreApplication::removeTranslator(&translation_); }

    std::unique_ptr<QtWindow> Load(std::string_view name) {
        auto window = toolkit_.LoadWindow(name);
        return std::unique_ptr<QtWindow>(dynamic_cast<QtWindow*>(window.release()));
    }
    QString Text(const char* key) const { return QString::fromStdString(texts_.Text(key)); }

    QApplication& app_ = qt_testing::TestApplication();
    platform::QtEventLoop loop_;
    platform::QtStringTable texts_;
    platform::QtToolkit toolkit_{loop_, texts_, platform::ApplicationWindows()};
    QTranslator translation_;
};

INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityTest, ::testing::Values("en", "de"));

// Every field has a label as its buddy, for Alt and its letter and for screen readers, and every control
// has an accessible name: real words, not a text id, without the mnemonic's marker.
TEST_P(AccessibilityTest, EveryControlOfEveryWindowHasAnAccessibleName) {
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        QWidget& widget = window->Widget();
        std::set<const QWidget*> buddies;
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            buddies.insert(label->buddy());
        }
        for (QWidget* control : widget.findChildren<QWidget*>()) {
            const bool isButton = qobject_cast<QAbstractButton*>(control) != nullptr;
            if ((!IsField(control) && !isButton) || !IsOwnControl(control)) {
                continue;
            }
            const std::string where = std::string(name) + ": " + control->objectName().toStdString();
            if (IsField(control)) {
                EXPECT_TRUE(buddies.contains(control)) << where << " has no label as its buddy";
            }
            const QString spoken = AccessibleName(control);
            EXPECT_FALSE(spoken.trimmed().isEmpty()) << where;
            EXPECT_FALSE(spoken.contains("IDS_")) << where << ": " << spoken.toStdString();
            EXPECT_FALSE(spoken.contains('&')) << where << ": " << spoken.toStdString();
        }
    }
}

// Every button but OK and Cancel (which Return and Escape press) has a mnemonic, and no two controls of a
// window share one.
TEST_P(AccessibilityTest, ButtonsCarryMnemonicsThatDoNotClash) {
    const QStringList pressedByKeys = {Text("OK"), Text("IDS_CANCEL_BUTTON")};
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        const std::string windowName(name);  // clang cannot capture a structured binding
        std::map<QChar, QString> taken;
        auto take = [&](const QString& text, const QString& control) {
            const QChar letter = Mnemonic(text);
            if (letter.isNull()) {
                return;
            }
            const auto [at, fresh] = taken.emplace(letter, control);
            EXPECT_TRUE(fresh) << GetParam() << " " << windowName << ": " << control.toStdString() << " and "
                               << at->second.toStdString() << " share Alt+" << QString(letter).toStdString();
        };
        for (const QAbstractButton* button : window->Widget().findChildren<QAbstractButton*>()) {
            if (!IsOwnControl(button)) {
                continue;
            }
            if (!pressedByKeys.contains(button->text())) {
                EXPECT_FALSE(Mnemonic(button->text()).isNull())
                    << GetParam() << " " << name << ": " << button->objectName().toStdString() << " \""
                    << button->text().toStdString() << "\" has no mnemonic";
            }
            take(button->text(), button->objectName());
        }
        for (const QLabel* label : window->Widget().findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                take(label->text(), label->objectName());
            }
        }
    }
}

// Each window has a title of its own, and none the alerts' title; laid out, each button has at least the
// width that its style asks for its text and padding.
TEST_P(AccessibilityTest, WindowsHaveTitlesOfTheirOwnAndRoomyButtons) {
    std::map<QString, std::string> titles;
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        QWidget& widget = window->Widget();
        EXPECT_NE(widget.windowTitle(), Text("IDS_APP_TITLE")) << name;
        const auto [at, fresh] = titles.emplace(widget.windowTitle(), name);
        EXPECT_TRUE(fresh) << name << " and " << at->second << " share their title";
        widget.adjustSize();
        for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << name << ": " << button->objectName().toStdString();
        }
    }
}

// The drive list says what it chooses, through its label.
TEST_P(AccessibilityTest, TheDriveListIsNamedByItsPrompt) {
    auto window = Load("SelectTovakWindow");
    auto* list = window->Widget().findChild<QComboBox*>("SelectTovakComboBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(AccessibleName(list), Text("IDS_SELECT_PROMPT").remove('&'));
    auto* field = Load("AuthenticateWindow")->Widget().findChild<QLineEdit*>("AuthenticateTextField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(AccessibleName(field), Text("IDS_PASSWORD_FIELD"));
}

// Without the permission note, the selection window is no taller than its controls need.
TEST_P(AccessibilityTest, TheSelectionWindowHasNoEmptyBand) {
    auto window = Load("SelectTovakWindow");
    window->SetHidden("SelectTovakPermissionNote", true);
    window->Center();
    EXPECT_EQ(window->Widget().height(), window->Widget().minimumSizeHint().height());
    EXPECT_TRUE(window->IsHidden("SelectTovakPermissionNote"));
}

// A hidden row takes no room; shown again, it does.
TEST_P(AccessibilityTest, HiddenRowsTakeNoRoom) {
    auto window = Load("AuthenticateWindow");
    window->SetText("AuthenticateRemainingTimeText", "1 day 0 min");
    window->BringToFront();
    const int withRow = window->Widget().sizeHint().height();
    window->SetHidden("AuthenticateRemainingTimeTitleText", true);
    window->SetHidden("AuthenticateRemainingTimeText", true);
    QApplication::processEvents();
    EXPECT_TRUE(window->IsHidden("AuthenticateRemainingTimeText"));
    EXPECT_LT(window->Widget().sizeHint().height(), withRow);
    window->SetHidden("AuthenticateRemainingTimeTitleText", false);
    window->SetHidden("AuthenticateRemainingTimeText", false);
    QApplication::processEvents();
    EXPECT_EQ(window->Widget().sizeHint().height(), withRow);
    window->Close();
}

// Radio buttons that one label names are a group to a screen reader, named by that label; the idle field
// says its unit; each clock value is labelled by its title, as a field by its buddy.
TEST_P(AccessibilityTest, RadioGroupsAndValuesHaveTheirContext) {
    auto settings = Load("MainSettingsWindow");
    const struct {
        const char* group;
        QString name;
    } groups[] = {
        {"EncryptionKeyModeGroup", Text("IDS_LABEL_ENCRYPTION_KEY").remove('&')},
        {"AutoClearUnitGroup", Text("IDS_A11Y_ERASE_PERIOD_UNIT")},
    };
    for (const auto& [name, expected] : groups) {
        auto* group = settings->Widget().findChild<QWidget*>(name);
        ASSERT_NE(group, nullptr) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(group);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->role(), QAccessible::Grouping) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), expected) << name;
        EXPECT_EQ(group->findChildren<QAbstractButton*>().size(), 2) << name;
    }
    auto* idle = settings->Widget().findChild<QLineEdit*>("AutoLogOffText");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(idle)->text(QAccessible::Description),
              Text("IDS_A11Y_IDLE_PERIOD_UNIT"));
    for (const auto& [window, title, value] :
         {std::tuple{"AuthenticateWindow", "AuthenticateDeviceTimeTitleText", "AuthenticateDeviceTimeText"},
          std::tuple{"AuthenticateWindow", "AuthenticateRemainingTimeTitleText", "AuthenticateRemainingTimeText"},
          std::tuple{"MainSettingsWindow", "MainSettingsDeviceTimeLabel", "DeviceTimeText"}}) {
        auto loaded = Load(window);
        auto* label = loaded->Widget().findChild<QLabel*>(title);
        ASSERT_NE(label, nullptr) << title;
        EXPECT_EQ(label->buddy(), loaded->Widget().findChild<QWidget*>(value)) << title;
    }
}

// The progress window gives the keyboard, and so a screen reader, its text while its button is disabled.
TEST_P(AccessibilityTest, TheProgressWindowFocusesItsText) {
    auto window = Load("TovakSettingWindow");
    window->SetEnabled("TovakSettingOKButton", false);
    window->BringToFront();
    QApplication::processEvents();
    ASSERT_NE(window->Widget().focusWidget(), nullptr);
    EXPECT_EQ(window->Widget().focusWidget()->objectName(), "TovakSettingText");
    window->Close();
}

// Between the first and the final stage the authentication window is hidden and shown again with another
// prompt: it stays where it was.
TEST_P(AccessibilityTest, TheAuthenticationWindowKeepsItsPlaceBetweenStages) {
    auto window = Load("AuthenticateWindow");
    window->SetText("AuthenticateMessage", texts_.Text("IDS_ENTER_1ST_PASSWORD"));
    window->Center();
    window->BringToFront();
    const QPoint first = window->Widget().pos();
    window->Close();
    window->SetText("AuthenticateMessage", texts_.Text("IDS_ENTER_2ND_PASSWORD"));
    window->Center();
    window->BringToFront();
    EXPECT_EQ(window->Widget().pos(), first);
    window->Close();
}

// The controls that Tab may stop at: a window's own controls that take focus from the keyboard.
std::vector<QWidget*> TabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (IsOwnControl(control) && (control->focusPolicy() & Qt::TabFocus) != 0 &&
            qobject_cast<QLabel*>(control) == nullptr && control->isVisibleTo(&window)) {
            stops.push_back(control);
        }
    }
    return stops;
}

// Tab enters a group of radio buttons at one of them; arrows move within it.
bool ReachedWithItsGroup(const QWidget* control, const std::set<QWidget*>& reached) {
    const auto* radio = qobject_cast<const QRadioButton*>(control);
    if (radio == nullptr || radio->group() == nullptr) {
        return reached.contains(const_cast<QWidget*>(control));
    }
    for (QAbstractButton* member : radio->group()->buttons()) {
        if (reached.contains(member)) {
            return true;
        }
    }
    return false;
}

// Rows for a table, so that the keyboard has cells to move between.
class ThreeRows : public platform::TableSource {
public:
    int NumberOfRows() override { return 3; }
    std::string CellText(std::string_view column, int row) override {
        return std::string(column) + std::to_string(row);
    }
};

// With every control enabled and every table filled, Tab alone goes round each window: it reaches every
// control and leaves each again, the area table included, so that the keyboard never gets stuck in one.
TEST_P(AccessibilityTest, TabAloneReachesAndLeavesEveryControl) {
    ThreeRows rows;
    for (const auto& [name, factory] : platform::ApplicationWindows()) {
        auto window = Load(name);
        QWidget& widget = window->Widget();
        for (QWidget* control : widget.findChildren<QWidget*>()) {
            control->setEnabled(true);
        }
        for (QTableView* table : widget.findChildren<QTableView*>()) {
            window->SetTableSource(table->objectName().toStdString(), &rows);
        }
        widget.show();
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget)) << name;
        const auto stops = TabStops(widget);
        ASSERT_FALSE(stops.empty()) << name;
        for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const std::string where = std::string(name) + (key == Qt::Key_Tab ? ", Tab" : ", Shift+Tab");
            stops.front()->setFocus(Qt::TabFocusReason);
            std::set<QWidget*> reached;
            for (std::size_t press = 0; press < 2 * stops.size() + 2; ++press) {
                QWidget* focused = QApplication::focusWidget();
                ASSERT_NE(focused, nullptr) << where;
                reached.insert(focused);
                QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                if (stops.size() > 1 && QApplication::focusWidget() == focused) {
                    ADD_FAILURE() << where << " stays in " << focused->objectName().toStdString();
                    break;
                }
            }
            for (const QWidget* control : stops) {
                EXPECT_TRUE(ReachedWithItsGroup(control, reached))
                    << where << " never reaches " << control->objectName().toStdString();
            }
        }
        widget.hide();
    }
}

}  // namespace
