// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MainSettingsFixture.h"

namespace {

using testing::IsEmpty;
using testing_support::AppWorld;

// What the owner types into the password settings dialog.
struct SettingsTyping {
    // Tag of the radio button to pick: 0 for one password, 1 for two.
    int tag = 0;
    // Filled by position after the tag. The trials stay text so that entries such as "5a" or an
    // empty one can be tried.
    std::string first, firstAgain, second, secondAgain, trials;
};

// Opens the password settings dialog on a blank drive, which has no current password to ask for.
// The tests compare what is typed with what the program holds after OK or Cancel.
class PasswordSettingsTest : public testing_support::MainSettingsFixture {
protected:
    // A blank drive with a secure area planned; its request log starts empty.
    sim::SimDrive& StartPlanned() {
        auto& drive = Start(BlankDrive(300));
        PlanAreas({"100", "200", ""}, 2);
        // Comes after the planning, so that requests made while starting and planning don't count
        // against the dialog.
        drive.ClearRequestLog();
        return drive;
    }
    // The window must exist by now, since the result of FindWindow is dereferenced unchecked.
    platform::HeadlessWindow& Dialog() { return *world.Toolkit().FindWindow("PasswordSettingsWindow"); }
    // Picks the mode before typing, because the fields of the second password are disabled while
    // one password is chosen.
    static void Type(platform::HeadlessWindow& dialog, const SettingsTyping& typing) {
        dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", typing.tag);
        dialog.TypeText("PS_1stPasswordText", typing.first);
        dialog.TypeText("PS_Again1stPasswordText", typing.firstAgain);
        dialog.TypeText("PS_2ndPasswordText", typing.second);
        dialog.TypeText("PS_Again2ndPasswordText", typing.secondAgain);
        dialog.TypeText("PS_2ndPasswordNumberOfTrials", typing.trials);
    }
    void RunDialog(std::function<void(platform::HeadlessWindow&)> act, const char* button) {
        RunPasswordDialog("PasswordSettingsWindow", std::move(act), button);
    }
};

// One row of the rule table: what is typed and whether OK must then be enabled. The name ends up
// in the test's name, so no two rows may share one.
struct SettingsRuleCase {
    const char* name;
    SettingsTyping typing;
    bool okEnabled;
};

class PasswordSettingsRuleTest : public PasswordSettingsTest, public testing::WithParamInterface<SettingsRuleCase> {};

TEST_P(PasswordSettingsRuleTest, OkFollowsTheRulesOfTheChosenMode) {
    const auto& c = GetParam();
    StartPlanned();
    bool okEnabled = false;
    // The state of OK is noted while the dialog is open, and Cancel then ends it whether or not
    // the row was acceptable.
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            Type(dialog, c.typing);
            okEnabled = dialog.IsEnabled("PS_OKButton");
        },
        "PasswordSettingsCancelButton");
    EXPECT_EQ(okEnabled, c.okEnabled);
}

// The longest password accepted and one that is a character too long.
const std::string k32(32, 'x');
const std::string k33(33, 'x');

// With tag 0 the second password and the trials don't count: "OneConfirmed" passes in spite of an
// unmatched "zz" and 500 trials. With tag 1 both passwords must be confirmed and the trials must
// lie from 1 to 99, written in plain digits with nothing around them. Letters outside ASCII are
// not refused as such: the accented one passes, while the two characters of
// "OneOutsideTheEncoding" don't.
INSTANTIATE_TEST_SUITE_P(
    Rules,
    PasswordSettingsRuleTest,
    testing::Values(SettingsRuleCase{"OneConfirmed", {0, "abc", "abc", "", "zz", "500"}, true},
                    SettingsRuleCase{"OneDiffersInALetter", {0, "abc", "abd", "", "", ""}, false},
                    SettingsRuleCase{"OneDiffersInCase", {0, "abc", "ABC", "", "", ""}, false},
                    SettingsRuleCase{"OneOf32", {0, k32, k32, "", "", ""}, true},
                    SettingsRuleCase{"OneOf33", {0, k33, k33, "", "", ""}, false},
                    SettingsRuleCase{"OneEmpty", {0, "", "", "", "", ""}, false},
                    SettingsRuleCase{"OneWithAnAccent", {0, "caf\xC3\xA9", "caf\xC3\xA9", "", "", ""}, true},
                    SettingsRuleCase{"OneOutsideTheEncoding",
                                     {0, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "", "", ""},
                                     false},
                    SettingsRuleCase{"TwoWithOneTrial", {1, "abc", "abc", "def", "def", "1"}, true},
                    SettingsRuleCase{"TwoWith99Trials", {1, "abc", "abc", "def", "def", "99"}, true},
                    SettingsRuleCase{"TwoWithNoTrials", {1, "abc", "abc", "def", "def", "0"}, false},
                    SettingsRuleCase{"TwoWith100Trials", {1, "abc", "abc", "def", "def", "100"}, false},
                    SettingsRuleCase{"TwoWithEmptyTrials", {1, "abc", "abc", "def", "def", ""}, false},
                    SettingsRuleCase{"TwoWithALetterAfterTheTrials", {1, "abc", "abc", "def", "def", "5a"}, false},
                    SettingsRuleCase{"TwoWithABlankBeforeTheTrials", {1, "abc", "abc", "def", "def", " 5"}, false},
                    SettingsRuleCase{"TwoWithFullWidthTrials", {1, "abc", "abc", "def", "def", "\xEF\xBC\x95"}, false},
                    SettingsRuleCase{"TwoWithAnUnconfirmedSecond", {1, "abc", "abc", "def", "deF", "5"}, false},
                    SettingsRuleCase{"TwoWithoutASecond", {1, "abc", "abc", "", "", "5"}, false},
                    SettingsRuleCase{"TwoWithAnUnconfirmedFirst", {1, "abc", "ab", "def", "def", "5"}, false}),
    [](const testing::TestParamInfo<SettingsRuleCase>& test) { return std::string(test.param.name); });

