// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl as scripts run it: no terminal, passwords from pipes, against simulated drives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>

#include "support/TovakctlRun.h"

namespace {

using ctl_testing::Outcome;
using ctl_testing::RunTovakctl;
using ctl_testing::SimFolder;
using ctl_testing::Start;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A logged request reads, in hex: direction (C0 reads from the drive, 40 sends to it), request
// code, two 16-bit values, the length of the data, and the result, zero when it succeeded. This
// one reads 0x24, or 36, bytes.
constexpr char kStatusRead[] = "C0 C0 0000 0000 0024 00000000";
constexpr char kTimeStatusRead[] = "C0 BA 0000 0000 001C 00000000";
constexpr char kAreaTableRead[] = "C0 C2 0000 0000 0100 00000000";
constexpr char kHintRead[] = "C0 B6 0000 0FFF 0001 00000000";
constexpr char kAuthenticate[] = "40 B3 0000 0000 0022 00000000";
// The same request as kAuthenticate with a result other than zero. The log keeps the result, so a
// refused password and an accepted one are told apart without looking at the data.
constexpr char kAuthenticateRefused[] = "40 B3 0000 0000 0022 E0004051";
constexpr char kLogout[] = "40 B4 0000 0000 0000 00000000";

// Text that is not a JSON object gives an empty object rather than an error. Every field is then
// missing and reads as its type's default, which is why checks for false below pass true as the
// default.
QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST(Tovakctl, HelpAndVersionAnswerOnStandardOutput) {
    for (const std::string option : {"--help", "--version"}) {
        const auto outcome = RunTovakctl({option});
        EXPECT_EQ(outcome.exitStatus, 0) << option;
        EXPECT_THAT(outcome.output, HasSubstr("tovakctl")) << option;
        EXPECT_THAT(outcome.error, IsEmpty()) << option;
    }
    // The help must also name the commands; one of them stands for the list.
    EXPECT_THAT(RunTovakctl({"--help"}).output, HasSubstr("set-clock"));
}

TEST(Tovakctl, AWrongCommandLineEndsWithStatusTwoAndOneLine) {
    SimFolder folder;
    const std::vector<std::vector<std::string>> wrong{
        {},
        {"frobnicate"},
        {"status", "extra"},
        {"--no-such-option", "list"},
        {"unlock", "--password-fd", "77"},
        {"unlock", "--password-fd", "three"},
        {"status", "--warn-below", "soon"},
    };
    for (const auto& arguments : wrong) {
        // The folder's own arguments come first and the case follows, so the empty case is a run
        // with no command at all.
        auto full = folder.Arguments({});
        full.insert(full.end(), arguments.begin(), arguments.end());
        const auto outcome = RunTovakctl(full);
        EXPECT_EQ(outcome.exitStatus, 2) << testing::PrintToString(arguments);
        // Exactly one newline: the message is there, and no usage text follows it.
        EXPECT_EQ(std::count(outcome.error.begin(), outcome.error.end(), '\n'), 1) << outcome.error;
        EXPECT_THAT(outcome.output, IsEmpty());
    }
}

TEST(Tovakctl, ListShowsEveryDriveWithItsStateAndClock) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial LOCKED");
    folder.Sim("create unlocked --password secret --serial OPEN");
    folder.Sim("create clock-invalid --password secret --serial NOCLOCK");
    const auto text = RunTovakctl(folder.Arguments({"list"}));
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_THAT(text.output, HasSubstr("LOCKED  2-1  locked  clock set\n"));
    // NOCLOCK was created last but sits at 2-2: the simulated ports here follow the order of the
    // serial numbers, not that of creation. The index 1 in the JSON below relies on the same
    // order.
    EXPECT_THAT(text.output, HasSubstr("NOCLOCK  2-2  fully locked  clock not set\n"));
    EXPECT_THAT(text.output, HasSubstr("OPEN  2-3  unlocked  clock set\n"));

