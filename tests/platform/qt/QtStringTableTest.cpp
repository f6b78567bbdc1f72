// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "platform/headless/TsStringTable.h"
#include "platform/qt/QtStringTable.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Compares the string table that the Qt application uses with the English translation source,
// which TsStringTable reads from the source tree. The ids are gathered from the file's raw text,
// apart from both tables, so that a message missing from either one is noticed. Other tests pin
// down plural forms, the answer for an unknown key, and the placeholders in format texts. A key
// without a text comes back unchanged, and several checks here build on that.
const std::string kEnglishSource = std::string(build::kSourceDirectory) + "/translations/tovak_en.ts";

// Collects the id attribute of each message element in file order and keeps duplicates. A file
// that cannot be opened gives an empty list.
std::vector<std::string> IdsOfSourceFile() {
    std::ifstream file(kEnglishSource);
    std::ostringstream content;
    content << file.rdbuf();
    const std::string xml = content.str();
    // The delimiter "re" is needed because the pattern itself contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. The group stops at the next quote,
    // so attributes after the id do not matter.
    static const std::regex id(R"re(<message id="([^"]+)")re");
    std::vector<std::string> ids;
    // The iterator points into xml and id, so both must outlive the loop; that is why the content
    // is copied into a named string first.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), id); it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1]);
    }
    return ids;
}

class QtStringTableTest : public ::testing::Test {
protected:
    // The fixture's members, texts_ included, are built before SetUp runs, so it is the lookups in
    // the tests that come after this call.
    void SetUp() override { qt_testing::TestApplication(); }
    platform::QtStringTable texts_;
};

// The embedded, compiled texts say exactly what the English source says, for every id.
TEST_F(QtStringTableTest, EmbeddedTextsMatchTheEnglishSource) {
    const platform::TsStringTable source(kEnglishSource);
    const auto ids = IdsOfSourceFile();
    // Stops here if the pattern missed an id or the file repeats one; otherwise the loop could
    // pass while leaving messages unchecked.
    ASSERT_EQ(ids.size(), source.Size());
    for (const auto& id : ids) {
        EXPECT_EQ(texts_.Text(id), source.Text(id)) << id;
    }
    // A literal check as well: two tables that both answered with the bare key would agree with
    // each other above.
    EXPECT_EQ(texts_.Text("IDS_APP_TITLE"), "TOVAK Drive Utility");
}

// Counts take the plural form of their number, the same in the application and in the tests.
TEST_F(QtStringTableTest, CountsTakeTheirPluralForm) {
    const platform::TsStringTable source(kEnglishSource);
    // The numbers sit at the edges of the English rule: 0 is plural, and so is 21, which a rule
    // that looks at the last digit would turn into "21 day". Minutes read the same in both forms.
    const struct {
        const char* key;
        int count;
        const char* text;
    } cases[] = {
        {"IDS_COUNT_DAYS", 1, "1 day"},
        {"IDS_COUNT_DAYS", 0, "0 days"},
        {"IDS_COUNT_DAYS", 21, "21 days"},
        {"IDS_COUNT_HOURS", 1, "1 hour"},
        {"IDS_COUNT_HOURS", 23, "23 hours"},
        {"IDS_COUNT_MIN", 1, "1 min"},
        {"IDS_COUNT_MIN", 59, "59 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts_.CountText(c.key, c.count), c.text) << c.key << " " << c.count;
        EXPECT_EQ(source.CountText(c.key, c.count), c.text) << c.key << " " << c.count;
    }
    // An unknown key comes back bare, without the count attached.
    EXPECT_EQ(texts_.CountText("IDS_NO_SUCH_MESSAGE", 2), "IDS_NO_SUCH_MESSAGE");
    EXPECT_EQ(source.CountText("IDS_NO_SUCH_MESSAGE", 2), "IDS_NO_SUCH_MESSAGE");
}

TEST_F(QtStringTableTest, KeyWithoutTextComesBackAsTheKey) {
    EXPECT_EQ(texts_.Text("IDS_NO_SUCH_MESSAGE"), "IDS_NO_SUCH_MESSAGE");
}

// Every key that the program looks up has an English text of its own.
TEST_F(QtStringTableTest, EveryMessageKeyHasAnEnglishText) {
    const char* keys[] = {"IDS_APP_TITLE",
                          "IDS_CANCEL_BUTTON",
                          "IDS_ENTER_1ST_PASSWORD",
                          "IDS_ENTER_2ND_PASSWORD",
                          "IDS_FULLLOCK_TIME_STATUS_INVALID",
                          "IDS_SET_CURRENT_YIME",
                          "IDS_ERR_TOVAK_DRIVE_LOST",
                          "IDS_ERR_AUTHENTICATE_FAILED",
                          "IDS_ERR_NOT_FOUND_TOVAK",
                          "IDS_COMMAND_FAIL",
                          "IDS_COMMAND_FAIL_WITH_SENSE_INFO",
                          "IDS_ERR_UNMOUNT",
                          "IDS_TIME_SYNC_COMPLETE",
                          "IDS_ERR_TIME_STATUS_INVALID",
                          "IDS_DAYS",
                          "IDS_MIN",
                          "IDS_EXPIRED",
                          "IDS_NOW_SETTING",
                          "IDS_SETTING_COMPLETE",
                          "IDS_ERR_FORMAT",
                          "IDS_ERR_FILE_COPY",
                          "IDS_ERR_SPINUP",
                          "IDS_TOTAL_CAPACITY",
                          "IDS_FREE_CAPACITY",
                          "IDS_CAPACITY_OVER",
                          "IDS_ALL_SECTORS",
                          "IDS_FREE_AREA",
                          "IDS_NORMAL_AREA",
                          "IDS_SECURE_AREA",
                          "IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP",
                          "IDS_ERR_CURRENT_1ST_PASSWORD_INVALID",
                          "IDS_ERR_CURRENT_2ND_PASSWORD_INVALID",
                          "IDS_CLEAR_ALL_CONFIRM",
                          "IDS_ERASE_ENCRYPTION_KEY_CONFIRM",
                          "IDS_ERR_TOVAK_NOT_UNLOCKING",
                          "IDS_DEVICE_ITEM",
                          "IDS_ERR_USB_PERMISSION",
                          "IDS_SELECT_TITLE",
                          "IDS_SELECT_PROMPT",
                          "IDS_UPDATE_BUTTON"};
    for (const char* key : keys) {
        const std::string text = texts_.Text(key);
        // An id missing from the table would come back as itself, so a text equal to its key means
        // that no translation was found.
        EXPECT_NE(text, key);
        EXPECT_FALSE(text.empty()) << key;
    }
    // "OK" is its own text, so it would fail the inequality above and is checked apart.
    EXPECT_EQ(texts_.Text("OK"), "OK");
}

// The formats carry the placeholders %1 to %n that the program fills, and no others.
TEST_F(QtStringTableTest, FormatsCarryTheirPlaceholders) {
    // The number is the highest placeholder, and those below it must be there too: 2 asks for %1
    // and %2 and forbids %3 to %9, while 0 forbids them all.
    const std::pair<const char*, int> formats[] = {{"IDS_FULLLOCK_TIME_STATUS_INVALID", 1},
                                                   {"IDS_ERR_FILE_COPY", 2},
                                                   {"IDS_COMMAND_FAIL_WITH_SENSE_INFO", 3},
                                                   {"IDS_TOTAL_CAPACITY", 1},
                                                   {"IDS_FREE_CAPACITY", 1},
                                                   {"IDS_DEVICE_ITEM", 1},
                                                   {"IDS_ERR_NOT_FOUND_TOVAK", 0}};
    for (const auto& [key, count] : formats) {
        const std::string text = texts_.Text(key);
        for (int placeholder = 1; placeholder <= 9; ++placeholder) {
            // This is a plain substring search, so a "%10" would count as "%1"; the check suits
            // single-digit placeholders.
            const bool present = text.find('%' + std::to_string(placeholder)) != std::string::npos;
            EXPECT_EQ(present, placeholder <= count) << key << " %" << placeholder;
        }
    }
    EXPECT_EQ(texts_.Text("IDS_DEVICE_ITEM"), "Device %1");
}

}  // namespace
