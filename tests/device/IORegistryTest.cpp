// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "device/IORegistry.h"
#include "platform/linux/SysfsRegistry.h"
#include "support/SysfsFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SysfsDisk;
using testing_support::SysfsFixture;
using testing_support::TempDir;
using Names = std::vector<std::string>;

constexpr std::uint16_t kVendor = build::kVendorId;
constexpr std::uint16_t kProduct = build::kProductId;

SysfsDisk TovakDisk(const std::string& kernelName, int area) {
    return {kernelName, "ZOLMERA", "TOVAK DISK" + std::to_string(area), 1};
}

class MediaScanTest : public ::testing::Test {
protected:
    // Adds a drive with two areas and the tool area as three logical units, their disks named sd<first>,
    // sd<first + 1> and sd<first + 2>. Returns the drive's USB device folder.
    fs::path AddDrive(int bus, int port, const std::string& serial, char firstDisk) {
        fs::path drive = sysfs_.AddUsbDevice(bus, port, kVendor, kProduct, serial);
        for (int area = 1; area <= 3; ++area) {
            std::string kernelName = std::string("sd") + static_cast<char>(firstDisk + area - 1);
            sysfs_.AddUsbDisk(drive, area - 1, TovakDisk(kernelName, area));
        }
        return drive;
    }

    // A computer with a keyboard, a USB stick before the drive and a USB disk after it, and its own disk.
    void AddBusyComputer() {
        sysfs_.AddSystemDisk(1, {"sda", "ATA", "SAMSUNG SSD 870", 2});
        sysfs_.AddUsbDevice(1, 1, 0x046d, 0xc31c, std::nullopt);
        fs::path stick = sysfs_.AddUsbDevice(2, 1, 0x0781, 0x5583, "4C530001");
        sysfs_.AddUsbDisk(stick, 0, {"sdb", "SanDisk", "Ultra", 1});
        drive_ = AddDrive(2, 3, "TVK00000001", 'c');
        fs::path backup = sysfs_.AddUsbDevice(2, 4, 0x0bc2, 0x2322, "NA8TQ1XR");
        sysfs_.AddUsbDisk(backup, 0, {"sdf", "Seagate", "Expansion", 1});
    }

    // Without a place on the bus the drive is found by its serial number alone.
    bool Scan(const std::string& serial, std::uint8_t diskNumber, const platform::UsbLocation& location = {}) {
        return GetBsdNameList(registry_, kVendor, kProduct, serial, location, diskNumber);
    }

    TempDir temp_;
    SysfsFixture sysfs_{temp_ / "devices"};
    platform::SysfsRegistry registry_{sysfs_.Root()};
    fs::path drive_;
};

TEST_F(MediaScanTest, ListsAllMediaOrOneAreasMediaOfTheDriveOnly) {
    AddBusyComputer();
    struct Case {
        std::uint8_t diskNumber;
        Names expected;
    };
    const Case cases[] = {
        {0, {"sdc", "sdc1", "sdd", "sdd1", "sde", "sde1"}},
        {1, {"sdc", "sdc1"}},
        {2, {"sdd", "sdd1"}},  // the tool area's disk that follows switches collection off again
        {3, {"sde", "sde1"}},
        {4, {}},  // the drive is there but has no such area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disk number " << int(c.diskNumber));
        g_BsdNameList = {"stale"};
        EXPECT_TRUE(Scan("TVK00000001", c.diskNumber));
        EXPECT_EQ(g_BsdNameList, c.expected);
    }
}

TEST_F(MediaScanTest, AreaFilterComparesTheWholeMediumName) {
    fs::path drive = sysfs_.AddUsbDevice(2, 3, kVendor, kProduct, "TVK00000001");
    sysfs_.AddUsbDisk(drive, 0, {"sdc", "ZOLMERA", "TOVAK DISK12", 1});
    sysfs_.AddUsbDisk(drive, 1, {"sdd", "ZOLMERA", "TOVAK DISK1", 1});
    sysfs_.AddUsbDisk(drive, 2, {"sde", "ZOLMERA", "TOVAK DISK", 1});
    EXPECT_TRUE(Scan("TVK00000001", 1));
    EXPECT_EQ(g_BsdNameList, (Names{"sdd", "sdd1"}));
    EXPECT_TRUE(Scan("TVK00000001", 12));
    EXPECT_EQ(g_BsdNameList, (Names{"sdc", "sdc1"}));
}

TEST_F(MediaScanTest, DriveInTheLastSubtreeOfTheRegistryStillYieldsItsNames) {
    fs::path stick = sysfs_.AddUsbDevice(1, 2, 0x0781, 0x5583, "4C530001");
    sysfs_.AddUsbDisk(stick, 0, {"sdb", "SanDisk", "Ultra", 1});
    AddDrive(2, 9, "TVK00000001", 'c');

    EXPECT_TRUE(Scan("TVK00000001", 0));
    EXPECT_EQ(g_BsdNameList, (Names{"sdc", "sdc1", "sdd", "sdd1", "sde", "sde1"}));
    EXPECT_TRUE(Scan("TVK00000001", 3));
    EXPECT_EQ(g_BsdNameList, (Names{"sde", "sde1"}));
}

