// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "BuildConstants.h"
#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/headless/TsStringTable.h"
#include "platform/linux/PosixHostFiles.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The real host files on fixture folders, with launches recorded instead of started.
class RecordingHostFiles : public platform::PosixHostFiles {
public:
    using PosixHostFiles::PosixHostFiles;
    // The path is recorded before the result is returned, so a launch that is made to fail still
    // leaves an entry in launched. AFailedLaunchOfTheCopyIsReported relies on this to see that the
    // launch was tried.
    bool LaunchApplication(const std::string& bundle) override {
        launched.push_back(bundle);
        return launchSucceeds;
    }
    // Paths in call order. The tests compare the whole list, so a second launch of the same copy
    // would fail them as surely as a missing one.
    std::vector<std::string> launched;
    // The result given to the program for each launch. It has to be set before
    // ApplicationDidFinishLaunching, because the launch happens inside that call.
    bool launchSucceeds = true;
};

// Creates the missing parent folders and replaces earlier content. The unnamed stream closes at
// the end of its statement, so the content is on disk before the next step. A new entry also moves
// the date of the folder that receives it, so folder dates must be set after the last write.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

// Sets access and modification time to the same whole second. On a folder this touches only the
// folder's own date, not that of its contents, and the next entry created in it moves the date
// again.
void SetModificationTime(const fs::path& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A test lays out a bundle and perhaps an earlier copy below temp, then calls Start or
// StartExecutable, which runs the whole launch, and afterwards reads the outcome from the disk,
// from files and from world. Anything the launch should find must be in place before that call.
class RelaunchTest : public testing::Test {
protected:
    // A bundle with an executable and a resource, at `bundle` below the fixture root.
    std::string MakeBundle(const std::string& bundle) {
        // The leading slash is dropped because joining an absolute path with / would discard temp:
        // "/media/owner/TOOL/TovakApp" becomes "media/owner/TOOL/TovakApp" below the fixture root.
        // The argument must therefore begin with a slash.
        const fs::path root = temp / bundle.substr(1);
        WriteFile(root / "bin/tovak", "#!/bin/sh\n");
        WriteFile(root / "share/tovak/readme", "resource");
        WriteFile(root / build::kBundleMarker, "tovak");
        SetModificationTime(root / "bin/tovak", 1700000000);
        // The root's date comes last, since creating bin, share and the marker has just changed
        // it. This is the date the tests compare between bundle and copy.
        SetModificationTime(root, 1700000000);
        return root.string();
    }

    // Names the bundle folder directly, leaving out the step that derives it from an executable.
    // StartExecutable covers that step.
    void Start(const std::string& bundlePath, std::vector<std::string> roots) {
        platform::PosixHostFiles::Locations locations;
        locations.bundle = bundlePath;
        StartWith(std::move(locations), std::move(roots));
    }

    // The locations as the running program finds them, for its executable at `executable`.
    void StartExecutable(const fs::path& executable, std::vector<std::string> roots) {
        StartWith(platform::PosixHostFiles::ForExecutable(executable.string()), std::move(roots));
    }

    // Points every outside location at the fixture, whatever the caller's locations held, and
    // keeps the bundle. The host files must be handed to world before the launch, which makes its
    // decision from them.
    void StartWith(platform::PosixHostFiles::Locations locations, std::vector<std::string> roots) {
        locations.volumeRoots = std::move(roots);
        locations.applicationsFolder = (temp / "home/Applications").string();
        locations.procRoot = (temp / "proc").string();
        // An empty process folder stands for a system where no copy is running.
        // AnAlreadyRunningCopyIsNeitherCopiedNorLaunched puts an entry here before it starts.
        fs::create_directories(locations.procRoot);
        files = std::make_unique<RecordingHostFiles>(locations);
        world.UseHostFiles(*files);
        world.App().ApplicationDidFinishLaunching();
    }

    // Where the copy belongs: the applications folder plus the last component of the bundle's
    // path. It fits only bundles named TovakApp.
    std::string Destination() const { return (temp / "home/Applications/TovakApp").string(); }

    testing_support::TempDir temp;
    testing_support::AppWorld world;
    // Null until StartWith creates it, so a test may use it only after Start or StartExecutable.
    std::unique_ptr<RecordingHostFiles> files;
};

// Only the decision is tested here: the bundle paths are plain strings and nothing is created for
// them. Each case gets its own host and world, because a quit or a started timer would carry over
// into the next one.
TEST_F(RelaunchTest, OnlyBundlesBelowAVolumeRootRelaunch) {
    struct Case {
        std::string bundle;
        std::vector<std::string> roots;
        bool relaunches;
    } cases[] = {
        {"/Volumes/TOVAK TOOL/TovakApp", {"/Volumes"}, true},
        {"/volumes/TOOL/TovakApp", {"/Volumes"}, true},                     // the roots are compared without case
        {"/VolumesX/TOOL/TovakApp", {"/Volumes"}, false},                   // whole components only
        {"/run/media/owner/USB/TovakApp", {"/media", "/run/media"}, true},  // any removable volume
        {"/home/owner/Applications/TovakApp", {"/media", "/run/media", "/Volumes"}, false},
    };
    for (const auto& c : cases) {
        testing_support::TempDir fixture;
        platform::PosixHostFiles::Locations locations;
        locations.bundle = c.bundle;
        locations.volumeRoots = c.roots;
        locations.applicationsFolder = (fixture / "Applications").string();
        locations.procRoot = (fixture / "proc").string();
        RecordingHostFiles host(locations);
        testing_support::AppWorld caseWorld;
        caseWorld.UseHostFiles(host);
        caseWorld.App().ApplicationDidFinishLaunching();
        // A relaunching copy ends at once: no timer, no window.
        EXPECT_EQ(caseWorld.Loop().TimerStarted(), !c.relaunches) << c.bundle;
        // Quit and timer are checked as opposites, so a case that neither relaunches nor runs on
        // normally fails.
        EXPECT_EQ(caseWorld.Loop().QuitCalled(), c.relaunches) << c.bundle;
    }
}

// The launched path must be the copy's, not the bundle's. The resource shows that the tree is
// copied beyond the program itself, and the equal dates are what let a later start skip the
// copying.
TEST_F(RelaunchTest, CopiesTheBundleWithItsDatesAndLaunchesTheCopy) {
    const auto bundle = MakeBundle("/media/owner/TOVAK TOOL/TovakApp");
    Start(bundle, {(temp / "media").string()});

    EXPECT_THAT(files->launched, ElementsAre(Destination()));
    EXPECT_TRUE(fs::exists(fs::path(Destination()) / "share/tovak/readme"));
    EXPECT_EQ(files->ModificationTime(Destination()), files->ModificationTime(bundle));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(RelaunchTest, ACopyWithTheSameDateIsOnlyLaunched) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    // Makes the copy an earlier start would have left. CopyTree gets both paths as arguments, so
    // empty locations are enough.
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    // This file exists only in the copy, so it survives only if the copy is not replaced.
    WriteFile(fs::path(Destination()) / "marker", "kept");
    // Writing the marker moved the folder's date. It is set back to 1700000000, the value
    // MakeBundle gave the bundle, so that the two match again.
    SetModificationTime(Destination(), 1700000000);
    Start(bundle, {(temp / "media").string()});

    EXPECT_TRUE(fs::exists(fs::path(Destination()) / "marker"));
    EXPECT_THAT(files->launched, ElementsAre(Destination()));
}

TEST_F(RelaunchTest, ACopyWithAnotherDateIsReplacedAndItsLockCleared) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    // A file the bundle lacks: it would survive a copy merged over the old tree and disappears
    // only when the old tree is removed first.
    WriteFile(fs::path(Destination()) / "stale", "old");
    SetModificationTime(Destination(), 1600000000);
    // The lock comes last, since an ordinary user could not add the stale file to a folder without
    // write permission. Changing the mode leaves the modification date alone.
    chmod(Destination().c_str(), 0555);
    Start(bundle, {(temp / "media").string()});

    EXPECT_FALSE(fs::exists(fs::path(Destination()) / "stale"));
    EXPECT_TRUE(files->IsWritable(Destination()));
    EXPECT_EQ(files->ModificationTime(Destination()), files->ModificationTime(bundle));
}

