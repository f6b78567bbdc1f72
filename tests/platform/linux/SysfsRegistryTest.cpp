// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <variant>

#include "platform/linux/SysfsRegistry.h"
#include "support/SysfsFixture.h"
#include "support/TempDir.h"

namespace platform {
// Declared ahead of the tests so that GoogleTest can find it, but defined only after Shown, which
// it calls. The later definition, written with its qualified name, needs this declaration.
void PrintTo(const RegistryProperty& property, std::ostream* out);
}  // namespace platform

namespace {

namespace fs = std::filesystem;
using platform::RegistryEntry;
using platform::RegistryProperty;
using testing_support::SysfsFixture;
using testing_support::TempDir;

// Makes the kind of a value visible: a number is shown in hex with at least four digits, so 0
// gives 0x0000 and 40960 gives 0xa000, while a text stands in quotes.
std::string Shown(const platform::RegistryValue& value) {
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(*number));
        return text;
    }
    return '"' + std::get<std::string>(value) + '"';
}

// An entry that cannot give its children makes value() throw, which fails the test instead of
// passing for an entry without children.
std::vector<platform::RegistryEntryPtr> Children(const RegistryEntry& entry) {
    return entry.ChildrenInPlane("IOService").value();
}

// One line per entry, indented by depth: its name and its properties.
void Dump(const RegistryEntry& entry, int depth, std::string& out) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + entry.NameInPlane("IOService").value_or("?");
    // value_or returns the list by value, so the loop keeps it alive although the optional it came
    // from is already gone.
    for (const RegistryProperty& property : entry.Properties().value_or(std::vector<RegistryProperty>{})) {
        out += " [" + property.key + "=" + Shown(property.value) + "]";
    }
    // The line ends before the children are visited, so a parent stands above them and the output
    // follows the registry's own order.
    out += "\n";
    for (const platform::RegistryEntryPtr& child : Children(entry)) {
        Dump(*child, depth + 1, out);
    }
}

std::string Dump(const platform::DeviceRegistry& registry) {
    std::string out;
    Dump(*registry.Root(), 0, out);
    return out;
}

// The registry and its root are temporaries that end with this call. The entries returned must
// work without them, and the tests go on using them.
std::vector<platform::RegistryEntryPtr> ChildrenOf(const fs::path& folder) {
    return Children(*platform::SysfsRegistry(folder).Root());
}

}  // namespace

void platform::PrintTo(const RegistryProperty& property, std::ostream* out) {
    *out << property.key << "=" << Shown(property.value);
}

namespace {

class SysfsRegistryTest : public ::testing::Test {
protected:
    // The order of the members counts: the folder first, then the tree inside it, then the
    // registry that reads the tree. The registry is made before a test adds its devices, so what
    // it shows must be read when asked.
    TempDir temp_;
    SysfsFixture sysfs_{temp_ / "devices"};
    platform::SysfsRegistry registry_{sysfs_.Root()};
};

// Children come in name order; links (device, port, subsystem) are not entries; a whole disk is named from
// its SCSI device and tells its size where the kernel gives one, and its partitions lie below it.
TEST_F(SysfsRegistryTest, ShowsTheTreeWithNamesAndProperties) {
    fs::path drive = sysfs_.AddUsbDevice(2, 3, 0x3d5a, 0x0107, "TVK 0001");
    // The second disk is added before the first, so the order in the dump cannot come from the
    // order of creation. Its 40960 sectors appear as 0xa000.
    sysfs_.AddUsbDisk(drive, 1, {"sdd", "ZOLMERA", "TOVAK DISK2", 2, 40960});
    sysfs_.AddUsbDisk(drive, 0, {"sdc", "ZOLMERA", "TOVAK DISK1", 0});
    // A block device with no SCSI device above it: its name stays that of the folder, and with no
    // size file it has no sector count.
    fs::create_directories(sysfs_.Root() / "virtual/block/loop0");

    EXPECT_EQ(Dump(registry_),
              "devices\n"
              "  pci0000:00\n"
              "    0000:00:14.0\n"
              "      usb2 [idVendor=0x1d6b] [idProduct=0x0002] [USB Bus Number=0x0002] [USB Port Path=\"0\"]"
              " [USB Serial Number=\"0000:00:14.0\"]\n"
              "        2-0:1.0\n"
              "        2-3 [idVendor=0x3d5a] [idProduct=0x0107] [USB Bus Number=0x0002] [USB Port Path=\"3\"]"
              " [USB Serial Number=\"TVK 0001\"]\n"
              "          2-3:1.0\n"
              "            host0\n"
              "              target0:0:0\n"
              "                0:0:0:0\n"
              "                  block\n"
              "                    ZOLMERA TOVAK DISK1 Media [BSD Name=\"sdc\"] [Sector Count=0x0000]\n"
              "                      queue\n"
              "                  scsi_disk\n"
              "                    0:0:0:0\n"
              "                0:0:0:1\n"
              "                  block\n"
              "                    ZOLMERA TOVAK DISK2 Media [BSD Name=\"sdd\"] [Sector Count=0xa000]\n"
              "                      queue\n"
              "                      sdd1 [BSD Name=\"sdd1\"]\n"
              "                      sdd2 [BSD Name=\"sdd2\"]\n"
              "                  scsi_disk\n"
              "                    0:0:0:1\n"
              "          power\n"
              "  virtual\n"
              "    block\n"
              "      loop0 [BSD Name=\"loop0\"]\n");
}

TEST_F(SysfsRegistryTest, UsbIdsAreFourHexDigits) {
    struct Case {
        const char* text;
        bool isUsbDevice;
    };
    // The two good spellings must give the same number. The bad ones are too short, too long,
    // empty or contain another character; "-d5a" has the right length, but a plain number parser
    // would accept its sign.
    const Case cases[] = {
        {"3d5a", true},
        {"3D5A", true},
        {"3d5", false},
        {"3d5a0", false},
        {"", false},
        {"3g5a", false},
        {"-d5a", false},
    };
    fs::path device = sysfs_.Root() / "device";
    fs::create_directory(device);
    // The product id stays valid throughout, so the vendor id alone decides. A bad vendor id must
    // take the product id with it: the expected list is then empty.
    SysfsFixture::WriteAttribute(device / "idProduct", "0107");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SysfsFixture::WriteAttribute(device / "idVendor", c.text);
        std::vector<RegistryProperty> expected;
        if (c.isUsbDevice) {
            expected = {{"idVendor", std::int64_t{0x3d5a}}, {"idProduct", std::int64_t{0x0107}}};
        }
        std::vector<platform::RegistryEntryPtr> children = Children(*registry_.Root());
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->Properties(), expected);
    }
}