    const auto json = RunTovakctl(folder.Arguments({"--json", "list"}));
    EXPECT_EQ(json.exitStatus, 0);
    const auto drives = Json(json.output)["drives"].toArray();
    ASSERT_EQ(drives.size(), 3);
    const auto noClock = drives[1].toObject();
    EXPECT_EQ(noClock["serial"].toString(), "NOCLOCK");
    EXPECT_EQ(noClock["bus_location"].toString(), "2-2");
    EXPECT_EQ(noClock["security_state"].toString(), "full_lock");
    // The default is true, so a field that is missing or has another type fails the check instead
    // of passing as false.
    EXPECT_EQ(noClock["clock_valid"].toBool(true), false);
    EXPECT_EQ(noClock["second_password"].toBool(true), false);
    // Each drive is asked for its two records, nothing more.
    EXPECT_THAT(folder.TakeRequests("LOCKED"), ElementsAre(kStatusRead, kTimeStatusRead, kStatusRead, kTimeStatusRead));
}

TEST(Tovakctl, ListOfABusWithoutTheDriveIsEmpty) {
    SimFolder folder;
    folder.Sim("create blank --serial GONE");
    // Creating and then unplugging leaves a simulated bus that exists but has no drive on it,
    // which is a success for list and not an error.
    folder.Sim("unplug GONE");
    const auto json = RunTovakctl(folder.Arguments({"list", "--json"}));
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_TRUE(Json(json.output)["drives"].toArray().isEmpty());
    EXPECT_THAT(RunTovakctl(folder.Arguments({"list"})).output, IsEmpty());
}

// A plain list is answered by tovakctl's front when the bus has no drive, any other run by the full program:
// both say the same of a bus without the drive (the machines that run the tests have none).
TEST(Tovakctl, TheFrontAndTheFullProgramListABusWithoutTheDriveAlike) {
    const auto plain = RunTovakctl({"list", "--json"});
    // A serial number that matches no drive still ends with 0 here, since list then has nothing to
    // show; status with an unknown serial number ends with 5.
    const auto full = RunTovakctl({"--drive", "ANY", "list", "--json"});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(full.exitStatus, 0);
    // The outputs are compared as whole texts, so a difference in spacing or field order between
    // the two ways of answering would fail as well.
    EXPECT_EQ(plain.output, full.output);
    EXPECT_TRUE(Json(plain.output)["drives"].toArray().isEmpty());
    EXPECT_THAT(RunTovakctl({"list"}).output, IsEmpty());
}

TEST(Tovakctl, StatusGivesTheDrivesFactsInStableJsonFields) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome = RunTovakctl(folder.Arguments({"status", "--json"}));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.error;
    // Four reads and nothing sent to the drive: no password is needed for status, and the drive
    // stays locked.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kTimeStatusRead, kAreaTableRead, kHintRead));
    const auto status = Json(outcome.output);
    EXPECT_EQ(status["serial"].toString(), "ONE");
    EXPECT_EQ(status["security_state"].toString(), "locked_final_stage");
    EXPECT_TRUE(status["clock_valid"].toBool());
    // The drive's clock is given in UTC, hence the fixed +00:00, while the computer's clock below
    // carries whatever offset the machine has. The pattern must match the whole string.
    EXPECT_THAT(status["drive_clock"].toString().toStdString(), testing::MatchesRegex(R"(....-..-..T..:..:..\+00:00)"));
    EXPECT_THAT(status["computer_clock"].toString().toStdString(),
                testing::MatchesRegex(R"(....-..-..T..:..:..[+-]..:..)"));
    // The simulated drive starts with a period of 30 days, 2592000 seconds; other tests meet the
    // same number as 0x278D00.
    EXPECT_EQ(status["erase_period"].toInteger(), 30 * 86400);
    EXPECT_EQ(status["idle_lock_period"].toInteger(), 0);
    // The drive counts toward its erase period from its creation on, in real time.
    EXPECT_LE(status["time_left"].toInteger(), 30 * 86400);
    // Some seconds pass between the creation of the drive and this run, so up to a minute less
    // than the full period is accepted.
    EXPECT_GT(status["time_left"].toInteger(), 30 * 86400 - 60);
    EXPECT_FALSE(status["erase_expired"].toBool(true));
    EXPECT_FALSE(status["show_remaining_time"].toBool(true));
    const auto areas = status["areas"].toArray();
    // An ASSERT, because the entries are indexed below. The order is fixed: the normal area, the
    // secure one, then a third of 20 MB.
    ASSERT_EQ(areas.size(), 3);
    EXPECT_EQ(areas[0].toObject()["disk"].toInt(), 1);
    EXPECT_EQ(areas[0].toObject()["type"].toString(), "normal");
    EXPECT_EQ(areas[0].toObject()["size"].toInteger(), 1024LL * 1024 * 1024);
    EXPECT_EQ(areas[0].toObject()["block_device"].toString(), "/dev/sdb");
    EXPECT_EQ(areas[1].toObject()["type"].toString(), "secure");
    EXPECT_EQ(areas[2].toObject()["size"].toInteger(), 20LL * 1024 * 1024);
}

