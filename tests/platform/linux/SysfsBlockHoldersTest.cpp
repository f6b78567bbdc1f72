// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/SysfsBlockHolders.h"
#include "sim/SysfsTree.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;

// A USB disk sdb whose partition 1 holds an encrypted container dm-0 with two logical volumes in it, laid out
// as the kernel lays out sysfs, and read through the block class.
class SysfsBlockHoldersTest : public testing::Test {
protected:
    SysfsBlockHoldersTest() {
        const fs::path usb = tree_.AddUsbDevice(2, 1, 0x3d5a, 0x0107, std::string("TVK0001"));
        sdb1_ = tree_.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 2}) / "sdb1";
        const fs::path container = tree_.AddMappedDevice("dm-0", sdb1_, "luks-sdb1", "CRYPT-LUKS2-0-luks-sdb1");
        tree_.AddMappedDevice("dm-2", container, "vg-home", "LVM-2");
        tree_.AddMappedDevice("dm-1", container, "vg-root", "LVM-1");
        EXPECT_FALSE(tree_.Failure().has_value()) << *tree_.Failure();
    }

    testing_support::TempDir folder_;
    sim::SysfsTree tree_{folder_ / "sys/devices"};
    platform::SysfsBlockHolders holders_{folder_ / "sys/class/block"};
    fs::path sdb1_;
};

TEST_F(SysfsBlockHoldersTest, GivesTheDirectHoldersInNameOrder) {
    EXPECT_THAT(holders_.HoldersOf("sdb1"), Optional(ElementsAre("dm-0")));
    EXPECT_THAT(holders_.HoldersOf("dm-0"), Optional(ElementsAre("dm-1", "dm-2")));
    EXPECT_THAT(holders_.HoldersOf("dm-1"), Optional(IsEmpty()));
    // A disk's holders are its own, not its partitions'.
    EXPECT_THAT(holders_.HoldersOf("sdb"), Optional(IsEmpty()));
}

TEST_F(SysfsBlockHoldersTest, ADeviceThatIsNotThereHasNoHolders) {
    EXPECT_THAT(holders_.HoldersOf("sdz"), Optional(IsEmpty()));
}

TEST_F(SysfsBlockHoldersTest, HoldersThatCannotBeListedAreAFailure) {
    fs::remove_all(sdb1_ / "holders");
    std::ofstream(sdb1_ / "holders") << "";
    EXPECT_EQ(holders_.HoldersOf("sdb1"), std::nullopt);
}

TEST_F(SysfsBlockHoldersTest, ANameThatIsNotOneKernelNameIsAFailure) {
    for (const char* name : {"", ".", "..", "../block/sdb1", "sdb/sdb1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(holders_.HoldersOf(name), std::nullopt);
    }
}

}  // namespace
