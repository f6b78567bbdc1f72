// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BuildConstants.h"
#include "disk/ToolPartition.h"
#include "platform/linux/PosixHostFiles.h"
#include "platform/linux/ProcMountTable.h"
#include "support/FakeDiskOperations.h"
#include "support/MapHolders.h"
#include "support/TempDir.h"

// Whether the sanitizers instrument this build, whose program is no measure of the one that ships.
#if defined(__SANITIZE_ADDRESS__)
#define TOVAK_INSTRUMENTED_BUILD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVAK_INSTRUMENTED_BUILD
#endif
#endif

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing_support::FakeDiskOperations;

TEST(FirstPartitionDeviceTest, AppendsOneOrP1AfterANameEndingInADigit) {
    EXPECT_EQ(disk::FirstPartitionDevice("sdd"), "/dev/sdd1");
    EXPECT_EQ(disk::FirstPartitionDevice("sdab"), "/dev/sdab1");
    EXPECT_EQ(disk::FirstPartitionDevice("nvme0n1"), "/dev/nvme0n1p1");
    EXPECT_EQ(disk::FirstPartitionDevice("mmcblk0"), "/dev/mmcblk0p1");
}

// The format on the recorded disk operations, the real mount-table reader on a mounts file of the test's
// own, and holders from a map.
class FormatDriveTest : public testing::Test {
protected:
    FormatDriveTest() {
        Mount({});
        disks.FollowMountsFile(folder / "mounts");
    }

    void Mount(const std::vector<std::string>& devices) {
        std::ofstream file(folder / "mounts");
        file << "/dev/vda1 / ext4 rw 0 0\n";
        for (const auto& device : devices) {
            file << device << " /media/owner/TOVAK\\040TOOL vfat rw 0 0\n";
        }
    }

    platform::DiskResult Format(const std::string& name, const std::vector<std::string>& media) {
        return disk::FormatDrive(name, media, mounts, holders, disks, &failure);
    }

    testing_support::TempDir folder;
    platform::ProcMountTable mounts{folder / "mounts"};
    testing_support::MapHolders holders;
    FakeDiskOperations disks;
    disk::ReleaseFailure failure;
};

TEST_F(FormatDriveTest, ErasesTheToolAreasWholeDiskWithTheToolLabel) {
    EXPECT_TRUE(Format("sdd", {"sdd", "sdd1"}).Succeeded());
    EXPECT_THAT(disks.Calls(), ElementsAre("erase sdd TOVAK TOOL"));
}

TEST_F(FormatDriveTest, RefusesEveryOtherNameWithoutTouchingIt) {
    // The tool area's media of this drive, a partition of it, another drive's disk, the computer's disk, and
    // a drive whose tool area has no disk.
    const struct {
        const char* name;
        std::vector<std::string> toolAreaMedia;
    } cases[] = {
        {"sdd1", {"sdd", "sdd1"}},
        {"sdg", {"sdd"}},
        {"sda", {"sdd", "sdd1"}},
        {"sdd", {}},
        {"", {}},
    };
    Mount({"/dev/sdd1"});
    for (const auto& [name, media] : cases) {
        const auto result = Format(name, media);
        EXPECT_EQ(result.errorName, disk::kDiskErrorNotTheDrivesToolDisk) << name;
        EXPECT_THAT(disks.Calls(), IsEmpty()) << name;
    }
}

TEST_F(FormatDriveTest, PassesTheDiskServicesFailureOn) {
    disks.QueueResult(platform::DiskResult::Failure(platform::kDiskErrorTimedOut, "no answer"));
    EXPECT_EQ(Format("sdd", {"sdd"}).errorName, platform::kDiskErrorTimedOut);
}

// The disk service wipes the table under a mounted partition, and a loop disk has no drive to find its
// partitions by: every medium of the tool area is released by its device first, with what is built on it.
TEST_F(FormatDriveTest, ReleasesTheToolDisksVolumesAndHoldersByDeviceFirst) {
    Mount({"/dev/sdd1"});
    holders.holders["sdd1"] = std::vector<std::string>{"dm-0"};

    EXPECT_TRUE(Format("sdd", {"sdd", "sdd1"}).Succeeded());
    EXPECT_THAT(disks.Calls(), ElementsAre("release dm-0", "unmount sdd1", "erase sdd TOVAK TOOL"));
}