TEST(Tovakctl, StatusWarnsBelowTheTimeLeft) {
    SimFolder folder;
    folder.Sim("create one-password --password secret");
    // One second more than the full period of 30 days: the time left is below it however fast the
    // run is, so the warning status 10 is certain. A limit of one day leaves 29 days of margin for
    // the other case.
    EXPECT_EQ(RunTovakctl(folder.Arguments({"status", "--warn-below", std::to_string(30 * 86400 + 1)})).exitStatus, 10);
    EXPECT_EQ(RunTovakctl(folder.Arguments({"status", "--warn-below", "86400"})).exitStatus, 0);
}

TEST(Tovakctl, TheDriveIsChosenBySerialNumberWhenThereAreSeveral) {
    SimFolder folder;
    folder.Sim("create blank --serial FIRST");
    folder.Sim("create blank --serial SECOND");
    const auto several = RunTovakctl(folder.Arguments({"status"}));
    // Several drives and no choice count as a fault of the command line, status 2, whereas a
    // chosen drive that is absent, or no drive at all, gives 5.
    EXPECT_EQ(several.exitStatus, 2);
    EXPECT_THAT(several.error, HasSubstr("--drive"));
    EXPECT_EQ(RunTovakctl(folder.Arguments({"--drive", "SECOND", "status"})).exitStatus, 0);
    // Covers both runs above: neither the refused one nor the one for SECOND sent a request to
    // FIRST.
    EXPECT_THAT(folder.TakeRequests("FIRST"), IsEmpty());
    const auto unknown = RunTovakctl(folder.Arguments({"--drive", "THIRD", "status"}));
    EXPECT_EQ(unknown.exitStatus, 5);
    EXPECT_THAT(unknown.error, HasSubstr("THIRD"));
    folder.Sim("unplug FIRST");
    folder.Sim("unplug SECOND");
    const auto none = RunTovakctl(folder.Arguments({"status"}));
    EXPECT_EQ(none.exitStatus, 5);
    EXPECT_THAT(none.error, HasSubstr("No TOVAK drive found"));
}

TEST(Tovakctl, UnlockTakesOnePasswordFromStandardInputAndPrintsTheSecureVolume) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome = RunTovakctl(folder.Arguments({"unlock"}), "secret\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    EXPECT_EQ(outcome.output, "/dev/sdc1\n");
    EXPECT_THAT(outcome.error, IsEmpty());
    // The state is read before the password goes out, and the area table after it was accepted.
    // Taking the requests also empties the list, so the next check sees the second run alone.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kAuthenticate, kAreaTableRead));
    EXPECT_THAT(folder.Sim("show ONE"), HasSubstr("unlocked"));
    // An unlocked drive is not asked again.
    const auto again = RunTovakctl(folder.Arguments({"unlock"}));
    // No password was supplied to this run, so the output also proves that it did not need one.
    EXPECT_EQ(again.output, "/dev/sdc1\n");
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kAreaTableRead));
}

