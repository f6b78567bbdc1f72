#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/AppDelegate.h"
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
    void LaunchApplication(const std::string& bundle) override { launched.push_back(bundle); }
    std::vector<std::string> launched;
};

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

void SetModificationTime(const fs::path& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class RelaunchTest : public testing::Test {
protected:
    // A bundle with an executable and a resource, at `bundle` below the fixture root.
    std::string MakeBundle(const std::string& bundle) {
        const fs::path root = temp / bundle.substr(1);
        WriteFile(root / "bin/tovak", "#!/bin/sh\n");
        WriteFile(root / "share/tovak/readme", "resource");
        SetModificationTime(root / "bin/tovak", 1700000000);
        SetModificationTime(root, 1700000000);
        return root.string();
    }

    void Start(const std::string& bundlePath, std::vector<std::string> roots) {
        platform::PosixHostFiles::Locations locations;
        locations.bundle = bundlePath;
        locations.volumeRoots = std::move(roots);
        locations.applicationsFolder = (temp / "home/Applications").string();
        locations.procRoot = (temp / "proc").string();
        fs::create_directories(locations.procRoot);
        files = std::make_unique<RecordingHostFiles>(locations);
        world.UseHostFiles(*files);
        world.App().ApplicationDidFinishLaunching();
    }

    std::string Destination() const { return (temp / "home/Applications/TovakApp").string(); }

    testing_support::TempDir temp;
    testing_support::AppWorld world;
    std::unique_ptr<RecordingHostFiles> files;
};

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
        EXPECT_EQ(caseWorld.Loop().QuitCalled(), c.relaunches) << c.bundle;
    }
}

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
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    WriteFile(fs::path(Destination()) / "marker", "kept");
    SetModificationTime(Destination(), 1700000000);
    Start(bundle, {(temp / "media").string()});

    EXPECT_TRUE(fs::exists(fs::path(Destination()) / "marker"));
    EXPECT_THAT(files->launched, ElementsAre(Destination()));
}

TEST_F(RelaunchTest, ACopyWithAnotherDateIsReplacedAndItsLockCleared) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    ASSERT_TRUE(platform::PosixHostFiles({}).CopyTree(bundle, Destination()));
    WriteFile(fs::path(Destination()) / "stale", "old");
    SetModificationTime(Destination(), 1600000000);
    chmod(Destination().c_str(), 0555);
    Start(bundle, {(temp / "media").string()});

    EXPECT_FALSE(fs::exists(fs::path(Destination()) / "stale"));
    EXPECT_TRUE(files->IsWritable(Destination()));
    EXPECT_EQ(files->ModificationTime(Destination()), files->ModificationTime(bundle));
}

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
    fs::create_symlink(fs::path(Destination()) / "bin/tovak", temp / "proc/4242/exe");
    Start(bundle, {(temp / "media").string()});

    EXPECT_FALSE(fs::exists(Destination()));
    EXPECT_THAT(files->launched, IsEmpty());
    EXPECT_TRUE(world.Loop().QuitCalled());
}

TEST_F(RelaunchTest, AFailedCopyIsReportedAndNothingIsLaunched) {
    const auto bundle = MakeBundle("/media/owner/TOOL/TovakApp");
    WriteFile(temp / "home/Applications", "a file where the folder should be");
    Start(bundle, {(temp / "media").string()});

    EXPECT_THAT(files->launched, IsEmpty());
    ASSERT_EQ(world.Toolkit().Alerts().size(), 1u);
    EXPECT_THAT(world.Toolkit().Alerts()[0].spec.message, testing::HasSubstr(Destination()));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

}  // namespace