TEST_F(FormatDriveTest, AToolDiskThatStaysInUseIsNotErased) {
    Mount({"/dev/sdd1"});
    holders.holders["sdd1"] = std::vector<std::string>{"dm-0"};
    disks.QueueResult(platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.Failed", "busy"));

    const auto result = Format("sdd", {"sdd", "sdd1"});

    EXPECT_EQ(result.errorName, platform::kDiskErrorToolDiskInUse);
    EXPECT_THAT(disks.Calls(), ElementsAre("release dm-0"));
    EXPECT_EQ(failure.bsdName, "dm-0");
}

// A bundle in the test's folder, copied with the real file operations onto a "volume" folder that the
// mounts file of the test says is mounted from a partition.
class CopyToolFileTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bundle / "bin");
        fs::create_directories(bundle / "share/tovak");
        Write(bundle / "bin/tovak", "program");
        Write(bundle / "share/tovak/texts", "texts");
        Write(bundle / build::kBundleMarker, "");
    }

    // A mounts-file field, with the kernel's escape for a blank.
    static std::string Escaped(const fs::path& path) {
        std::string field;
        for (const char c : path.string()) {
            field += c == ' ' ? std::string("\\040") : std::string(1, c);
        }
        return field;
    }

    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void Mount(const std::string& line) {
        std::ofstream(folder / "mounts") << "/dev/vda1 / ext4 rw 0 0\n" << line << "\n";
    }

    platform::PosixHostFiles::Locations Locations() const {
        platform::PosixHostFiles::Locations locations;
        locations.bundle = bundle.string();
        return locations;
    }

    std::vector<std::string> CopiedEntries(const fs::path& copy) const {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(copy)) {
            entries.push_back(fs::relative(entry.path(), copy).string() + (entry.is_directory() ? "/" : ""));
        }
        return entries;
    }

    testing_support::TempDir folder;
    fs::path bundle = folder / "apps/tovak-1.0";
    fs::path volume = folder / "media/owner/TOVAK TOOL";
    platform::ProcMountTable mounts{folder / "mounts"};
    platform::PosixHostFiles files{Locations()};
};

TEST_F(CopyToolFileTest, CopiesTheBundleAsTovakAppMacAppBelowTheMountPointAsTheTableGivesIt) {
    fs::create_directories(volume);
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");

    const auto result = disk::CopyToolFile("sdd", mounts, files);

    EXPECT_EQ(result.outcome, disk::CopyOutcome::kCopied);
    EXPECT_EQ(result.source, bundle.string());
    EXPECT_EQ(result.destination, (volume / "TovakAppMac.app").string());
    EXPECT_EQ(Read(volume / "TovakAppMac.app/bin/tovak"), "program");
    EXPECT_EQ(Read(volume / "TovakAppMac.app/share/tovak/texts"), "texts");
}

TEST_F(CopyToolFileTest, ANameEndingInADigitLooksForItsP1Partition) {
    fs::create_directories(volume);
    Mount("/dev/mmcblk0p1 " + Escaped(volume) + " vfat rw 0 0");
    EXPECT_EQ(disk::CopyToolFile("mmcblk0", mounts, files).outcome, disk::CopyOutcome::kCopied);
}

TEST_F(CopyToolFileTest, AVolumeThatIsNotMountedCopiesNothing) {
    fs::create_directories(volume);
    // Only an exact match counts: partition 10, or the whole disk, is not partition 1.
    for (const char* line : {"/dev/sdd10 /media/other vfat rw 0 0", "/dev/sdd /media/other vfat rw 0 0", ""}) {
        Mount(line);
        EXPECT_EQ(disk::CopyToolFile("sdd", mounts, files).outcome, disk::CopyOutcome::kNotMounted) << line;
    }
    fs::remove(folder / "mounts");
    EXPECT_EQ(disk::CopyToolFile("sdd", mounts, files).outcome, disk::CopyOutcome::kNotMounted) << "no table";
    EXPECT_TRUE(fs::is_empty(volume));
}