TEST(Tovakctl, UnlockWithMountPrintsWhereTheSecureVolumeIsMounted) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome = RunTovakctl(folder.Arguments({"unlock", "--mount"}), "secret\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    const auto newline = outcome.output.find('\n');
    // Without a newline the positions computed below would be meaningless, so the test stops here.
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(outcome.output.substr(0, newline + 1), "/dev/sdc1\n");
    // The second line without its newline: the 2 takes off the first newline and the last one.
    // With "/dev/sdc1\n/m\n", 13 characters and the newline at 9, it starts at 10 and takes 2,
    // "/m". If there were no second line the length would wrap round and the result be empty,
    // which fails the next check.
    const std::string mountPoint = outcome.output.substr(newline + 1, outcome.output.size() - newline - 2);
    EXPECT_THAT(mountPoint, HasSubstr(folder.Path() + "/volumes/ONE"));
    EXPECT_THAT(ctl_testing::ReadFile(folder.Path() + "/mounts"), HasSubstr("/dev/sdc1"));
}

TEST(Tovakctl, UnlockTakesTwoPasswordsFromTheirDescriptors) {
    SimFolder folder;
    folder.Sim("create two-passwords --password one --second-password two --trials 3 --serial TWO");
    // Each password has a descriptor of its own, so neither depends on the order of lines in a
    // shared stream.
    auto started = Start(folder.Arguments({"unlock", "--password-fd", "3", "--second-password-fd", "4"}), {3, 4});
    started.Write(3, "one\n");
    started.Write(4, "two\n");
    const auto outcome = started.Finish();
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    EXPECT_EQ(outcome.output, "/dev/sdc1\n");
    // The state is read again between the two passwords, so the second one goes out after the
    // drive has reported where the first one left it.
    EXPECT_THAT(folder.TakeRequests("TWO"),
                ElementsAre(kStatusRead, kAuthenticate, kStatusRead, kAuthenticate, kAreaTableRead));
    // The first stage's payload says so; the final stage's does not.
    const auto stages = folder.DataStages("TWO");
    // The data stages include the read of the serial number, which the list of requests leaves
    // out, so they are one ahead: 0 is the serial number, 1 the state, 2 the first password, 3 the
    // state, 4 the second password. Four hex digits are the first two bytes.
    EXPECT_EQ(stages[2].substr(0, 4), "0100");
    EXPECT_EQ(stages[4].substr(0, 4), "0000");
}

TEST(Tovakctl, AWrongPasswordEndsWithStatusThreeInTheWindowsWords) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome = RunTovakctl(folder.Arguments({"unlock"}), "wrong\n");
    EXPECT_EQ(outcome.exitStatus, 3);
    EXPECT_EQ(outcome.error, "tovakctl: The drive did not accept this password. Check it and try again.\n");
    EXPECT_THAT(outcome.output, IsEmpty());
    // After a refusal the state is read once more, and the same password is not sent again.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kAuthenticateRefused, kStatusRead));
}

TEST(Tovakctl, AWrongSecondPasswordSaysThatTrialsAreLimited) {
    SimFolder folder;
    folder.Sim("create two-passwords --password one --second-password two --trials 3 --serial TWO");
    // Without descriptors both passwords come from standard input, one on each line in the order
    // of the stages. The first is right here, so the refusal is that of the second.
    const auto outcome = RunTovakctl(folder.Arguments({"unlock"}), "one\nwrong\n");
    EXPECT_EQ(outcome.exitStatus, 3);
    EXPECT_THAT(outcome.error, HasSubstr("limited trials"));
}

