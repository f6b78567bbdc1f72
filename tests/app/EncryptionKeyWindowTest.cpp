// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MainSettingsFixture.h"

namespace {

using testing::IsEmpty;
using testing_support::AppWorld;

class EncryptionKeyTest : public testing_support::MainSettingsFixture {
protected:
    // A blank drive with a secure area planned and a typed key chosen; its request log starts empty.
    sim::SimDrive& StartWithTypedKey() {
        auto& drive = Start(BlankDrive(300));
        PlanAreas({"300", "", ""}, 1);
        Window().PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
        drive.ClearRequestLog();
        return drive;
    }
    // Opens the key dialog, types `key` (unless it is null) and presses `button`; gives what the dialog
    // showed when it opened and whether OK was enabled after the typing.
    std::pair<std::string, bool> RunDialog(const char* key, const char* button) {
        std::pair<std::string, bool> seen;
        world.Toolkit().OnModalRun("EncryptionKeyWindow", [&](platform::HeadlessWindow& dialog) {
            EXPECT_EQ(world.App().TextInputMode, 6);
            seen.first = dialog.Text("EncryptionKeyText");
            if (key != nullptr) {
                dialog.TypeText("EncryptionKeyText", key);
            }
            seen.second = dialog.IsEnabled("EncryptionKeyOKButton");
            reason_ = dialog.Text("EncryptionKeyReasonText");
            dialog.Click(button);
        });
        Window().Click("EncryptionKeyButton");
        return seen;
    }
    // What the dialog said, after the typing, of why OK was disabled.
    std::string reason_;
};

// While OK is disabled the dialog says why (an empty key needs no reason), as the area dialog does for a plan
// over the capacity.
TEST_F(EncryptionKeyTest, OkTakesAnEvenNumberOfTwoTo128HexadecimalDigitsAndSaysWhyNot) {
    StartWithTypedKey();
    const struct {
        std::string key;
        bool okEnabled;
        const char* reason;  // text id, or null for none
    } cases[] = {
        {std::string(128, 'a'), true, nullptr},
        {std::string(130, 'a'), false, "IDS_KEY_TOO_LONG"},
        {std::string(129, 'a'), false, "IDS_KEY_TOO_LONG"},
        {std::string(127, 'a'), false, "IDS_KEY_ODD_LENGTH"},
        {"a", false, "IDS_KEY_ODD_LENGTH"},
        {"", false, nullptr},
        {"0f", true, nullptr},
        {"00112233445566778899aabbccddeeff", true, nullptr},
        {"00112233445566778899AABBCCDDEEFF", true, nullptr},
        {"0000", false, "IDS_KEY_ALL_ZEROS"},
        {"000", false, "IDS_KEY_ODD_LENGTH"},
        {"0x1122", false, "IDS_KEY_NOT_HEXADECIMAL"},
        {"11 22", false, "IDS_KEY_NOT_HEXADECIMAL"},
        {"11g2", false, "IDS_KEY_NOT_HEXADECIMAL"},
        {std::string(130, 'g'), false, "IDS_KEY_NOT_HEXADECIMAL"},
        {"\xEF\xBC\x91\xEF\xBC\x92", false, "IDS_KEY_NOT_HEXADECIMAL"},  // full-width digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDialog(c.key.c_str(), "EncryptionKeyCancelButton").second, c.okEnabled) << c.key;
        EXPECT_EQ(reason_, c.reason != nullptr ? world.Text(c.reason) : "") << c.key;
    }
    EXPECT_TRUE(world.App().StrEncryptionKey.Empty());
}

TEST_F(EncryptionKeyTest, OkKeepsTheKeyAndCancelKeepsTheEarlierOne) {
    auto& drive = StartWithTypedKey();
    EXPECT_EQ(RunDialog("A1B2", "EncryptionKeyOKButton").first, "");
    EXPECT_EQ(world.App().StrEncryptionKey.Text(), "A1B2");
    EXPECT_EQ(world.App().TextInputMode, 0);
    EXPECT_EQ(world.Toolkit().FindWindow("EncryptionKeyWindow")->Text("EncryptionKeyText"), "");
    EXPECT_EQ(RunDialog("C3D4", "EncryptionKeyCancelButton").first, "A1B2");
    EXPECT_EQ(world.App().StrEncryptionKey.Text(), "A1B2");
    const auto reopened = RunDialog(nullptr, "EncryptionKeyCancelButton");
    EXPECT_EQ(reopened.first, "A1B2");
    EXPECT_TRUE(reopened.second);
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
}

// The radio group only enables the key button; the key itself stays, and the commit ignores it for a key
// the drive makes.
TEST_F(EncryptionKeyTest, TheKeyModeEnablesTheKeyButtonWithoutTouchingTheKey) {
    Start(BlankDrive(300));
    PlanAreas({"300", "", ""}, 1);
    auto& window = Window();
    EXPECT_FALSE(window.IsEnabled("EncryptionKeyButton"));
    window.PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
    EXPECT_TRUE(window.IsEnabled("EncryptionKeyButton"));
    EXPECT_EQ(world.Toolkit().FindWindow("EncryptionKeyWindow"), nullptr);  // not opened by the choice
    RunDialog("beef", "EncryptionKeyOKButton");
    window.PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 0);
    EXPECT_FALSE(window.IsEnabled("EncryptionKeyButton"));
    EXPECT_EQ(world.App().StrEncryptionKey.Text(), "beef");
}

}  // namespace
