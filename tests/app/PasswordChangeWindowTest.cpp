// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MainSettingsFixture.h"

namespace {

using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;

// What the owner types into the password change dialog.
struct ChangeTyping {
    // The order matters: the tests fill this struct by position, as in {"first", "n1", "n1",
    // "second", "n2", "n2", "3"}. The trials are text, not a number, so that an empty field can be
    // typed too.
    std::string current1st, new1st, again1st, current2nd, new2nd, again2nd, trials;
};

// Opens the password change dialog on an unlocked drive that already has one or two passwords. The
// current ones are "first" and "second", which is what the tests type as the current passwords.
class PasswordChangeTest : public testing_support::MainSettingsFixture {
protected:
    sim::SimDrive& StartSetUp(bool twoPasswords) {
        const sim::PasswordSetup setup = twoPasswords ? sim::PasswordSetup{BlockOf("first"), BlockOf("second"), 3}
                                                      : sim::PasswordSetup{BlockOf("first"), std::nullopt, 0};
        auto& drive = StartFromSetupButton(sim::MakeUnlockedDrive("TVK0300", setup, AppWorld::kStart));
        // Starting the program may have talked to the drive. With the log emptied here, a later
        // look at it shows only what the dialog caused.
        drive.ClearRequestLog();
        return drive;
    }
    // Fills all seven fields, the empty ones too. TypeText replaces what a field holds, so nothing
    // of an earlier text is left.
    static void Type(platform::HeadlessWindow& dialog, const ChangeTyping& typing) {
        dialog.TypeText("PC_Current1stPasswordText", typing.current1st);
        dialog.TypeText("PC_New1stPasswordText", typing.new1st);
        dialog.TypeText("PC_AgainNew1stPasswordText", typing.again1st);
        dialog.TypeText("PC_Current2ndPasswordText", typing.current2nd);
        dialog.TypeText("PC_New2ndPasswordText", typing.new2nd);
        dialog.TypeText("PC_AgainNew2ndPasswordText", typing.again2nd);
        dialog.TypeText("PC_2ndPasswordNumberOfTrials", typing.trials);
    }
    // Runs `act` inside the open dialog and then ends it with `button`. What a test wants to know
    // of the open dialog has to be noted within `act`.
    void RunDialog(std::function<void(platform::HeadlessWindow&)> act, const char* button) {
        RunPasswordDialog("PasswordChangeWindow", std::move(act), button);
    }
};

TEST_F(PasswordChangeTest, AOnePasswordDriveNeedsOnlyTheCurrentAndTheConfirmedNewFirstPassword) {
    auto& drive = StartSetUp(false);
    // Whether OK was enabled after each step, in order, compared as a whole once the dialog has
    // closed.
    std::vector<bool> okSeen;
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            // The mode is 5 just while this dialog is open; the check after it expects 0 again.
            EXPECT_EQ(world.App().TextInputMode, 5);
            EXPECT_EQ(dialog.SelectedRadioTag("PC_1stOnlyOr1stAnd2ndRadioButton"), 0);
            // The choice between one and two passwords is shown but can't be changed here: it
            // follows the drive.
            EXPECT_FALSE(dialog.IsEnabled("PC_1stOnlyOr1stAnd2ndRadioButton"));
            for (const char* field : {"PC_Current2ndPasswordText",
                                      "PC_New2ndPasswordText",
                                      "PC_AgainNew2ndPasswordText",
                                      "PC_2ndPasswordNumberOfTrials"}) {
                EXPECT_FALSE(dialog.IsEnabled(field)) << field;
            }
            okSeen.push_back(dialog.IsEnabled("PC_OKButton"));
            Type(dialog, {"first", "new", "new", "", "", "", ""});
            okSeen.push_back(dialog.IsEnabled("PC_OKButton"));
            dialog.TypeText("PC_Current1stPasswordText", "");
            okSeen.push_back(dialog.IsEnabled("PC_OKButton"));
            dialog.TypeText("PC_Current1stPasswordText", "first");
            // Differs from "new" only in the case of a letter, which is enough to refuse the
            // confirmation.
            dialog.TypeText("PC_AgainNew1stPasswordText", "New");
            okSeen.push_back(dialog.IsEnabled("PC_OKButton"));
            // Puts the matching confirmation back, as OK must be enabled for the button that ends
            // the dialog.
            dialog.TypeText("PC_AgainNew1stPasswordText", "new");
        },
        "PC_OKButton");
    // Untouched, complete, without the current password, and with a confirmation that differs.
    EXPECT_EQ(okSeen, (std::vector<bool>{false, true, false, false}));
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_TRUE(world.App().Flags.ChangePassword);
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strCurrent1stPassword.Text(), "first");
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "new");
    EXPECT_EQ(world.App().TextInputMode, 0);
    EXPECT_TRUE(OkEnabled());  // a change of the passwords is something to commit
    // OK only stores the choice in the program; the drive has been asked nothing so far.
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

