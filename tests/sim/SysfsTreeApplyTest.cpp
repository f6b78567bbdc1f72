// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/VirtualClock.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SimulatedHost.h"
#include "sim/SysfsTree.h"
#include "support/DriveRecords.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using sim::SysfsTree;
using Writing = sim::SysfsTree::Writing;

// Everything below `folder` without following links: each path (relative) with what it is and holds.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            listing[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            listing[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            listing[name] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return listing;
}

// Every file's modification time, to tell which were written.
std::map<std::string, fs::file_time_type> WriteTimes(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            times[entry.path().lexically_relative(folder).string()] = entry.last_write_time();
        }
    }
    return times;
}

// Sets every file's modification time far back, so that a file written after shows a later one.
void AgeFiles(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        }
    }
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class SysfsTreeApplyTest : public testing::Test {
protected:
    fs::path Root() const { return folder / "sys" / "devices"; }
    fs::path Sys() const { return folder / "sys"; }

    // One or two drives, each a USB device with two disks (the first with a partition), and a mapped
    // device on the first drive's partition.
    void LayOut(SysfsTree& tree, int drives) {
        for (int port = 1; port <= drives; ++port) {
            const std::string serial = "TVK" + std::to_string(port);
            const auto usb = tree.AddUsbDevice(2, port, 0x3d5a, 0x0107, serial);
            const std::string first = port == 1 ? "sdb" : "sdd";
            const std::string second = port == 1 ? "sdc" : "sde";
            const auto disk = tree.AddUsbDisk(usb, 0, {first, "ZOLMERA", "TOVAK DISK1", 1});
            tree.AddUsbDisk(usb, 1, {second, "ZOLMERA", "TOVAK DISK2", 0});
            if (port == 1) {
                tree.AddMappedDevice("dm-0", disk / "sdb1", "luks-sdb1", "CRYPT-LUKS2-0-luks-sdb1");
            }
        }
    }

    // What writing the layout at once gives, in a folder of its own.
    std::map<std::string, std::string> WrittenAtOnce(int drives) {
        const testing_support::TempDir elsewhere;
        SysfsTree tree(elsewhere / "sys" / "devices");
        LayOut(tree, drives);
        EXPECT_FALSE(tree.Failure());
        return Listing(elsewhere / "sys");
    }

    // Lays the tree out for Apply and applies it; whether anything was written or removed.
    bool Apply(int drives) {
        SysfsTree tree(Root(), Writing::kOnApply);
        LayOut(tree, drives);
        const bool changed = tree.Apply();
        EXPECT_FALSE(tree.Failure());
        return changed;
    }

    testing_support::TempDir folder;
};

TEST_F(SysfsTreeApplyTest, AppliedTreeIsTheTreeWrittenAtOnce) {
    EXPECT_TRUE(Apply(2));
    EXPECT_EQ(Listing(Sys()), WrittenAtOnce(2));
}

TEST_F(SysfsTreeApplyTest, ATreeAlreadyInPlaceIsLeftUntouched) {
    ASSERT_TRUE(Apply(1));
    AgeFiles(Sys());
    const auto before = WriteTimes(Sys());

    EXPECT_FALSE(Apply(1));
    EXPECT_EQ(WriteTimes(Sys()), before);
    EXPECT_EQ(Listing(Sys()), WrittenAtOnce(1));
}

TEST_F(SysfsTreeApplyTest, EveryKindOfDamageIsRepaired) {
    ASSERT_TRUE(Apply(1));
    const fs::path usb = Root() / "pci0000:00/0000:00:14.0/usb2/2-1";
    const fs::path scsi = usb / "2-1:1.0/host0/target0:0:0/0:0:0:0";
    fs::remove(usb / "idVendor");           // a file gone
    WriteText(scsi / "model", "OTHER\n");   // a file changed
    WriteText(usb / "stray", "1\n");        // a file too many
    fs::remove(scsi / "block/sdb/device");  // a link that points elsewhere
    fs::create_directory_symlink("../..", scsi / "block/sdb/device");
    fs::remove_all(scsi / "block/sdb/sdb1");            // a folder gone, with what was in it
    fs::create_directories(Sys() / "class/block/sdz");  // a folder where a link belongs, or none
    fs::remove(Sys() / "class/block/sdc");
    fs::create_directory(Sys() / "class/block/sdc");

    EXPECT_TRUE(Apply(1));
    EXPECT_EQ(Listing(Sys()), WrittenAtOnce(1));
}

TEST_F(SysfsTreeApplyTest, ADriveThatWentLeavesNothingBehind) {
    ASSERT_TRUE(Apply(2));
    EXPECT_TRUE(Apply(1));
    EXPECT_EQ(Listing(Sys()), WrittenAtOnce(1));
}

TEST_F(SysfsTreeApplyTest, RemovingADeviceFromTheLayoutTakesItsBlockClassLinksToo) {
    SysfsTree tree(Root(), Writing::kOnApply);
    LayOut(tree, 2);
    tree.RemoveUsbDevice(Root() / "pci0000:00/0000:00:14.0/usb2/2-2");
    tree.Apply();

    EXPECT_EQ(Listing(Sys()), WrittenAtOnce(1));
}

// The simulated host, started again on a folder whose drives did not change, writes none of its files, and
// repairs a tree that was damaged meanwhile.
TEST(SimulatedHostRestart, WritesNothingWhenNothingChangedAndRepairsADamagedTree) {
    const testing_support::TempDir folder;
    platform::VirtualClock clock{sim_test::kStart};
    platform::HeadlessEventLoop loop{clock};
    sim::SimBus bus{loop, clock};
    const sim::SimStore store{folder / "drives"};
    bus.Attach(sim::MakeOnePasswordDrive("TVK1", sim_test::kFirst, sim_test::kStart));
    std::optional<sim::SimulatedHost> host(std::in_place, store, bus);
    const auto written = Listing(folder.Path());
    host.reset();
    AgeFiles(folder.Path());
    const auto times = WriteTimes(folder.Path());

    host.emplace(store, bus);
    EXPECT_EQ(WriteTimes(folder.Path()), times);
    EXPECT_EQ(Listing(folder.Path()), written);

    host.reset();
    fs::remove_all(folder / "drives/sys/devices/pci0000:00");
    host.emplace(store, bus);
    EXPECT_EQ(Listing(folder.Path()), written);
}

}  // namespace