TEST(Tovakctl, UnlockOfADriveThatCannotBeUnlockedSaysWhy) {
    SimFolder folder;
    folder.Sim("create key-lost --password x --serial LOST");
    folder.Sim("create clock-invalid --password x --serial NOCLOCK");
    folder.Sim("create blank --serial BLANK");
    struct Case {
        const char* serial;
        int exitStatus;
        const char* words;
    };
    // Status 4 is for a drive whose state keeps any password from helping; a blank drive has
    // nothing to unlock and gives the general status 1.
    for (const auto& [serial, exitStatus, words] : {Case{"LOST", 4, "has been lost"},
                                                    Case{"NOCLOCK", 4, "tovakctl set-clock"},
                                                    Case{"BLANK", 1, "no secure area"}}) {
        // No password is supplied, so each answer has to come from the state of the drive and not
        // from a failed read of the input.
        const auto outcome = RunTovakctl(folder.Arguments({"--drive", serial, "unlock"}));
        EXPECT_EQ(outcome.exitStatus, exitStatus) << serial;
        EXPECT_THAT(outcome.error, HasSubstr(words)) << serial;
        for (const auto& request : folder.TakeRequests(serial)) {
            // Matching only the start of the request catches a password sent with any result,
            // accepted or refused.
            EXPECT_THAT(request, Not(HasSubstr("40 B3"))) << serial << ": no password was sent";
        }
    }
}

TEST(Tovakctl, AMissingOrUnusablePasswordSendsNothing) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    // The input ends before a password was read, which counts as a wrong use of the command,
    // status 2.
    const auto ended = RunTovakctl(folder.Arguments({"unlock"}), "");
    EXPECT_EQ(ended.exitStatus, 2);
    const auto tooLong = RunTovakctl(folder.Arguments({"unlock"}), std::string(33, 'x') + "\n");
    // 33 characters are more than a password may have. The run ends with 3, as for a password the
    // drive refused, although the drive was never sent it.
    EXPECT_EQ(tooLong.exitStatus, 3);
    // One read of the state for each of the two runs, and no password request in either.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kStatusRead));
}

// The password passes through a pipe and the drive's password block only: never the arguments, the
// environment, the output or a file.
TEST(Tovakctl, ThePasswordIsNeverInTheArgumentsEnvironmentOutputOrFiles) {
    SimFolder folder;
    folder.Sim("create two-passwords --password Kw9-first --second-password Zq7-second --trials 3 --serial TWO");
    // The first password has a descriptor and the second is left to standard input. The program
    // therefore stays alive, holding the first one, while its entries under /proc are read.
    auto started = Start(folder.Arguments({"unlock", "--password-fd", "3"}), {3});
    started.Write(3, "Kw9-first\n");
    // Waiting for the second password on standard input, after the first one was sent: the serial number,
    // the state, the first password, the state again.
    ASSERT_TRUE(folder.WaitForLoggedRequests("TWO", 4));
    for (const std::string file : {"cmdline", "environ"}) {
        const auto contents = ctl_testing::ReadFile("/proc/" + std::to_string(started.pid) + "/" + file);
        EXPECT_THAT(contents, Not(HasSubstr("Kw9"))) << file;
        EXPECT_THAT(contents, Not(HasSubstr("Zq7"))) << file;
    }
    // The program was waiting for this line; without it Finish would have no end of the unlock to
    // report.
    started.Write(0, "Zq7-second\n");
    const auto outcome = started.Finish();
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    for (const auto& text : {outcome.output, outcome.error}) {
        EXPECT_THAT(text, Not(HasSubstr("Kw9")));
        EXPECT_THAT(text, Not(HasSubstr("Zq7")));
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Temp().Path())) {
        // Folders turn up in the walk too and have no contents to read.
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto contents = ctl_testing::ReadFile(entry.path());
        EXPECT_THAT(contents, Not(HasSubstr("Kw9"))) << entry.path();
        EXPECT_THAT(contents, Not(HasSubstr("Zq7"))) << entry.path();
    }
}

TEST(Tovakctl, ADrivePulledInTheMiddleOfAnUnlockEndsWithStatusFive) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    auto started = Start(folder.Arguments({"unlock", "--password-fd", "3"}), {3});
    // The state was read; the command waits for the password.
    ASSERT_TRUE(folder.WaitForLoggedRequests("ONE", 2));
    folder.Sim("unplug ONE");
    started.Write(3, "secret\n");
    const auto outcome = started.Finish();
    EXPECT_EQ(outcome.exitStatus, 5);
    EXPECT_THAT(outcome.error, HasSubstr("No TOVAK drive found"));
    // One request here, though the wait above counted two: the read of the serial number is logged
    // but not listed. No password request follows, so the pulled drive was noticed before anything
    // was sent to it.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead));
}

