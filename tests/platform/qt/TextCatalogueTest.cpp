// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "platform/headless/TsStringTable.h"
#include "platform/qt/QtStringTable.h"
#include "platform/qt/TextCatalogue.h"
#include "support/qt/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The paths point into the source tree, which must still be where the build found it when the
// tests run, since they read the sources and .ts files directly.
const fs::path kSource = build::kSourceDirectory;
const fs::path kEnglish = kSource / "translations/tovak_en.ts";
const fs::path kGerman = kSource / "translations/tovak_de.ts";

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up only
// through the checks on what was found in the text.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Collects the first capture group of each match, so a pattern passed here needs one. The set
// drops repeats within a file.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

// Every text id that the program names: text keys in the code of app/ and platform/, and the ids that the
// windows' descriptions carry in place of their texts. The catalogue is left out: it is made from the .ts.
std::map<std::string, std::string> UsedIds() {
    // Takes only a quoted literal that is an id from end to end. An id pieced together at run time
    // is not seen.
    static const std::regex codeKey(R"re("(IDS_[A-Z0-9_]+)")re");
    // Finds ids of any spelling where they are passed as a literal to Text or CountText. The word
    // boundary keeps out longer names: SetText("abc") gives nothing, while Text("abc") gives abc.
    static const std::regex lookUp(R"re(\b(?:Count)?Text\("([^"]+)")re");
    static const std::regex uiText(R"re(<string notr="true">([A-Z][A-Z0-9_]*)</string>)re");
    std::map<std::string, std::string> used;
    for (const char* folder : {"app", "platform", "ui"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const auto extension = entry.path().extension();
            if (entry.path().filename() == "TextCatalogue.cpp" ||
                (extension != ".cpp" && extension != ".h" && extension != ".ui")) {
                continue;
            }
            const std::string text = ReadFile(entry.path());
            std::set<std::string> ids;
            if (extension == ".ui") {
                ids = Matches(text, uiText);
            } else {
                ids = Matches(text, codeKey);
                // An id that both patterns find, as in Text("IDS_CANCEL_BUTTON"), ends up in the
                // set once.
                ids.merge(Matches(text, lookUp));
            }
            for (const auto& id : ids) {
                // emplace keeps the first file seen for an id. The path serves only to tell the
                // reader of a failure where the id is used.
                used.emplace(id, fs::relative(entry.path(), kSource).string());
            }
        }
    }
    return used;
}

// One message as plain strings. An empty translationType means that the element carries no type
// attribute, which the tests take as finished; a text without plural forms has a single entry in
// forms.
struct Message {
    std::string source;
    std::string translationType;
    std::vector<std::string> forms;
};

// The messages of a .ts file by id, as written: its source, its translation's type and its forms.
std::map<std::string, Message> Messages(const fs::path& ts) {
    // [\s\S] is used because a dot does not match line breaks, and the lazy *? ends each match at
    // the nearest closing tag instead of running on to the last one in the file. XML entities stay
    // as they are written.
    static const std::regex message(R"re(<message id="([^"]+)"[^>]*>([\s\S]*?)</message>)re");
    static const std::regex source(R"re(<source>([\s\S]*?)</source>)re");
    static const std::regex translation(R"re(<translation(?: type="([^"]*)")?>([\s\S]*?)</translation>)re");
    static const std::regex form(R"re(<numerusform>([\s\S]*?)</numerusform>)re");
    const std::string xml = ReadFile(ts);
    std::map<std::string, Message> messages;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), message); it != std::sregex_iterator(); ++it) {
        // The body is copied into a named string because the matches in part point into it and
        // must not outlive it.
        const std::string body = (*it)[2];
        Message entry;
        std::smatch part;
        if (std::regex_search(body, part, source)) {
            entry.source = part[1];
        }
        if (std::regex_search(body, part, translation)) {
            entry.translationType = part[1];
            const std::string text = part[2];
            for (auto f = std::sregex_iterator(text.begin(), text.end(), form); f != std::sregex_iterator(); ++f) {
                entry.forms.push_back((*f)[1]);
            }
            // Without numerusform elements the whole translation is the only form. An empty
            // translation element thus gives one empty form, whereas a missing one leaves forms
            // empty; the tests check for both.
            if (entry.forms.empty()) {
                entry.forms.push_back(text);
            }
        }
        // The emplace does the storing as well as the check. On a repeated id the first message
        // stays, the test fails, and reading goes on.
        EXPECT_TRUE(messages.emplace((*it)[1], entry).second) << ts << ": " << (*it)[1] << " twice";
    }
    return messages;
}

// The placeholders that the program fills in a text (%1 to %9, and %n for a count).
std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex placeholder(R"re(%[1-9n])re");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

TEST(Translations, EveryIdThatTheProgramUsesHasAnEnglishText) {
    const auto english = Messages(kEnglish);
    const auto used = UsedIds();
    // Guards against a scan that finds next to nothing, with which the loop below would pass
    // without checking much.
    ASSERT_GT(used.size(), 50U);
    for (const auto& [id, file] : used) {
        const auto it = english.find(id);
        // This has to be an ASSERT, since the next line dereferences the iterator. The test
        // therefore stops at the first missing id.
        ASSERT_NE(it, english.end()) << id << " (" << file << ") has no message in tovak_en.ts";
        EXPECT_FALSE(it->second.source.empty()) << id;
    }
}

TEST(Translations, EveryEnglishMessageHasItsSourceAndAFinishedTranslation) {
    for (const auto& [id, message] : Messages(kEnglish)) {
        EXPECT_FALSE(message.source.empty()) << id;
        EXPECT_EQ(message.translationType, "") << id;
        ASSERT_FALSE(message.forms.empty()) << id;
        for (const auto& form : message.forms) {
            EXPECT_FALSE(form.empty()) << id;
            // This holds for each plural form by itself: with the source "%n days", a singular of
            // "One day" fails and "%n day" passes.
            EXPECT_EQ(Placeholders(form), Placeholders(message.source)) << id;
        }
    }
}

// lupdate finds the ids in the catalogue; one missing there would be retired by the update target.
TEST(Translations, TheCatalogueNamesEveryIdOnce) {
    std::set<std::string> catalogue;
    for (const char* id : platform::TextIds()) {
        EXPECT_TRUE(catalogue.insert(id).second) << id << " twice";
    }
    std::set<std::string> english;
    for (const auto& entry : Messages(kEnglish)) {
        english.insert(entry.first);
    }
    EXPECT_EQ(catalogue, english) << "run translations/catalogue.py write";
}

// German is complete: every English text has its German one, finished, with the same placeholders.
TEST(Translations, GermanTranslatesEveryTextWithItsPlaceholders) {
    const auto english = Messages(kEnglish);
    const auto german = Messages(kGerman);
    for (const auto& [id, message] : english) {
        const auto it = german.find(id);
        ASSERT_NE(it, german.end()) << id << " is missing from tovak_de.ts";
        // The German file carries its own copy of the source, so a difference shows that the
        // English text changed without the German file following.
        EXPECT_EQ(it->second.source, message.source) << id;
        EXPECT_EQ(it->second.translationType, "") << id;
        // The counts can be compared directly because English and German both have two plural
        // forms.
        EXPECT_EQ(it->second.forms.size(), message.forms.size()) << id;
        for (const auto& form : it->second.forms) {
            EXPECT_FALSE(form.empty()) << id;
            EXPECT_EQ(Placeholders(form), Placeholders(message.source)) << id;
        }
    }
    for (const auto& entry : german) {
        EXPECT_TRUE(english.contains(entry.first)) << entry.first << " is not an English text";
    }
}

// With a German locale, InstallTranslations puts the German texts over the English ones, and Qt's own.
class GermanLocale : public testing::Test {
protected:
    // The order matters: the translators already present are noted before new ones are added, and
    // the German default locale is set before InstallTranslations runs.
    void SetUp() override {
        app_ = &qt_testing::TestApplication();
        before_ = app_->findChildren<QTranslator*>();
        previous_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(platform::InstallTranslations(*app_));
    }
    // The test application keeps its English texts for the other tests.
    void TearDown() override {
        // Only translators that were not there before SetUp are removed. findChildren returns a
        // list of its own, so deleting children inside the loop does not disturb it.
        for (QTranslator* translator : app_->findChildren<QTranslator*>()) {
            if (!before_.contains(translator)) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        }
        QLocale::setDefault(previous_);
        // The display name is a stored string that does not follow the translators, so it is
        // looked up again, and only once the German ones are gone.
        QGuiApplication::setApplicationDisplayName(QString::fromStdString(texts_.Text("IDS_APP_TITLE")));
    }

    QApplication* app_ = nullptr;
    QList<QTranslator*> before_;
    QLocale previous_;
    platform::QtStringTable texts_;
};

TEST_F(GermanLocale, TheProgramsAndQtsTextsAreGerman) {
    // The expected texts are read straight from the .ts file, independently of the translators
    // under test.
    const platform::TsStringTable german(kGerman.string());
    EXPECT_EQ(texts_.Text("IDS_CANCEL_BUTTON"), german.Text("IDS_CANCEL_BUTTON"));
    // Rules out that both lookups agree merely because both gave the English text.
    EXPECT_NE(texts_.Text("IDS_CANCEL_BUTTON"), "Cancel");
    // The counts 1 and 3 exercise the singular and the plural form.
    EXPECT_EQ(texts_.CountText("IDS_COUNT_DAYS", 1), german.CountText("IDS_COUNT_DAYS", 1));
    EXPECT_EQ(texts_.CountText("IDS_COUNT_DAYS", 3), german.CountText("IDS_COUNT_DAYS", 3));
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), german.Text("IDS_APP_TITLE"));
    const QString qtBase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    if (!QFile::exists(qtBase)) {
        // Skipping ends the test here, but the checks on the program's own texts have already run
        // and their failures still count.
        GTEST_SKIP() << "Qt's German translation is not installed: " << qtBase.toStdString();
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

}  // namespace
