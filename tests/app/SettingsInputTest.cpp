// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "app/DecimalText.h"
#include "support/MainSettingsFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::BlockOf;

// Checks how text typed into the settings window decides whether OK is enabled. Two table tests
// cover the digit check and the number reader on their own; the rest drive a simulated drive and
// its window through fixtures, then ask OkEnabled. During first setup, OK depends on the area
// plan, the password and the checked periods, while on a drive already set up it also needs a
// change to have been made. Both paths share the app's change flags and the drive's request log. A
// test has to start its drive before using the window.
TEST(NumericCheckTest, AcceptsOnlyTheDigitsOfItsSet) {
    const struct {
        std::string text;
        bool decimal;
        bool hexadecimal;
    } cases[] = {
        {"", true, true},
        {"0123456789", true, true},
        {"ff", false, true},
        {"ABCDEFabcdef", false, true},
        {"12a", false, true},
        {" 5", false, false},
        {"5 ", false, false},
        {"-5", false, false},
        {"0x12", false, false},
        {"g", false, false},
        {"\xEF\xBC\x95", false, false},  // a full-width 5
        {"\xD9\xA5", false, false},      // an Arabic-Indic 5
    };
    // Both sets are tried on each text, and the whole text must match: "12a" fails as decimal
    // although its first two characters are digits. Empty text passes both, so this check alone
    // cannot turn away a blank period.
    for (const auto& c : cases) {
        EXPECT_EQ(AppDelegate::NumericCheck(c.text, false), c.decimal) << c.text;
        EXPECT_EQ(AppDelegate::NumericCheck(c.text, true), c.hexadecimal) << c.text;
    }
}

// Text that does not begin with a digit reads as 0, and a larger number is held at the ceiling
// instead of wrapping. With the 64-bit maximum as ceiling, 18446744073709551616 is one too many;
// plain unsigned arithmetic would wrap it to 0, but the expected value is still the maximum.
TEST(LeadingDigitsValueTest, ReadsTheLeadingDigitsAndStopsAtTheCeiling) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string text;
        std::uint64_t ceiling;
        std::uint64_t value;
    } cases[] = {
        {"", 999, 0},
        {"a12", 999, 0},
        {"12a3", 999, 12},
        {"0005", 999, 5},
        {"999", 999, 999},
        {"1000", 999, 999},
        {"7", 5, 5},
        {"18446744073709551615", kMax, kMax},
        {"18446744073709551616", kMax, kMax},
        {"99999999999999999999999", kMax, kMax},
        {"2147483648", 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingDigitsValue(c.text, c.ceiling), c.value) << c.text << " / " << c.ceiling;
    }
}

class FirstSetupOkTest : public testing_support::MainSettingsFixture {
protected:
    // A blank drive planned with a secure area and one password accepted: only the periods decide.
    void StartReadyForPeriods() {
        Start(BlankDrive(300));
        PlanAreas({"100", "200", ""}, 2);
        ChooseOnePassword("secret");
    }
};

// The log is cleared after the start, so the single status read expected at the end covers both OK
// queries and the area planning between them. A second read anywhere in that span would fail the
// test.
TEST_F(FirstSetupOkTest, OkWaitsForTheAreaPlanWithoutASecureArea) {
    auto& drive = Start(BlankDrive(300));
    drive.ClearRequestLog();
    EXPECT_FALSE(OkEnabled());
    PlanAreas({}, 0);
    EXPECT_TRUE(OkEnabled());
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(testing_support::kStatusRead));
}

TEST_F(FirstSetupOkTest, ASecureAreaWaitsForThePasswordDialog) {
    Start(BlankDrive(300));
    PlanAreas({"100", "200", ""}, 1);
    EXPECT_FALSE(OkEnabled());
    ChooseOnePassword("secret");
    EXPECT_TRUE(world.App().Flags.ChangePassword);
    EXPECT_TRUE(OkEnabled());
}

// The unit and the text of a period are used only when its own flag is true; otherwise they are
// placeholders and the box stays unchecked.
struct PeriodRuleCase {
    bool autoClear;
    int unitTag;  // 0 days, 1 minutes
    std::string autoClearText;
    bool autoLogOff;
    std::string autoLogOffText;
    bool okEnabled;
};

// Deriving from the first-setup fixture gives each case StartReadyForPeriods, so a disabled OK can
// only come from the periods.
class PeriodRuleTest : public FirstSetupOkTest, public testing::WithParamInterface<PeriodRuleCase> {};