TEST(Tovakctl, LockReleasesTheSecureVolumeAndLogsTheDriveOff) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    // The first run brings the computer's view of the drives in line: the secure volume is mounted.
    RunTovakctl(folder.Arguments({"list"}));
    // The result is dropped on purpose: this clears the requests of list, so that the check below
    // sees those of lock alone.
    folder.TakeRequests("OPEN");
    // Makes sure that the volume is mounted to begin with; otherwise its absence after lock would
    // prove nothing.
    ASSERT_THAT(ctl_testing::ReadFile(folder.Path() + "/mounts"), HasSubstr("/dev/sdc1"));
    const auto outcome = RunTovakctl(folder.Arguments({"lock"}));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // The logout comes last, after the area table has been read.
    EXPECT_THAT(folder.TakeRequests("OPEN"), ElementsAre(kStatusRead, kAreaTableRead, kLogout));
    EXPECT_THAT(ctl_testing::ReadFile(folder.Path() + "/mounts"), Not(HasSubstr("/dev/sdc1")));
    // A locked drive is where lock wants it.
    EXPECT_EQ(RunTovakctl(folder.Arguments({"lock"})).exitStatus, 0);
    // The state alone is enough to decide: no area table, no second logout.
    EXPECT_THAT(folder.TakeRequests("OPEN"), ElementsAre(kStatusRead));
}

TEST(Tovakctl, SetClockMendsADriveWhoseClockIsInvalid) {
    SimFolder folder;
    folder.Sim("create clock-invalid --password secret --serial NOCLOCK");
    const auto outcome = RunTovakctl(folder.Arguments({"set-clock"}));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // One request with seven bytes of data, and no read of the state before it. The list run after
    // it shows that the drive now counts its clock as set.
    EXPECT_THAT(folder.TakeRequests("NOCLOCK"), ElementsAre("40 BB 0000 0000 0007 00000000"));
    EXPECT_THAT(RunTovakctl(folder.Arguments({"list"})).output, HasSubstr("clock set"));
}

TEST(Tovakctl, DestructiveCommandsWithoutATerminalNeedYesAndSendNothing) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    for (const std::string command : {"erase-key", "clear"}) {
        // Standard input is no terminal here, so the question cannot be asked; the run must refuse
        // instead of taking silence for an answer.
        const auto outcome = RunTovakctl(folder.Arguments({command}));
        EXPECT_EQ(outcome.exitStatus, 2) << command;
        EXPECT_THAT(outcome.error, HasSubstr("--yes")) << command;
    }
    // Not even the state was read: the refusal comes before the first request to the drive.
    EXPECT_THAT(folder.TakeRequests("OPEN"), IsEmpty());
    EXPECT_THAT(folder.Sim("show OPEN"), HasSubstr("unlocked"));
}

TEST(Tovakctl, EraseKeySetsAOneSecondPeriodAndLogsOff) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    const auto outcome = RunTovakctl(folder.Arguments({"--yes", "erase-key"}));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // The period goes out while the drive is still unlocked, and the logout follows. The value
    // 0001 is the low half of the period in seconds, the second value its high half.
    EXPECT_THAT(folder.TakeRequests("OPEN"),
                ElementsAre(kStatusRead, "40 BC 0001 0000 0000 00000000", kAreaTableRead, kLogout));
    // A locked drive keeps its key: the windows' words, and nothing sent after the state.
    const auto locked = RunTovakctl(folder.Arguments({"--yes", "erase-key"}));
    EXPECT_EQ(locked.exitStatus, 1);
    EXPECT_THAT(locked.error, HasSubstr("must be unlocked first"));
    // The logout above left the drive locked, so the second run stops after reading the state and
    // sends no period.
    EXPECT_THAT(folder.TakeRequests("OPEN"), ElementsAre(kStatusRead));
}