TEST_F(CopyToolFileTest, ABundleAlreadyOnTheVolumeIsNotOverwritten) {
    fs::create_directories(volume / "TovakAppMac.app");
    Write(volume / "TovakAppMac.app/kept", "kept");
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");

    const auto result = disk::CopyToolFile("sdd", mounts, files);

    EXPECT_EQ(result.outcome, disk::CopyOutcome::kFailed);
    EXPECT_EQ(result.destination, (volume / "TovakAppMac.app").string());
    EXPECT_THAT(CopiedEntries(volume / "TovakAppMac.app"), ElementsAre("kept"));
}

TEST_F(CopyToolFileTest, ACopyThatCannotBeWrittenFails) {
    // The "mount point" is a file: nothing can be made below it.
    fs::create_directories(volume.parent_path());
    Write(volume, "not a folder");
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");
    EXPECT_EQ(disk::CopyToolFile("sdd", mounts, files).outcome, disk::CopyOutcome::kFailed);
}

// The real file operations on a volume with as much free space as the test says, whose copy may fail after
// it has written part of the bundle.
class ToolVolumeFiles : public platform::PosixHostFiles {
public:
    using PosixHostFiles::PosixHostFiles;
    std::optional<std::uint64_t> FreeSpace(const std::string& folder) const override {
        return free ? free : PosixHostFiles::FreeSpace(folder);
    }
    bool CopyBundleToFatVolume(const std::string& source, const std::string& destination) override {
        return PosixHostFiles::CopyBundleToFatVolume(source, destination) && !failAfterCopying;
    }

    std::optional<std::uint64_t> free;
    bool failAfterCopying = false;
};

TEST_F(CopyToolFileTest, ABundleThatDoesNotFitIsNotCopiedAndBothSizesAreTold) {
    fs::create_directories(volume);
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");
    ToolVolumeFiles small(Locations());
    const auto needed = small.BundleSizeOnVolume(bundle.string(), volume.string());
    ASSERT_TRUE(needed.has_value());
    small.free = *needed - 1;

    const auto result = disk::CopyToolFile("sdd", mounts, small);

    EXPECT_EQ(result.outcome, disk::CopyOutcome::kDoesNotFit);
    EXPECT_EQ(result.bytesNeeded, *needed);
    EXPECT_EQ(result.bytesFree, *needed - 1);
    EXPECT_EQ(result.mountPoint, volume.string());
    EXPECT_TRUE(fs::is_empty(volume));

    small.free = *needed;
    EXPECT_EQ(disk::CopyToolFile("sdd", mounts, small).outcome, disk::CopyOutcome::kCopied);
}

TEST_F(CopyToolFileTest, WhatAFailedCopyWroteIsRemoved) {
    fs::create_directories(volume);
    Write(volume / "kept", "the volume's own");
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");
    ToolVolumeFiles failing(Locations());
    failing.failAfterCopying = true;

    EXPECT_EQ(disk::CopyToolFile("sdd", mounts, failing).outcome, disk::CopyOutcome::kFailed);
    EXPECT_THAT(CopiedEntries(volume), ElementsAre("kept"));
}

// Each file takes whole allocation units of the volume, each folder one.
TEST_F(CopyToolFileTest, TheSizeOnTheVolumeCountsWholeAllocationUnits) {
    const auto size = files.BundleSizeOnVolume(bundle.string(), folder.Path().string());
    ASSERT_TRUE(size.has_value());
    const std::uint64_t unit = files.AllocationUnit(folder.Path().string()).value();
    // The bundle's folder, bin/, bin/tovak, share/, share/tovak/ and its texts; the empty marker takes none.
    EXPECT_EQ(*size, 6 * unit);
    EXPECT_EQ(files.BundleSizeOnVolume((folder / "missing").string(), folder.Path().string()), std::nullopt);
}