// A device's place on the bus is given whole or not at all: a bus number from 1 to 255 and a port path of
// dot-separated port numbers.
TEST_F(SysfsRegistryTest, BusPlaceIsABusNumberAndAPortPath) {
    struct Case {
        const char* busNumber;
        const char* portPath;
        bool given;
    };
    // Either half being wrong drops both. The bus number is tried at its limits, 255 against 256
    // and 0, and with a trailing letter; the path with an empty part at its start, middle and end.
    // A nullptr stands for an attribute file that does not exist.
    const Case cases[] = {
        {"3", "1", true},
        {"255", "1.4.12", true},
        {"0", "1", false},
        {"256", "1", false},
        {"3a", "1", false},
        {"", "1", false},
        {"3", "", false},
        {"3", "1.", false},
        {"3", ".1", false},
        {"3", "1..4", false},
        {"3", "1-4", false},
        {nullptr, "1", false},
        {"3", nullptr, false},
    };
    fs::path device = sysfs_.Root() / "device";
    fs::create_directory(device);
    SysfsFixture::WriteAttribute(device / "idVendor", "3d5a");
    SysfsFixture::WriteAttribute(device / "idProduct", "0107");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.busNumber ? c.busNumber : "none") << " / "
                                        << (c.portPath ? c.portPath : "none"));
        // Files of the round before must go, or the cases with a nullptr would still find a bus
        // number or a port path. Removing a file that is not there is no error, so the first round
        // passes too.
        fs::remove(device / "busnum");
        fs::remove(device / "devpath");
        if (c.busNumber != nullptr) {
            SysfsFixture::WriteAttribute(device / "busnum", c.busNumber);
        }
        if (c.portPath != nullptr) {
            SysfsFixture::WriteAttribute(device / "devpath", c.portPath);
        }
        // The ids are expected in every case: a bad place on the bus does not stop the device from
        // being a USB device.
        std::vector<RegistryProperty> expected = {{"idVendor", std::int64_t{0x3d5a}},
                                                  {"idProduct", std::int64_t{0x0107}}};
        if (c.given) {
            // Properties are compared in order, so the bus number comes before the path. std::stoi
            // runs only for the good cases and never meets a nullptr or an empty text.
            expected.push_back({"USB Bus Number", std::int64_t{std::stoi(c.busNumber)}});
            expected.push_back({"USB Port Path", std::string(c.portPath)});
        }
        EXPECT_EQ(Children(*registry_.Root())[0]->Properties(), expected);
    }
}