// Any other date replaces the copy, a newer one too: the tool volume's copy is the one that belongs to the
// drive.
TEST_F(RelaunchTest, ACopyNewerThanTheVolumesIsReplacedToo) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    WriteFile(fs::path(Destination()) / "newer", "a later build");
    // Later than the bundle's 1700000000, so a test for older copies alone would wrongly keep this
    // one.
    SetModificationTime(Destination(), 1800000000);
    Start(bundle, {(temp / "media").string()});

    EXPECT_FALSE(fs::exists(fs::path(Destination()) / "newer"));
    EXPECT_EQ(files->ModificationTime(Destination()), files->ModificationTime(bundle));
    EXPECT_THAT(files->launched, ElementsAre(Destination()));
}

// The dates match, so no fresh copy replaces the locked folder. It can become writable only
// through a step of its own that does not depend on copying.
TEST_F(RelaunchTest, ALockedCopyIsUnlockedEvenWhenNoCopyFollows) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    chmod(Destination().c_str(), 0555);
    SetModificationTime(Destination(), 1700000000);
    Start(bundle, {(temp / "media").string()});

    EXPECT_TRUE(files->IsWritable(Destination()));
    EXPECT_THAT(files->launched, ElementsAre(Destination()));
}

TEST_F(RelaunchTest, AnAlreadyRunningCopyIsNeitherCopiedNorLaunched) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    fs::create_directories(temp / "proc/4242");
    // Follows Linux's process folder, where exe links to the image a process runs. The link's
    // target does not exist here, so the running copy has to be recognised from the path in the
    // link.
    fs::create_symlink(fs::path(Destination()) / "bin/tovak", temp / "proc/4242/exe");
    Start(bundle, {(temp / "media").string()});

    // The copy was never on disk, so its absence proves that nothing was copied. The program still
    // quits, leaving the field to the running one.
    EXPECT_FALSE(fs::exists(Destination()));
    EXPECT_THAT(files->launched, IsEmpty());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(RelaunchTest, AFailedCopyIsReportedAndNothingIsLaunched) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    // A plain file takes the name of the applications folder, so no folder can be created below it
    // and the copy has to fail.
    WriteFile(temp / "home/Applications", "a file where the folder should be");
    Start(bundle, {(temp / "media").string()});

    EXPECT_THAT(files->launched, IsEmpty());
    ASSERT_EQ(world.Toolkit().Alerts().size(), 1u);
    // The notice has to name the place that could not be written, not the bundle it came from.
    EXPECT_THAT(world.Toolkit().Alerts()[0].spec.message, testing::HasSubstr(Destination()));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// Only the program's own bundle is copied: a bare executable, a bin/ folder without the bundle's marker, a