// The program that the build makes, with its resources, fits the tool volume (about 19.4 MB free on its
// 20 MiB) with room to spare: at most half of it.
TEST(BuiltBundleTest, FitsTheToolVolumeWithRoomToSpare) {
#ifdef TOVAK_INSTRUMENTED_BUILD
    GTEST_SKIP() << "a build instrumented for the sanitizers is not what goes onto the drive";
#endif
    platform::PosixHostFiles::Locations locations;
    locations.bundle = TOVAK_BUILT_BUNDLE;
    const platform::PosixHostFiles files(locations);
    testing_support::TempDir volume;
    const auto size = files.BundleSizeOnVolume(TOVAK_BUILT_BUNDLE, volume.Path().string());
    ASSERT_TRUE(size.has_value());
    EXPECT_LE(*size, 19'400'000u / 2) << "bytes on the tool volume";
}

// What a FAT volume can hold: links inside the bundle become what they lead to, the rest stays behind.
TEST_F(CopyToolFileTest, TheCopyTakesFoldersAndRegularFilesAndFollowsNoLinkOutOfTheBundle) {
    const fs::path resources = bundle / "share/tovak";
    fs::create_directories(folder / "outside");
    Write(folder / "outside/secret", "not the application's");
    fs::create_directories(resources / "docs");
    Write(resources / "docs/readme", "readme");
    fs::create_symlink("texts", resources / "texts-link");
    fs::create_directory_symlink("docs", resources / "docs-link");
    // The bundle root lies outside its resources folder: in a system prefix it is /usr.
    fs::create_directory_symlink("../..", resources / "root-link");
    fs::create_symlink(folder / "outside/secret", resources / "out-file");
    fs::create_directory_symlink(folder / "outside", resources / "out-folder");
    fs::create_directory_symlink("..", resources / "loop");
    fs::create_symlink("missing", resources / "dangling");
    ASSERT_EQ(::mkfifo((resources / "pipe").c_str(), 0600), 0);
    fs::create_directories(volume);
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");

    ASSERT_EQ(disk::CopyToolFile("sdd", mounts, files).outcome, disk::CopyOutcome::kCopied);

    const fs::path copy = volume / "TovakAppMac.app";
    EXPECT_THAT(CopiedEntries(copy),
                UnorderedElementsAre("bin/",
                                     "bin/tovak",
                                     "share/",
                                     "share/tovak/",
                                     "share/tovak/bundle-marker",
                                     "share/tovak/texts",
                                     "share/tovak/texts-link",
                                     "share/tovak/docs/",
                                     "share/tovak/docs/readme",
                                     "share/tovak/docs-link/",
                                     "share/tovak/docs-link/readme"));
    EXPECT_FALSE(fs::is_symlink(copy / "share/tovak/texts-link"));
    EXPECT_EQ(Read(copy / "share/tovak/texts-link"), "texts");
}

// Installed in a system prefix the bundle is /usr: only the program's own files go onto the volume (the
// simulator tool beside it is no part of the drive's copy).
TEST_F(CopyToolFileTest, ABundleInASharedPrefixCopiesOnlyTheProgramsOwnParts) {
    Write(bundle / "bin/tovak-sim", "simulator");
    Write(bundle / "bin/other-program", "someone else's");
    fs::create_directories(bundle / "share/other");
    Write(bundle / "share/other/data", "someone else's");
    fs::create_directories(bundle / "lib");
    Write(bundle / "lib/libother.so", "someone else's");
    fs::create_directories(volume);
    Mount("/dev/sdd1 " + Escaped(volume) + " vfat rw 0 0");

    ASSERT_EQ(disk::CopyToolFile("sdd", mounts, files).outcome, disk::CopyOutcome::kCopied);

    EXPECT_THAT(CopiedEntries(volume / "TovakAppMac.app"),
                UnorderedElementsAre(
                    "bin/", "bin/tovak", "share/", "share/tovak/", "share/tovak/bundle-marker", "share/tovak/texts"));
}

}  // namespace