TEST(Tovakctl, ClearOfAnUnlockedDriveLocksItClearsTheKeyAndResetsTheAreas) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    const auto outcome = RunTovakctl(folder.Arguments({"clear", "--yes"}));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // Both periods are set to zero first. The reset of the areas is then refused because the drive
    // is unlocked, so the state is read, the drive logged off and its key cleared with a block of
    // four bytes, and the same reset succeeds at the second try.
    EXPECT_THAT(folder.TakeRequests("OPEN"),
                ElementsAre(kAreaTableRead,
                            "C0 C0 0001 0000 0024 00000000",  // the media are ready again
                            kStatusRead,
                            "40 BC 0000 0000 0000 00000000",
                            "40 BD 0000 0000 0000 00000000",
                            "40 B7 0001 0FFF 0001 00000000",
                            "40 C5 0003 0000 0000 E0004051",
                            kStatusRead,
                            kLogout,
                            "40 B0 0002 0000 0004 00000000",
                            "40 C5 0003 0000 0000 00000000"));
    // Read back from the drive after the reset: the first entry is no longer a normal area.
    EXPECT_EQ(Json(RunTovakctl(folder.Arguments({"status", "--json"})).output)["areas"].toArray()[0].toObject()["type"],
              "undivided");
}

// The period in seconds, low half first: 0x0E10 is 3600, and 0x0258 below is 600.
constexpr char kEraseOneHour[] = "40 BC 0E10 0000 0000 00000000";
constexpr char kIdleTenMinutes[] = "40 BD 0258 0000 0000 00000000";
constexpr char kHintShowWritten[] = "40 B7 0001 0FFF 0001 00000000";

TEST(Tovakctl, ChangeSendsThePeriodsGivenAndTheRemainingTimeChoice) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    const auto outcome = RunTovakctl(folder.Arguments(
        {"change", "--erase-period", "3600", "--idle-lock-period", "600", "--show-remaining-time", "yes"}));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // The three reads come before the first write, because settings that are not given on the
    // command line are filled in from what the drive holds.
    EXPECT_THAT(folder.TakeRequests("OPEN"),
                ElementsAre(kStatusRead, kTimeStatusRead, kHintRead, kEraseOneHour, kIdleTenMinutes, kHintShowWritten));
    const auto status = Json(RunTovakctl(folder.Arguments({"status", "--json"})).output);
    EXPECT_EQ(status["erase_period"].toInteger(), 3600);
    EXPECT_EQ(status["idle_lock_period"].toInteger(), 600);
    // The logged request does not show the byte that was sent, so the choice is checked by reading
    // it back.
    EXPECT_TRUE(status["show_remaining_time"].toBool());
    // A period not given goes back as the drive holds it, as a period left as shown in the window does.
    folder.TakeRequests("OPEN");
    EXPECT_EQ(RunTovakctl(folder.Arguments({"change", "--idle-lock-period", "0"})).exitStatus, 0);
    EXPECT_THAT(
        folder.TakeRequests("OPEN"),
        ElementsAre(
            kStatusRead, kTimeStatusRead, kHintRead, kEraseOneHour, "40 BD 0000 0000 0000 00000000", kHintShowWritten));
}

TEST(Tovakctl, ChangeSetsANewPasswordThatUnlocksTheDrive) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    // The current password and the new one come from separate descriptors, and naming a descriptor
    // for the new one is enough to ask for the change.
    auto started = Start(folder.Arguments({"change", "--password-fd", "3", "--new-password-fd", "4"}), {3, 4});
    started.Write(3, "secret\n");
    started.Write(4, "renewed\n");
    const auto outcome = started.Finish();
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    // The password goes first, then the periods unchanged: 0x0027 and 0x8D00 make 0x278D00, or
    // 2592000 seconds, the 30 days the drive started with.
    EXPECT_THAT(folder.TakeRequests("OPEN"),
                ElementsAre(kStatusRead,
                            kTimeStatusRead,
                            kHintRead,
                            "40 B1 0000 0000 0048 00000000",
                            "40 BC 8D00 0027 0000 00000000",
                            "40 BD 0000 0000 0000 00000000",
                            "40 B7 0001 0FFF 0001 00000000"));
    // The drive must be locked first: unlock of an unlocked drive succeeds without a password, and
    // the two checks below would say nothing about which one is valid.
    ASSERT_EQ(RunTovakctl(folder.Arguments({"lock"})).exitStatus, 0);
    EXPECT_EQ(RunTovakctl(folder.Arguments({"unlock"}), "secret\n").exitStatus, 3);
    EXPECT_EQ(RunTovakctl(folder.Arguments({"unlock"}), "renewed\n").exitStatus, 0);
}