TEST_F(PasswordSettingsTest, SwitchingToOnePasswordDisablesTheSecondFieldsAndRerunsTheRules) {
    StartPlanned();
    std::vector<bool> seen;
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            EXPECT_EQ(world.App().TextInputMode, 4);
            EXPECT_FALSE(dialog.IsEnabled("PS_2ndPasswordText"));  // one password at first
            // The second password is "def" but its confirmation "xyz", so OK is refused while two
            // passwords are chosen.
            Type(dialog, {1, "abc", "abc", "def", "xyz", "5"});
            seen.push_back(dialog.IsEnabled("PS_OKButton"));
            // Nothing is retyped. The switch alone must run the rules again, and as "abc" matches
            // "abc", OK becomes enabled.
            dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 0);
            seen.push_back(dialog.IsEnabled("PS_OKButton"));
            for (const char* field :
                 {"PS_2ndPasswordText", "PS_Again2ndPasswordText", "PS_2ndPasswordNumberOfTrials"}) {
                EXPECT_FALSE(dialog.IsEnabled(field)) << field;
            }
        },
        "PasswordSettingsCancelButton");
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(PasswordSettingsTest, OkStoresEveryFieldAndAReopenedDialogCanBeAcceptedAtOnce) {
    auto& drive = StartPlanned();
    // Typed with two passwords, accepted with one.
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            // The second password has no confirmation, so this can be accepted only after the
            // switch to one password below.
            Type(dialog, {1, "abc", "abc", "def", "", "42"});
            dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 0);
        },
        "PS_OKButton");
    auto& app = world.App();
    // A reference, not a copy: it also shows what the second run of the dialog stores.
    const auto& chosen = app.PasswordSettingsParameters;
    EXPECT_TRUE(app.Flags.ChangePassword);
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "abc");
    EXPECT_EQ(chosen.strNew2ndPassword.Text(), "def");  // kept though one password is used
    EXPECT_EQ(chosen.NumberOfTrials, 42);
    // This dialog has no field for a current password, so none is stored.
    EXPECT_TRUE(chosen.strCurrent1stPassword.Empty());
    EXPECT_EQ(app.TextInputMode, 0);
    EXPECT_FALSE(Dialog().IsVisible());
    EXPECT_EQ(Dialog().Text("PS_1stPasswordText"), "");  // the controller keeps the passwords, not the window
    EXPECT_TRUE(OkEnabled());

    std::vector<std::string> shown;
    bool okEnabled = false;
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            for (const char* field : {"PS_1stPasswordText",
                                      "PS_Again1stPasswordText",
                                      "PS_2ndPasswordText",
                                      "PS_Again2ndPasswordText",
                                      "PS_2ndPasswordNumberOfTrials"}) {
                shown.push_back(dialog.Text(field));
            }
            // Read before anything is touched: the values filled in must satisfy the rules by
            // themselves.
            okEnabled = dialog.IsEnabled("PS_OKButton");
            // Two passwords can be accepted without typing, since the second one, its confirmation
            // and the 42 trials were all filled in again.
            dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 1);
        },
        "PS_OKButton");
    // The confirmation of the second password was left empty in the first run, yet it shows "def":
    // it is filled from the stored password, not from what was typed there.
    EXPECT_EQ(shown, (std::vector<std::string>{"abc", "abc", "def", "def", "42"}));
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(chosen.Use1stAnd2ndPassword);
    // Two accepted dialogs and still no request: the passwords are only kept for later.
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

// Cancels twice, first with nothing accepted before and then after an accepted password, as the
// two must leave different things behind.
TEST_F(PasswordSettingsTest, CancelKeepsWhatWasAcceptedBefore) {
    StartPlanned();
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            Type(dialog, {0, "abc", "abc", "", "", ""});
        },
        "PasswordSettingsCancelButton");
    EXPECT_FALSE(world.App().Flags.ChangePassword);
    EXPECT_TRUE(world.App().PasswordSettingsParameters.strNew1stPassword.Empty());
    // With the typing dropped there is no change of passwords to commit.
    EXPECT_FALSE(OkEnabled());
    RunDialog([](platform::HeadlessWindow& dialog) { Type(dialog, {0, "abc", "abc", "", "", ""}); }, "PS_OKButton");
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            // Valid input that differs from the accepted one in mode, passwords and trials, so
            // that a leak of any of them would show below.
            Type(dialog, {1, "new", "new", "two", "two", "3"});
        },
        "PasswordSettingsCancelButton");
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "abc");
    // The accepted run left the trials empty, which is stored as 0; the 3 typed before Cancel is
    // gone.
    EXPECT_EQ(chosen.NumberOfTrials, 0);
    EXPECT_EQ(world.App().TextInputMode, 0);
    // Still enabled on account of the password accepted earlier; the second Cancel doesn't take
    // that back.
    EXPECT_TRUE(OkEnabled());
}

}  // namespace