// One row of the rule table. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct ChangeRuleCase {
    const char* name;
    ChangeTyping typing;
    bool okEnabled;
};

class PasswordChangeRuleTest : public PasswordChangeTest, public testing::WithParamInterface<ChangeRuleCase> {};

TEST_P(PasswordChangeRuleTest, ATwoPasswordDriveNeedsBothPasswordsAndTheTrials) {
    const auto& c = GetParam();
    StartSetUp(true);
    bool okEnabled = false;
    // Ends with Cancel, as OK could not end the dialog in the rows that expect it disabled.
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            EXPECT_EQ(dialog.SelectedRadioTag("PC_1stOnlyOr1stAnd2ndRadioButton"), 1);
            Type(dialog, c.typing);
            okEnabled = dialog.IsEnabled("PC_OKButton");
        },
        "PasswordChangeCancelButton");
    EXPECT_EQ(okEnabled, c.okEnabled);
    // Holds for the complete rows too: typing alone, without OK, marks no change.
    EXPECT_FALSE(world.App().Flags.ChangePassword);
}

// Each row that is refused departs from "Complete" in one field. The trials pass at 99 and fail at
// 100, and a current password of 33 characters is too long. A new password equal to the current
// one is allowed.
INSTANTIATE_TEST_SUITE_P(
    Rules,
    PasswordChangeRuleTest,
    testing::Values(ChangeRuleCase{"Complete", {"first", "n1", "n1", "second", "n2", "n2", "3"}, true},
                    ChangeRuleCase{"NewEqualsCurrent", {"first", "first", "first", "second", "n2", "n2", "99"}, true},
                    ChangeRuleCase{"NoCurrentSecond", {"first", "n1", "n1", "", "n2", "n2", "3"}, false},
                    ChangeRuleCase{"NoCurrentFirst", {"", "n1", "n1", "second", "n2", "n2", "3"}, false},
                    ChangeRuleCase{"UnconfirmedSecond", {"first", "n1", "n1", "second", "n2", "n3", "3"}, false},
                    ChangeRuleCase{"NoTrials", {"first", "n1", "n1", "second", "n2", "n2", ""}, false},
                    ChangeRuleCase{"TooManyTrials", {"first", "n1", "n1", "second", "n2", "n2", "100"}, false},
                    ChangeRuleCase{"CurrentOf33", {"first", "n1", "n1", std::string(33, 'c'), "n2", "n2", "3"}, false}),
    [](const testing::TestParamInfo<ChangeRuleCase>& test) { return std::string(test.param.name); });

TEST_F(PasswordChangeTest, OkOnATwoPasswordDriveStoresTheCurrentAndNewPasswords) {
    StartSetUp(true);
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            // Seven trials, not the three the drive was set up with, so the number checked below
            // can only come from the dialog.
            Type(dialog, {"first", "n1", "n1", "second", "n2", "n2", "7"});
        },
        "PC_OKButton");
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_TRUE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strCurrent2ndPassword.Text(), "second");
    EXPECT_EQ(chosen.strNew2ndPassword.Text(), "n2");
    EXPECT_EQ(chosen.NumberOfTrials, 7);
    std::vector<std::string> shown;
    // Opens the dialog a second time and types nothing, to see what it fills in from the accepted
    // values, the current passwords and confirmations included.
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            for (const char* field : {"PC_Current1stPasswordText",
                                      "PC_New1stPasswordText",
                                      "PC_AgainNew1stPasswordText",
                                      "PC_Current2ndPasswordText",
                                      "PC_New2ndPasswordText",
                                      "PC_AgainNew2ndPasswordText",
                                      "PC_2ndPasswordNumberOfTrials"}) {
                shown.push_back(dialog.Text(field));
            }
        },
        "PasswordChangeCancelButton");
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "n1", "n1", "second", "n2", "n2", "7"}));
}

}  // namespace