TEST_P(PeriodRuleTest, CheckedPeriodsMustBeWithinTheirLimits) {
    const auto& c = GetParam();
    StartReadyForPeriods();
    auto& window = Window();
    // The order matters: the box must be checked before its unit and text can be used, and a
    // change of unit empties the text. If "999" were typed before picking minutes, it would be
    // lost and OK would stay disabled.
    if (c.autoClear) {
        window.Click("AutoClearEnabledCheckBox");
        window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", c.unitTag);
        window.TypeText("AutoClearText", c.autoClearText);
    }
    if (c.autoLogOff) {
        window.Click("AutoLogOffEnabledCheckBox");
        window.TypeText("AutoLogOffText", c.autoLogOffText);
    }
    EXPECT_EQ(OkEnabled(), c.okEnabled) << c.autoClearText << " / " << c.autoLogOffText;
}

// The accepted ranges are 1 to 9999 days, 1 to 999 minutes for auto-clear and up to 999 for
// auto-log-off, with leading zeros allowed. 2147483648 is one above the signed 32-bit maximum, and
// the twenty nines exceed 64 bits, so a value that wrapped on conversion could slip into range
// unnoticed.
INSTANTIATE_TEST_SUITE_P(Limits,
                         PeriodRuleTest,
                         testing::Values(PeriodRuleCase{false, 0, "", false, "", true},
                                         PeriodRuleCase{true, 0, "9999", false, "", true},
                                         PeriodRuleCase{true, 0, "10000", false, "", false},
                                         PeriodRuleCase{true, 1, "999", false, "", true},
                                         PeriodRuleCase{true, 1, "1000", false, "", false},
                                         PeriodRuleCase{true, 0, "0", false, "", false},
                                         PeriodRuleCase{true, 0, "12a", false, "", false},
                                         PeriodRuleCase{true, 0, " 5", false, "", false},
                                         PeriodRuleCase{true, 0, "", false, "", false},
                                         PeriodRuleCase{true, 0, "\xEF\xBC\x95", false, "", false},
                                         PeriodRuleCase{true, 0, "2147483648", false, "", false},
                                         PeriodRuleCase{true, 0, "99999999999999999999", false, "", false},
                                         PeriodRuleCase{false, 0, "", true, "0005", true},
                                         PeriodRuleCase{false, 0, "", true, "999", true},
                                         PeriodRuleCase{false, 0, "", true, "1000", false},
                                         PeriodRuleCase{false, 0, "", true, "", false},
                                         PeriodRuleCase{true, 1, "30", true, "15", true}));

TEST_F(FirstSetupOkTest, CheckingAutoClearEmptiesItsPeriodAndSelectsDays) {
    StartReadyForPeriods();
    auto& window = Window();
    window.Click("AutoClearEnabledCheckBox");
    EXPECT_TRUE(window.IsEnabled("AutoClearText"));
    EXPECT_TRUE(window.IsEnabled("AutoClearDaysOrMinutesRadioButton"));
    window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", 1);
    window.TypeText("AutoClearText", "20");
    EXPECT_TRUE(OkEnabled());
    window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", 0);  // a change of unit empties the period
    EXPECT_EQ(window.Text("AutoClearText"), "");
    EXPECT_FALSE(OkEnabled());
    window.TypeText("AutoClearText", "20");
    window.Click("AutoClearEnabledCheckBox");  // unchecking empties and disables it
    EXPECT_EQ(window.Text("AutoClearText"), "");
    EXPECT_FALSE(window.IsEnabled("AutoClearText"));
    EXPECT_FALSE(window.IsEnabled("AutoClearDaysOrMinutesRadioButton"));
    // An unchecked period is left out of the decision, so its empty text no longer blocks OK.
    EXPECT_TRUE(OkEnabled());
    window.PickRadioTag("AutoClearDaysOrMinutesRadioButton", 1);  // disabled: no effect
    window.Click("AutoClearEnabledCheckBox");
    EXPECT_EQ(window.SelectedRadioTag("AutoClearDaysOrMinutesRadioButton"), 0);
    EXPECT_FALSE(OkEnabled());
}