TEST_F(SysfsRegistryTest, SerialNumberKeepsItsBlanksButNotTheNewline) {
    sysfs_.AddUsbDevice(1, 1, 0x3d5a, 0x0107, " TVK 1 ");
    std::vector<platform::RegistryEntryPtr> usbDevices = ChildrenOf(sysfs_.Root() / "pci0000:00/0000:00:14.0/usb1");
    ASSERT_EQ(usbDevices.size(), 2u);  // the root hub's interface and the device
    // Name order puts 1-0:1.0 before 1-1, so the device is at index 1. Its serial number is the
    // last of its properties, which back() relies on.
    EXPECT_EQ(usbDevices[1]->Properties().value().back(), (RegistryProperty{"USB Serial Number", " TVK 1 "}));
}

TEST_F(SysfsRegistryTest, PartitionsAreTheDisksNumberedSubfolders) {
    struct Case {
        const char* disk;
        const char* folder;
        bool isPartition;
    };
    // After a disk name that ends in a letter the number follows directly, as in sdb1. After one
    // that ends in a digit a p must stand between, as in mmcblk0p1, because mmcblk01 could not be
    // told from another disk's name.
    const Case cases[] = {
        {"sdb", "sdb1", true},
        {"sdb", "sdb12", true},
        {"sdb", "sdbp1", false},
        {"sdb", "sdb", false},
        {"sdb", "sdc1", false},
        {"sdb", "sdb1x", false},
        {"mmcblk0", "mmcblk0p1", true},
        {"mmcblk0", "mmcblk01", false},
        {"mmcblk0", "mmcblk0p", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disk << "/" << c.folder);
        fs::remove_all(sysfs_.Root() / "block");
        fs::create_directories(sysfs_.Root() / "block" / c.disk / c.folder);
        // The registry starts at the disk's folder, so the folder under test is its only child.
        // The name to compare with must then come from the path, as the disk's parent is not part
        // of the walk.
        std::vector<platform::RegistryEntryPtr> below = ChildrenOf(sysfs_.Root() / "block" / c.disk);
        ASSERT_EQ(below.size(), 1u);
        std::vector<RegistryProperty> expected;
        if (c.isPartition) {
            expected = {{"BSD Name", std::string(c.folder)}};
        }
        EXPECT_EQ(below[0]->Properties().value(), expected);
    }
}

// A device that leaves while the walk runs looks empty; it does not fail the walk.
TEST_F(SysfsRegistryTest, EntryWhoseFolderWentAwayHasNoChildrenAndNoProperties) {
    fs::path drive = sysfs_.AddUsbDevice(2, 3, 0x3d5a, 0x0107, "TVK00000001");
    fs::path disk = sysfs_.AddUsbDisk(drive, 0, {"sdc", "ZOLMERA", "TOVAK DISK1", 1});
    // The disk lies at block/sdc below its SCSI device, so two steps up lead to that device.
    fs::path scsiDevice = disk.parent_path().parent_path();
    std::vector<platform::RegistryEntryPtr> below = ChildrenOf(scsiDevice);
    ASSERT_EQ(below.size(), 2u);  // block, scsi_disk
    std::vector<platform::RegistryEntryPtr> disks = Children(*below[0]);
    ASSERT_EQ(disks.size(), 1u);

    // The entries were fetched while the device was there and are still held; from here on their
    // folders are missing.
    sysfs_.RemoveUsbDevice(drive);
    std::optional<std::vector<platform::RegistryEntryPtr>> gone = below[0]->ChildrenInPlane("IOService");
    // A folder that is gone gives an empty list, not nullopt, which is the answer for a plane that
    // does not exist.
    ASSERT_TRUE(gone.has_value());
    EXPECT_TRUE(gone->empty());
    // With the SCSI device gone, the name falls back from "ZOLMERA TOVAK DISK1 Media" to that of
    // the folder. The BSD name needs only the path and stays, while the sector count, read from a
    // file, is dropped.
    EXPECT_EQ(disks[0]->NameInPlane("IOService"), "sdc");
    EXPECT_EQ(disks[0]->Properties(), (std::vector<RegistryProperty>{{"BSD Name", std::string("sdc")}}));
}

TEST_F(SysfsRegistryTest, OnlyTheServicePlaneAndClassExist) {
    platform::RegistryEntryPtr root = registry_.Root();
    EXPECT_TRUE(root->ConformsTo("IOService"));
    EXPECT_FALSE(root->ConformsTo("IOMedia"));
    // Any plane but IOService gives nullopt for the name as well as for the children, so a caller
    // that asks for the wrong plane can tell it from an empty tree.
    EXPECT_EQ(root->NameInPlane("IODeviceTree"), std::nullopt);
    EXPECT_FALSE(root->ChildrenInPlane("IODeviceTree").has_value());
}

}  // namespace
