// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MainSettingsFixture.h"

namespace {

using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;

// What the owner types into the password settings dialog.
struct SettingsTyping {
    int tag = 0;
    std::string first, firstAgain, second, secondAgain, trials;
};

class PasswordSettingsTest : public testing_support::MainSettingsFixture {
protected:
    // A blank drive with a secure area planned; its request log starts empty.
    sim::SimDrive& StartPlanned() {
        auto& drive = Start(BlankDrive(300));
        PlanAreas({"100", "200", ""}, 2);
        drive.ClearRequestLog();
        return drive;
    }
    platform::HeadlessWindow& Dialog() { return *world.Toolkit().FindWindow("PasswordSettingsWindow"); }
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
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            Type(dialog, c.typing);
            okEnabled = dialog.IsEnabled("PS_OKButton");
        },
        "PasswordSettingsCancelButton");
    EXPECT_EQ(okEnabled, c.okEnabled);
}

const std::string k32(32, 'x');
const std::string k33(33, 'x');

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
            Type(dialog, {1, "abc", "abc", "def", "xyz", "5"});
            seen.push_back(dialog.IsEnabled("PS_OKButton"));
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
            Type(dialog, {1, "abc", "abc", "def", "", "42"});
            dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 0);
        },
        "PS_OKButton");
    auto& app = world.App();
    const auto& chosen = app.PasswordSettingsParameters;
    EXPECT_TRUE(app.Flags.ChangePassword);
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "abc");
    EXPECT_EQ(chosen.strNew2ndPassword.Text(), "def");  // kept though one password is used
    EXPECT_EQ(chosen.NumberOfTrials, 42);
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
            okEnabled = dialog.IsEnabled("PS_OKButton");
            dialog.PickRadioTag("PS_1stOnlyOr1stAnd2ndRadioButton", 1);
        },
        "PS_OKButton");
    EXPECT_EQ(shown, (std::vector<std::string>{"abc", "abc", "def", "def", "42"}));
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(chosen.Use1stAnd2ndPassword);
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

TEST_F(PasswordSettingsTest, CancelKeepsWhatWasAcceptedBefore) {
    StartPlanned();
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            Type(dialog, {0, "abc", "abc", "", "", ""});
        },
        "PasswordSettingsCancelButton");
    EXPECT_FALSE(world.App().Flags.ChangePassword);
    EXPECT_TRUE(world.App().PasswordSettingsParameters.strNew1stPassword.Empty());
    EXPECT_FALSE(OkEnabled());
    RunDialog([](platform::HeadlessWindow& dialog) { Type(dialog, {0, "abc", "abc", "", "", ""}); }, "PS_OKButton");
    RunDialog(
        [](platform::HeadlessWindow& dialog) {
            Type(dialog, {1, "new", "new", "two", "two", "3"});
        },
        "PasswordSettingsCancelButton");
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "abc");
    EXPECT_EQ(chosen.NumberOfTrials, 0);
    EXPECT_EQ(world.App().TextInputMode, 0);
    EXPECT_TRUE(OkEnabled());
}

// What the owner types into the password change dialog.
struct ChangeTyping {
    std::string current1st, new1st, again1st, current2nd, new2nd, again2nd, trials;
};

class PasswordChangeTest : public testing_support::MainSettingsFixture {
protected:
    sim::SimDrive& StartSetUp(bool twoPasswords) {
        const sim::PasswordSetup setup = twoPasswords ? sim::PasswordSetup{BlockOf("first"), BlockOf("second"), 3}
                                                      : sim::PasswordSetup{BlockOf("first"), std::nullopt, 0};
        auto& drive = StartFromSetupButton(sim::MakeUnlockedDrive("TVK0300", setup, AppWorld::kStart));
        drive.ClearRequestLog();
        return drive;
    }
    static void Type(platform::HeadlessWindow& dialog, const ChangeTyping& typing) {
        dialog.TypeText("PC_Current1stPasswordText", typing.current1st);
        dialog.TypeText("PC_New1stPasswordText", typing.new1st);
        dialog.TypeText("PC_AgainNew1stPasswordText", typing.again1st);
        dialog.TypeText("PC_Current2ndPasswordText", typing.current2nd);
        dialog.TypeText("PC_New2ndPasswordText", typing.new2nd);
        dialog.TypeText("PC_AgainNew2ndPasswordText", typing.again2nd);
        dialog.TypeText("PC_2ndPasswordNumberOfTrials", typing.trials);
    }
    void RunDialog(std::function<void(platform::HeadlessWindow&)> act, const char* button) {
        RunPasswordDialog("PasswordChangeWindow", std::move(act), button);
    }
};

TEST_F(PasswordChangeTest, AOnePasswordDriveNeedsOnlyTheCurrentAndTheConfirmedNewFirstPassword) {
    auto& drive = StartSetUp(false);
    std::vector<bool> okSeen;
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            EXPECT_EQ(world.App().TextInputMode, 5);
            EXPECT_EQ(dialog.SelectedRadioTag("PC_1stOnlyOr1stAnd2ndRadioButton"), 0);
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
            dialog.TypeText("PC_AgainNew1stPasswordText", "New");
            okSeen.push_back(dialog.IsEnabled("PC_OKButton"));
            dialog.TypeText("PC_AgainNew1stPasswordText", "new");
        },
        "PC_OKButton");
    EXPECT_EQ(okSeen, (std::vector<bool>{false, true, false, false}));
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_TRUE(world.App().Flags.ChangePassword);
    EXPECT_FALSE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strCurrent1stPassword.Text(), "first");
    EXPECT_EQ(chosen.strNew1stPassword.Text(), "new");
    EXPECT_EQ(world.App().TextInputMode, 0);
    EXPECT_TRUE(OkEnabled());  // a change of the passwords is something to commit
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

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
    RunDialog(
        [&](platform::HeadlessWindow& dialog) {
            EXPECT_EQ(dialog.SelectedRadioTag("PC_1stOnlyOr1stAnd2ndRadioButton"), 1);
            Type(dialog, c.typing);
            okEnabled = dialog.IsEnabled("PC_OKButton");
        },
        "PasswordChangeCancelButton");
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_FALSE(world.App().Flags.ChangePassword);
}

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
            Type(dialog, {"first", "n1", "n1", "second", "n2", "n2", "7"});
        },
        "PC_OKButton");
    const auto& chosen = world.App().PasswordSettingsParameters;
    EXPECT_TRUE(chosen.Use1stAnd2ndPassword);
    EXPECT_EQ(chosen.strCurrent2ndPassword.Text(), "second");
    EXPECT_EQ(chosen.strNew2ndPassword.Text(), "n2");
    EXPECT_EQ(chosen.NumberOfTrials, 7);
    std::vector<std::string> shown;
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