TEST(Tovakctl, AWrongCurrentPasswordStopsTheChangeBeforeThePeriods) {
    SimFolder folder;
    folder.Sim("create unlocked --password secret --serial OPEN");
    // The current password is the first line of the input and the new one the second.
    const auto outcome = RunTovakctl(folder.Arguments({"change", "--new-passwords"}), "wrong\nrenewed\n");
    EXPECT_EQ(outcome.exitStatus, 3);
    EXPECT_THAT(outcome.error, HasSubstr("did not accept the current password"));
    // After the refusal the state is read again and the run ends: no period and no choice of the
    // remaining time is sent, so a failed change leaves the settings as they were.
    EXPECT_THAT(folder.TakeRequests("OPEN"),
                ElementsAre(kStatusRead, kTimeStatusRead, kHintRead, "40 B1 0000 0000 0048 E0004051", kStatusRead));
}

TEST(Tovakctl, ChangeOfADriveWithTwoPasswordsSendsBothForms) {
    SimFolder folder;
    folder.Sim("create two-passwords --password one --second-password two --trials 3 --serial TWO");
    // The drive has to be unlocked for a change; its requests are then cleared so that the indexes
    // below count from the start of the change.
    ASSERT_EQ(RunTovakctl(folder.Arguments({"unlock"}), "one\ntwo\n").exitStatus, 0);
    folder.TakeRequests("TWO");
    // Without the number of trials nothing is sent.
    const auto withoutTrials = RunTovakctl(folder.Arguments({"change", "--new-passwords"}), "one\ntwo\nn1\nn2\n");
    EXPECT_EQ(withoutTrials.exitStatus, 2);
    // The three reads did happen: the missing number is noticed only after them, once the drive
    // has shown that it uses two passwords, but before any write.
    EXPECT_THAT(folder.TakeRequests("TWO"), ElementsAre(kStatusRead, kTimeStatusRead, kHintRead));
    const auto outcome =
        RunTovakctl(folder.Arguments({"change", "--new-passwords", "--trials", "5"}), "one\ntwo\nn1\nn2\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
    const auto requests = folder.TakeRequests("TWO");
    // Guards the indexes 3 and 4 below, which would otherwise reach past the end of a short list.
    ASSERT_GE(requests.size(), 5U);
    // The three reads take the places 0 to 2, so the forms are at 3 and 4. The second is 32 bytes
    // longer than the first, 0x68 or 104 against 0x48 or 72.
    EXPECT_EQ(requests[3], "40 B1 0000 0000 0048 00000000");
    EXPECT_EQ(requests[4], "40 B1 0000 0000 0068 00000000");
    // The first form carries the trials.
    const auto stages = folder.DataStages("TWO");
    // Counted from the end, because the stages of the earlier runs are still there: the two forms
    // are followed by the two periods and the remaining time choice, which puts the first form
    // fifth from last. Characters 8 and 9 are its fifth byte.
    EXPECT_EQ(stages[stages.size() - 5].substr(8, 2), "05");
}

TEST(Tovakctl, ChangeOfALockedDriveSaysItMustBeUnlocked) {
    SimFolder folder;
    folder.Sim("create one-password --password secret --serial ONE");
    const auto outcome = RunTovakctl(folder.Arguments({"change", "--erase-period", "60"}));
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(outcome.error, HasSubstr("must be unlocked first"));
    // The current settings are read, but the locked state ends the run before the period of 60
    // seconds is sent.
    EXPECT_THAT(folder.TakeRequests("ONE"), ElementsAre(kStatusRead, kTimeStatusRead, kHintRead));
}

}  // namespace