TEST_F(MediaScanTest, TwoDrivesOfTheSameModelAreToldApartBySerialNumber) {
    AddDrive(2, 2, "TVK-A", 'b');
    AddDrive(2, 5, "TVK-B", 'e');
    struct Case {
        std::string serial;
        std::uint8_t diskNumber;
        Names expected;
    };
    const Case cases[] = {
        {"TVK-A", 0, {"sdb", "sdb1", "sdc", "sdc1", "sdd", "sdd1"}},
        {"TVK-A", 3, {"sdd", "sdd1"}},
        {"TVK-B", 0, {"sde", "sde1", "sdf", "sdf1", "sdg", "sdg1"}},
        // The first drive's area 3 disk switches collection on before the walk reaches the second drive.
        {"TVK-B", 1, {"sde", "sde1"}},
        {"TVK-B", 2, {"sdf", "sdf1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.serial << " disk number " << int(c.diskNumber));
        EXPECT_TRUE(Scan(c.serial, c.diskNumber));
        EXPECT_EQ(g_BsdNameList, c.expected);
    }
}

// The drive is the device that hangs where the open one does: a shared serial number, or one that the kernel
// writes otherwise than the descriptor read (cut to 63 characters, non-ASCII), changes nothing.
TEST_F(MediaScanTest, TheOpenDriveIsFoundByWhereItHangsOnTheBus) {
    AddDrive(2, 2, "TVK-SAME", 'b');
    AddDrive(2, 5, "TVK-SAME", 'e');
    fs::path longSerial = AddDrive(3, 1, std::string(70, 'L') + "\xC3\xA9", 'h');
    // Made by a function: GCC 12 at -O3 takes the strings of nested braces for uninitialized.
    const auto At = [](std::uint8_t bus, const char* port) { return platform::UsbLocation{bus, port}; };
    struct Case {
        platform::UsbLocation location;
        std::string serial;  // as the open device's descriptor gave it
        std::uint8_t diskNumber;
        bool found;
        Names expected;
    };
    const Case cases[] = {
        {At(2, "5"), "TVK-SAME", 0, true, {"sde", "sde1", "sdf", "sdf1", "sdg", "sdg1"}},
        {At(2, "2"), "TVK-SAME", 2, true, {"sdc", "sdc1"}},
        {At(3, "1"), std::string(63, 'L'), 1, true, {"sdh", "sdh1"}},
        {At(2, "5"), "another drive's serial number", 3, true, {"sdg", "sdg1"}},
        // Where the open device hangs, nothing hangs now: a serial number that matches does not stand in.
        {At(2, "7"), "TVK-SAME", 0, false, {}},
        {At(1, "5"), "TVK-SAME", 0, false, {}},
        {At(2, "2.5"), "TVK-SAME", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.location.busNumber) << "-" << c.location.portPath);
        g_BsdNameList = {"stale"};
        EXPECT_EQ(Scan(c.serial, c.diskNumber, c.location), c.found);
        EXPECT_EQ(g_BsdNameList, c.expected);
    }
}

// A tree that does not tell where its devices hang leaves the serial number as the only identity.
TEST_F(MediaScanTest, ATreeWithoutBusPlacesIsSearchedBySerialNumber) {
    for (const fs::path& drive : {AddDrive(2, 2, "TVK-A", 'b'), AddDrive(2, 5, "TVK-B", 'e')}) {
        fs::remove(drive / "busnum");
        fs::remove(drive / "devpath");
    }
    EXPECT_TRUE(Scan("TVK-B", 1, {2, "2"}));
    EXPECT_EQ(g_BsdNameList, (Names{"sde", "sde1"}));
    EXPECT_FALSE(Scan("TVK-C", 1, {2, "5"}));
}

TEST_F(MediaScanTest, DriveThatIsNotFoundGivesFalseAndAnEmptyList) {
    AddBusyComputer();
    fs::path withoutSerial = sysfs_.AddUsbDevice(3, 1, kVendor, kProduct, std::nullopt);
    sysfs_.AddUsbDisk(withoutSerial, 0, TovakDisk("sdg", 1));
    struct Case {
        const char* what;
        std::uint16_t vendor;
        std::uint16_t product;
        std::string serial;
    };
    const Case cases[] = {
        {"another drive's serial number", kVendor, kProduct, "TVK00000002"},
        {"a prefix of the serial number", kVendor, kProduct, "TVK0000000"},
        {"the serial number with a blank after it", kVendor, kProduct, "TVK00000001 "},
        {"the serial number in lower case", kVendor, kProduct, "tvk00000001"},
        {"another product", kVendor, static_cast<std::uint16_t>(kProduct + 1), "TVK00000001"},
        {"another vendor", static_cast<std::uint16_t>(kVendor + 1), kProduct, "TVK00000001"},
        {"an empty serial number, which a device without one never matches", kVendor, kProduct, ""},
        // Bus 3's root hub, just before the drive without a serial number, must not lend it its own.
        {"the serial number of the device before one without a serial number", kVendor, kProduct, "0000:00:14.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_BsdNameList = {"stale"};
        EXPECT_FALSE(GetBsdNameList(registry_, c.vendor, c.product, c.serial, {}, 0));
        EXPECT_TRUE(g_BsdNameList.empty());
    }
}

TEST_F(MediaScanTest, UnpluggedDriveGivesFalseAndAnEmptyList) {
    AddBusyComputer();
    ASSERT_TRUE(Scan("TVK00000001", 0));
    sysfs_.RemoveUsbDevice(drive_);
    EXPECT_FALSE(Scan("TVK00000001", 0));
    EXPECT_TRUE(g_BsdNameList.empty());
}

TEST_F(MediaScanTest, DiskThatAppearsIsFoundByTheNextScan) {
    fs::path drive = sysfs_.AddUsbDevice(2, 3, kVendor, kProduct, "TVK00000001");
    sysfs_.AddUsbDisk(drive, 0, TovakDisk("sdc", 1));
    EXPECT_TRUE(Scan("TVK00000001", 2));
    EXPECT_TRUE(g_BsdNameList.empty());
    sysfs_.AddUsbDisk(drive, 1, TovakDisk("sdd", 2));
    EXPECT_TRUE(Scan("TVK00000001", 2));
    EXPECT_EQ(g_BsdNameList, (Names{"sdd", "sdd1"}));
}

TEST_F(MediaScanTest, LinksToOtherDisksAreNotFollowed) {
    AddBusyComputer();
    fs::path systemDisk = sysfs_.Root() / "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    fs::path stickDisk = sysfs_.Root() / "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0";
    fs::create_directory_symlink(systemDisk, drive_ / "2-3:1.0" / "host2" / "target2:0:0" / "2:0:0:7");
    fs::create_directory_symlink(stickDisk / "block", drive_ / "block");
    EXPECT_TRUE(Scan("TVK00000001", 0));
    EXPECT_EQ(g_BsdNameList, (Names{"sdc", "sdc1", "sdd", "sdd1", "sde", "sde1"}));
}

TEST_F(MediaScanTest, RegistryThatCannotBeReachedGivesFalseAndAnEmptyList) {
    fs::path file = temp_ / "file";
    testing_support::SysfsFixture::WriteAttribute(file, "not a folder");
    for (const fs::path& root : {temp_ / "absent", file}) {
        SCOPED_TRACE(root);
        g_BsdNameList = {"stale"};
        EXPECT_FALSE(GetBsdNameList(platform::SysfsRegistry(root), kVendor, kProduct, "TVK00000001", {}, 0));
        EXPECT_TRUE(g_BsdNameList.empty());
    }
}

TEST_F(MediaScanTest, UnreadableRootGivesFalseAndAnEmptyList) {
    AddBusyComputer();
    fs::permissions(sysfs_.Root(), fs::perms::none);
    std::error_code error;
    fs::directory_iterator stillReadable(sysfs_.Root(), error);
    if (!error) {
        fs::permissions(sysfs_.Root(), fs::perms::owner_all);
        GTEST_SKIP() << "permissions do not restrict this process";
    }
    g_BsdNameList = {"stale"};
    bool found = Scan("TVK00000001", 0);
    fs::permissions(sysfs_.Root(), fs::perms::owner_all);
    EXPECT_FALSE(found);
    EXPECT_TRUE(g_BsdNameList.empty());
}

// A query that fails where the walk meets it, even after names were collected, ends the scan without a
// result. The walk never meets what lies past the drive's subtree.
TEST_F(MediaScanTest, FailingRegistryQueryGivesFalseAndAnEmptyList) {
    AddBusyComputer();
    struct Case {
        const char* what;
        fs::path attribute;  // replaced by a folder, which cannot be read as a file
        bool expectFound;
    };
    const Case cases[] = {
        {"the name of the drive's second disk", "usb2/2-3/2-3:1.0/host2/target2:0:0/2:0:0:1/model", false},
        {"the serial number of a device before the drive", "usb2/2-1/serial", false},
        {"the vendor ID of the root hub", "usb1/idVendor", false},
        {"the product ID of a device after the drive", "usb2/2-4/idProduct", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path attribute = sysfs_.Root() / "pci0000:00/0000:00:14.0" / c.attribute;
        ASSERT_TRUE(fs::remove(attribute));
        fs::create_directory(attribute);
        g_BsdNameList = {"stale"};
        EXPECT_EQ(Scan("TVK00000001", 0), c.expectFound);
        EXPECT_EQ(g_BsdNameList.empty(), !c.expectFound);
        fs::remove(attribute);
        SysfsFixture::WriteAttribute(attribute, "0");
    }
}

}  // namespace
