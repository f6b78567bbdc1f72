// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/AppFixture.h"

namespace {

using testing_support::AppWorld;

// Checks how the program's messages become alerts of the toolkit: which buttons they carry, of
// what kind they are and which answer counts as going ahead. An answer is queued in the toolkit
// before a message is shown, and the alert is then read back from the toolkit's list. Each test
// builds an AppWorld of its own, so the alerts of one test don't show up in the other.
TEST(Messages, EachAlertKindHasItsButtonsAndAnswer) {
    AppWorld world;
    auto& app = world.App();
    const struct {
        const char* kind;
        int answer;
        bool proceeds;
    } cases[] = {{"offer", platform::kAlertDefault, true},
                 {"offer", platform::kAlertAlternate, false},
                 {"question", platform::kAlertDefault, false},
                 {"question", platform::kAlertAlternate, true}};
    for (const auto& c : cases) {
        world.Toolkit().AnswerNextAlert(c.answer);
        const bool proceeded = std::string(c.kind) == "offer" ? app.ShowOffer("m") : app.AskDestructiveQuestion("m");
        EXPECT_EQ(proceeded, c.proceeds) << c.kind << " " << c.answer;
        // The list grows with each alert, so the last entry belongs to the call just made.
        const auto& shown = world.Toolkit().Alerts().back().spec;
        EXPECT_EQ(shown.title, world.Text("IDS_APP_TITLE"));
        // A destructive question puts Cancel on the default button.
        const bool question = std::string(c.kind) == "question";
        EXPECT_EQ(shown.defaultButton, world.Text(question ? "IDS_CANCEL_BUTTON" : "OK"));
        EXPECT_EQ(shown.alternateButton, world.Text(question ? "OK" : "IDS_CANCEL_BUTTON"));
        EXPECT_EQ(shown.kind, platform::AlertKind::kQuestion);
    }
    app.ShowNotice("n");
    // No alternate button: a notice can only be acknowledged.
    EXPECT_EQ(world.Toolkit().Alerts().back().spec.alternateButton, std::nullopt);
    EXPECT_EQ(world.Toolkit().Alerts().back().spec.kind, platform::AlertKind::kInformation);
}

// A failure shows as critical, whether the program names it or a request's status tells it.
TEST(Messages, FailuresAreCritical) {
    AppWorld world;
    world.App().ShowFailure("f");
    world.App().ErrorMessageBox(platform::kStatusTimeout);
    world.App().ErrorMessageBox(platform::kStatusNoDevice);
    const auto& alerts = world.Toolkit().Alerts();
    // Stops the test here on a wrong count, as alerts[1] is read below.
    ASSERT_EQ(alerts.size(), 3u);
    for (const auto& alert : alerts) {
        EXPECT_EQ(alert.spec.kind, platform::AlertKind::kCritical) << alert.spec.message;
        EXPECT_EQ(alert.spec.alternateButton, std::nullopt);
    }
    // Index 1 is the timeout, since ShowFailure was called first.
    EXPECT_EQ(alerts[1].spec.message, world.Text("IDS_ERR_DRIVE_TIMEOUT"));
}

}  // namespace