// bundle that is a whole volume or that holds one are all refused with a notice, and nothing is copied.
TEST_F(RelaunchTest, OnlyARealBundleIsEverCopied) {
    // The bundle is the folder two levels above the executable: "TovakApp/bin/tovak" gives
    // TovakApp, while "bin/tovak" gives the stick itself. In the last case the mount point lies
    // inside TovakApp, so copying the bundle would take in another volume.
    const struct Case {
        const char* name;
        std::string executable;  // below media/owner/STICK
        bool marker;
        std::string mountPoint;  // below media/owner
    } cases[] = {
        {"bare executable on a stick", "tovak", false, "STICK"},
        {"bin folder without the marker", "TovakApp/bin/tovak", false, "STICK"},
        {"bundle at the volume's root", "bin/tovak", true, "STICK"},
        {"bundle holding a mounted volume", "TovakApp/bin/tovak", true, "STICK/TovakApp/share/other"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir fixture;
        const fs::path stick = fixture / "media/owner/STICK";
        const fs::path executable = stick / c.executable;
        WriteFile(executable, "#!/bin/sh\n");
        // For the bare executable, two levels up is media/owner, which holds this neighbouring
        // drive as well. Taking that folder for the bundle would sweep in the owner's photos.
        WriteFile(fixture / "media/owner/OTHER/holiday.jpg", "photo");
        if (c.marker) {
            WriteFile(executable.parent_path().parent_path() / build::kBundleMarker, "tovak");
        }
        testing_support::AppWorld caseWorld;
        // One line in the layout of Linux's mount table: device, mount point, type, options and
        // two numbers. It must be written before the launch that consults it.
        std::ofstream(caseWorld.MountsFile())
            << "/dev/sdz1 " << (fixture / "media/owner" / c.mountPoint).string() << " vfat rw 0 0\n";
        // Keeps the bundle derived from the executable and replaces only the surrounding
        // locations, so the derivation itself is under test.
        auto locations = platform::PosixHostFiles::ForExecutable(executable.string());
        locations.volumeRoots = {(fixture / "media").string()};
        locations.applicationsFolder = (fixture / "home/Applications").string();
        locations.procRoot = (fixture / "proc").string();
        RecordingHostFiles host(locations);
        caseWorld.UseHostFiles(host);
        caseWorld.App().ApplicationDidFinishLaunching();

        // Not even the applications folder may appear, which shows that the refusal comes before
        // any preparation for the copy.
        EXPECT_FALSE(fs::exists(fixture / "home/Applications")) << c.name;
        EXPECT_THAT(host.launched, IsEmpty()) << c.name;
        EXPECT_THAT(caseWorld.AlertMessages(),
                    ElementsAre(FormatText(caseWorld.Text("IDS_ERR_RELAUNCH_NOT_BUNDLE"), {executable.string()})))
            << c.name;
        EXPECT_FALSE(caseWorld.Loop().TimerStarted()) << c.name;
        EXPECT_TRUE(caseWorld.Loop().QuitCalled()) << c.name;
    }
}

// Started through the dynamic loader (FAT keeps no execute bits), the process's image is the loader: the
// program is the path the loader was given.
TEST_F(RelaunchTest, AProgramStartedThroughTheLoaderIsTheOneTheLoaderRuns) {
    const auto bundle = MakeBundle("/media/owner/TOVAK TOOL/TovakApp");
    const std::string program = bundle + "/bin/tovak";
    EXPECT_EQ(platform::PosixHostFiles::RunningExecutable("/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2", program),
              program);
    EXPECT_EQ(platform::PosixHostFiles::RunningExecutable("/lib/ld-linux-aarch64.so.1", program), program);
    // An image that is not the loader is the answer itself. The second argument is then ignored,
    // here a bare name that would not lead to any folder.
    EXPECT_EQ(platform::PosixHostFiles::RunningExecutable("/opt/tovak/bin/tovak", "tovak"), "/opt/tovak/bin/tovak");

    // Carries the result through to a launch: had the loader been taken for the program, its
    // folder would lie outside the volume root and nothing would be launched.
    StartExecutable(platform::PosixHostFiles::RunningExecutable("/lib64/ld-linux-x86-64.so.2", program),
                    {(temp / "media").string()});
    EXPECT_THAT(files->launched, ElementsAre(Destination()));
}

TEST_F(RelaunchTest, TheBundleAboveTheExecutablesBinFolderIsCopied) {
    const auto bundle = MakeBundle("/media/owner/TOVAK TOOL/TovakApp");
    StartExecutable(fs::path(bundle) / "bin/tovak", {(temp / "media").string()});

    EXPECT_THAT(files->launched, ElementsAre(Destination()));
    EXPECT_TRUE(fs::exists(fs::path(Destination()) / build::kBundleMarker));
}

// A FAT volume keeps no execute bits: the copy's programs get them back before it is launched.
TEST_F(RelaunchTest, TheCopyOfABundleFromAFatVolumeCanBeRun) {
    const auto bundle = MakeBundle("/media/owner/TOVAK TOOL/TovakApp");
    WriteFile(fs::path(bundle) / "bin/tovak-sim", "#!/bin/sh\n");
    chmod((fs::path(bundle) / "bin/tovak").c_str(), 0644);
    // A narrower mode than the first program's, to show that the execute bits follow the read bits
    // and are not one fixed mode.
    chmod((fs::path(bundle) / "bin/tovak-sim").c_str(), 0600);
    Start(bundle, {(temp / "media").string()});

    ASSERT_THAT(files->launched, ElementsAre(Destination()));
    // Every class that may read may now execute: 0644 becomes 0755, and 0600 below becomes 0700,
    // with nothing added for group and others.
    EXPECT_EQ(fs::status(fs::path(Destination()) / "bin/tovak").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    EXPECT_EQ(fs::status(fs::path(Destination()) / "bin/tovak-sim").permissions(), fs::perms::owner_all);
    // The resources stay as they were.
    EXPECT_EQ(fs::status(fs::path(Destination()) / "share/tovak/readme").permissions() & fs::perms::owner_exec,
              fs::perms::none);
}

// The locations are built by hand because StartWith creates the host and launches in one go,
// leaving no moment to set launchSucceeds in between.
TEST_F(RelaunchTest, AFailedLaunchOfTheCopyIsReported) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    platform::PosixHostFiles::Locations locations;
    locations.bundle = bundle;
    locations.volumeRoots = {(temp / "media").string()};
    locations.applicationsFolder = (temp / "home/Applications").string();
    locations.procRoot = (temp / "proc").string();
    fs::create_directories(locations.procRoot);
    RecordingHostFiles host(locations);
    host.launchSucceeds = false;
    world.UseHostFiles(host);
    world.App().ApplicationDidFinishLaunching();

    EXPECT_THAT(host.launched, ElementsAre(Destination()));
    EXPECT_THAT(world.AlertMessages(), ElementsAre(FormatText(world.Text("IDS_ERR_RELAUNCH_LAUNCH"), {Destination()})));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

// Uses the real LaunchApplication, so processes are started. A missing bundle and a program
// without execute bits must both come back as false; the last call differs from the second only in
// the mode.
TEST_F(RelaunchTest, LaunchingSaysWhetherTheProgramStarted) {
    const auto bundle = MakeBundle("/home/owner/Applications/TovakApp");
    platform::PosixHostFiles host({});
    EXPECT_FALSE(host.LaunchApplication((temp / "nowhere").string()));
    chmod((fs::path(bundle) / "bin/tovak").c_str(), 0644);
    EXPECT_FALSE(host.LaunchApplication(bundle));
    chmod((fs::path(bundle) / "bin/tovak").c_str(), 0755);
    EXPECT_TRUE(host.LaunchApplication(bundle));
}

// The copy starts with the arguments of the program that launches it: one started with --simulate DIR from
// the tool volume goes on with the same simulated drives. The launched program writes them into a pipe,
// which the test reads as soon as it has started.
TEST_F(RelaunchTest, TheLaunchedCopyKeepsTheArguments) {
    const auto bundle = MakeBundle("/home/owner/Applications/TovakApp");
    const fs::path pipe = temp / "arguments";
    // Opening a pipe waits for the other end, so the script and the test meet here without any
    // delay or polling. The assertion on the launch keeps the test from waiting for a writer that
    // never started.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // printf repeats its format for each argument, so every one ends in a bar. The quoted "$@"
    // keeps the folder with blanks as one argument; if the launch had split it, extra bars would
    // show.
    WriteFile(fs::path(bundle) / "bin/tovak", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + pipe.string() + "'\n");
    chmod((fs::path(bundle) / "bin/tovak").c_str(), 0755);
    platform::PosixHostFiles::Locations locations;
    locations.launchArguments = {"--simulate", "/home/owner/drives with blanks", "-style", "fusion"};
    ASSERT_TRUE(platform::PosixHostFiles(locations).LaunchApplication(bundle));
    std::ifstream written(pipe);
    std::string arguments;
    // The script writes no newline, so the read ends when the script closes its end of the pipe.
    std::getline(written, arguments);
    EXPECT_EQ(arguments, "--simulate|/home/owner/drives with blanks|-style|fusion|");
}

}  // namespace