// Unlike auto-clear, checking auto-log-off keeps what its field holds.
TEST_F(FirstSetupOkTest, AutoLogOffKeepsItsTextWhenCheckedAndEmptiesItWhenUnchecked) {
    StartReadyForPeriods();
    auto& window = Window();
    window.Click("AutoLogOffEnabledCheckBox");
    window.TypeText("AutoLogOffText", "15");
    window.Click("AutoLogOffEnabledCheckBox");
    EXPECT_EQ(window.Text("AutoLogOffText"), "");
    EXPECT_FALSE(window.IsEnabled("AutoLogOffText"));
    // Checking again finds a field that unchecking has already emptied, so this step cannot show
    // whether checking itself clears the text. The SetText step below settles that by filling the
    // field while the box is unchecked.
    window.Click("AutoLogOffEnabledCheckBox");
    EXPECT_EQ(window.Text("AutoLogOffText"), "");
    EXPECT_TRUE(window.IsEnabled("AutoLogOffText"));
    EXPECT_FALSE(OkEnabled());
    window.Click("AutoLogOffEnabledCheckBox");
    window.SetText("AutoLogOffText", "15");  // text the box did not empty
    window.Click("AutoLogOffEnabledCheckBox");
    EXPECT_EQ(window.Text("AutoLogOffText"), "15");
    EXPECT_TRUE(OkEnabled());
}

class ChangeOkTest : public testing_support::MainSettingsFixture {
protected:
    // A set-up drive with a 30-day erase period and the given idle-lock period, opened from the Setup button.
    sim::SimDrive& StartSetUp(std::uint16_t idleSeconds) {
        auto state = sim::MakeUnlockedDrive("TVK0200", {BlockOf("first"), std::nullopt, 0}, AppWorld::kStart);
        // The period is held in seconds: 30 * 86400 = 2592000, or 30 days.
        state.time.erasePeriod = 30 * 86400;
        state.time.idleLockPeriod = idleSeconds;
        // The state is moved from here, so both periods must be set before this call.
        auto& drive = StartFromSetupButton(std::move(state));
        drive.ClearRequestLog();
        return drive;
    }
};

TEST_F(ChangeOkTest, NothingTouchedKeepsOkDisabled) {
    StartSetUp(600);
    EXPECT_FALSE(OkEnabled());
}

// The flag records that the box was touched, not that its value differs: two clicks bring it back
// to unchecked, yet OK stays enabled.
TEST_F(ChangeOkTest, TogglingTheRemainingTimeBoxTwiceStillCountsAsAChange) {
    auto& drive = StartSetUp(600);
    Window().Click("ShowRemainingTimeCheckBox");
    Window().Click("ShowRemainingTimeCheckBox");
    EXPECT_FALSE(Window().IsChecked("ShowRemainingTimeCheckBox"));
    EXPECT_TRUE(world.App().Flags.ChangeRemainingTimeSetting);
    EXPECT_TRUE(OkEnabled());
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

TEST_F(ChangeOkTest, AnInvalidAutoClearTextDisablesOk) {
    StartSetUp(600);
    // No click on the box comes first, because the drive's 30-day period already has it checked; a
    // click would uncheck it.
    Window().TypeText("AutoClearText", "0");
    EXPECT_FALSE(OkEnabled());
    Window().TypeText("AutoClearText", "7");
    EXPECT_TRUE(OkEnabled());
}

// 30 s of idle lock shows as 0 minutes: not looked at until a period field is typed in.
TEST_F(ChangeOkTest, TypingInAutoClearMakesTheAutoLogOffValueCountToo) {
    StartSetUp(30);
    // An assertion that stops the test, since the later steps prove nothing unless the field
    // starts at an out-of-range 0.
    ASSERT_EQ(Window().Text("AutoLogOffText"), "0");
    Window().Click("ShowRemainingTimeCheckBox");
    EXPECT_TRUE(OkEnabled());
    // Typing in one period field marks both as changed. The 5 is valid, but the untouched 0 in the
    // other field now counts and disables OK until it becomes 1.
    Window().TypeText("AutoClearText", "5");
    EXPECT_TRUE(world.App().Flags.AutoLogOffSettingsChanged);
    EXPECT_FALSE(OkEnabled());
    Window().TypeText("AutoLogOffText", "1");
    EXPECT_TRUE(OkEnabled());
}

// The idle-lock period of 600 s is 10 minutes and within range, so it cannot be what decides OK
// here.
TEST_F(ChangeOkTest, UncheckingAPeriodIsAChangeThatNeedsNoNumber) {
    StartSetUp(600);
    Window().Click("AutoClearEnabledCheckBox");
    EXPECT_FALSE(Window().IsChecked("AutoClearEnabledCheckBox"));
    EXPECT_TRUE(OkEnabled());
}

// No window is started, and the call must return without marking a change for either mode value.
// The flag is read once, after both calls.
TEST(TextInputRoutingTest, AFieldChangeWithoutTheMainWindowIsIgnored) {
    AppWorld world;
    world.App().TextInputMode = 0;
    world.App().ControlTextDidChange("AnyField");
    world.App().TextInputMode = 7;
    world.App().ControlTextDidChange("AnyField");
    EXPECT_FALSE(world.App().Flags.AutoClearSettingsChanged);
}

}  // namespace
