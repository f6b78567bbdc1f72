// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <QTranslator>
#include <fstream>

#include "platform/headless/TsStringTable.h"
#include "platform/qt/QtStringTable.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"

namespace {

// The headless string table beside Qt's: the texts the flow tests read are the texts an owner sees.
class TsStringTableTest : public ::testing::Test {
protected:
    void SetUp() override { qt_testing::TestApplication(); }
    platform::QtStringTable texts_;
};

// The messages that a hand-edited or half-updated .ts may hold, among them what a reader of text patterns
// gets wrong: a vanished or obsolete translation, an empty or unfinished one, CDATA, character references,
// a message inside a comment, a numerus message lacking a form.
constexpr char kAwkwardSource[] = R"ts(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name></name>
    <message id="PLAIN"><source>Plain</source><translation>Schlicht</translation></message>
    <message id="EMPTY"><source>Empty</source><translation></translation></message>
    <message id="NO_TRANSLATION"><source>Source only</source></message>
    <message id="EMPTY_UNFINISHED"><source>Not yet</source><translation type="unfinished"></translation></message>
    <message id="UNFINISHED"><source>Half</source><translation type="unfinished">Halb</translation></message>
    <message id="VANISHED"><source>Gone</source><translation type="vanished">Weg</translation></message>
    <message id="OBSOLETE"><source>Old</source><translation type="obsolete">Alt</translation></message>
    <message id="CDATA"><source>Raw</source><translation><![CDATA[a <b> & c]]></translation></message>
    <message id="REFERENCES"><source>Refs</source><translation>x&#x2026;y&#65;&amp;&lt;&quot;</translation></message>
    <!-- <message id="COMMENTED"><source>Commented</source><translation>Auskommentiert</translation></message> -->
    <message id="COMMENTS"><source>Commented</source><comment>for the translator</comment>
        <extracomment>for the translator too</extracomment><translation>Kommentiert</translation></message>
    <message id="BYTE"><source>Tab</source><translation>a<byte value="x9"/>b<byte value="65"/></translation></message>
    <message id="COUNT" numerus="yes"><source>%n day(s)</source>
        <translation><numerusform>%n Tag</numerusform><numerusform>%n Tage</numerusform></translation></message>
    <message id="COUNT_GAP" numerus="yes"><source>%n thing(s)</source>
        <translation><numerusform>%n Ding</numerusform><numerusform></numerusform></translation></message>
    <message id="COUNT_ONE_FORM" numerus="yes"><source>%n one(s)</source>
        <translation><numerusform>%n Eins</numerusform></translation></message>
    <message id="COUNT_UNFINISHED" numerus="yes"><source>%n part(s)</source>
        <translation type="unfinished"><numerusform>%n Teil</numerusform><numerusform></numerusform></translation>
    </message>
</context>
</TS>
)ts";

// The test's string table reads a .ts as lrelease compiles it for the application: each text, and each
// count's form, is what qtTrId answers from the compiled file.
TEST_F(TsStringTableTest, TheTestTableReadsASourceAsLreleaseCompilesIt) {
    const testing_support::TempDir folder;
    const auto source = folder / "awkward.ts";
    const auto compiled = folder / "awkward.qm";
    std::ofstream(source) << kAwkwardSource;
    ASSERT_EQ(QProcess::execute(QStringLiteral(TOVAK_LRELEASE),
                                {QStringLiteral("-idbased"),
                                 QStringLiteral("-silent"),
                                 QString::fromStdString(source.string()),
                                 QStringLiteral("-qm"),
                                 QString::fromStdString(compiled.string())}),
              0);
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromStdString(compiled.string())));
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const platform::TsStringTable table(source.string());
    for (const char* id : {"PLAIN",
                           "EMPTY",
                           "NO_TRANSLATION",
                           "EMPTY_UNFINISHED",
                           "UNFINISHED",
                           "VANISHED",
                           "OBSOLETE",
                           "CDATA",
                           "REFERENCES",
                           "COMMENTED",
                           "COMMENTS",
                           "BYTE"}) {
        EXPECT_EQ(table.Text(id), texts_.Text(id)) << id;
    }
    for (const char* id : {"COUNT", "COUNT_GAP", "COUNT_ONE_FORM", "COUNT_UNFINISHED"}) {
        for (int count : {0, 1, 2, 7}) {
            EXPECT_EQ(table.CountText(id, count), texts_.CountText(id, count)) << id << " " << count;
        }
    }
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(table.Text("CDATA"), "a <b> & c");
    EXPECT_EQ(table.Text("VANISHED"), "VANISHED");
}

}  // namespace
