// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "platform/linux/ProcMountTable.h"
#include "support/TempDir.h"

namespace platform {
// Stands in the namespace of MountedFileSystem because GoogleTest looks it up by the type of its
// argument.
void PrintTo(const MountedFileSystem& mounted, std::ostream* out) {
    *out << '{' << mounted.mountedFrom << " on " << mounted.mountPoint << '}';
}
}  // namespace platform

namespace {

using platform::MountedFileSystem;
using Table = std::vector<MountedFileSystem>;

class ProcMountTableTest : public ::testing::Test {
protected:
    // Replaces the whole file. The stream closes on return, so the text is on disk before the
    // table is read.
    void WriteMounts(const std::string& text) {
        std::ofstream out(mounts_);
        out << text;
    }

    testing_support::TempDir temp_;
    // Only a path: the file does not exist until WriteMounts runs, which MissingFileCannotBeRead
    // relies on.
    std::filesystem::path mounts_ = temp_ / "mounts";
    platform::ProcMountTable table_{mounts_};
};

TEST_F(ProcMountTableTest, ReadsSourceAndMountPointAndUndoesTheKernelsEscapes) {
    // An escape is a backslash and three octal digits for one byte: \040 is 32, a blank, and \134
    // is 92, a backslash. The last line holds what must stay as written: \04e and \9 lack digits,
    // and \400 would be 256, more than a byte holds.
    WriteMounts(
        "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
        "/dev/sda2 / ext4 rw,relatime 0 0\n"
        "/dev/sdc1 /media/owner/TOVAK\\040TOOL vfat rw,nosuid,nodev,uid=1000 0 0\n"
        "/dev/sdd1 /media/owner/tab\\011new\\012line\\134back vfat rw 0 0\n"
        "/dev/my\\040disk /mnt/\\040lead\\040and\\040trail\\040 ext4 rw 0 0\n"
        "/dev/sde1 /mnt/not\\04escape\\9\\400 vfat rw 0 0\n");
    EXPECT_EQ(table_.MountedFileSystems(),
              (Table{
                  {"sysfs", "/sys"},
                  {"/dev/sda2", "/"},
                  {"/dev/sdc1", "/media/owner/TOVAK TOOL"},
                  {"/dev/sdd1", "/media/owner/tab\tnew\nline\\back"},
                  {"/dev/my disk", "/mnt/ lead and trail "},
                  {"/dev/sde1", "/mnt/not\\04escape\\9\\400"},
              }));
}

TEST_F(ProcMountTableTest, SkipsLinesWithoutAMountPoint) {
    // The first three lines are empty, without a second field, or blank. The last one separates
    // its fields with a tab and ends without a newline, yet counts.
    WriteMounts("\n/dev/sdb\n  \n/dev/sdc1\t/media/c vfat rw 0 0");
    EXPECT_EQ(table_.MountedFileSystems(), (Table{{"/dev/sdc1", "/media/c"}}));
}

TEST_F(ProcMountTableTest, IsReadAfreshOnEveryCall) {
    WriteMounts("/dev/sdc1 /media/a vfat rw 0 0\n");
    EXPECT_EQ(table_.MountedFileSystems(), (Table{{"/dev/sdc1", "/media/a"}}));
    // An empty file is an empty table, unlike a missing one, which gives nullopt.
    WriteMounts("");
    EXPECT_EQ(table_.MountedFileSystems(), Table{});
}

TEST_F(ProcMountTableTest, MissingFileCannotBeRead) {
    EXPECT_EQ(table_.MountedFileSystems(), std::nullopt);
}

TEST(ProcMountTableOfThisProcess, ListsTheRootFileSystem) {
    std::optional<Table> table = platform::ProcMountTable().MountedFileSystems();
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(
        std::any_of(table->begin(), table->end(), [](const MountedFileSystem& m) { return m.mountPoint == "/"; }));
}

}  // namespace
