#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/AppFixture.h"

namespace {

using testing_support::AppWorld;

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
        const auto& shown = world.Toolkit().Alerts().back().spec;
        EXPECT_EQ(shown.title, world.Text("IDS_APP_TITLE"));
        // A destructive question puts Cancel on the default button.
        const bool question = std::string(c.kind) == "question";
        EXPECT_EQ(shown.defaultButton, world.Text(question ? "IDS_CANCEL_BUTTON" : "OK"));
        EXPECT_EQ(shown.alternateButton, world.Text(question ? "OK" : "IDS_CANCEL_BUTTON"));
    }
    app.ShowNotice("n");
    EXPECT_EQ(world.Toolkit().Alerts().back().spec.alternateButton, std::nullopt);
}

}  // namespace
