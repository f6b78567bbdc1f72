#include "support/SysfsFixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

std::string Hex4(std::uint16_t id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PartitionName(const std::string& disk, int number) {
    bool endsInDigit = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (endsInDigit ? "p" : "") + std::to_string(number);
}

fs::path MakeFolder(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
}

// The kernel's link out of the device tree, to the block class.
void AddSubsystemLink(const fs::path& blockDevice) {
    fs::create_directory_symlink("../../../../../../class/block", blockDevice / "subsystem");
}

}  // namespace

SysfsFixture::SysfsFixture(std::filesystem::path root) : root_(std::move(root)) {
    MakeFolder(root_);
}

void SysfsFixture::WriteAttribute(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text << '\n';
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

fs::path SysfsFixture::AddUsbDevice(
    int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial) {
    std::string busName = std::to_string(bus);
    fs::path controller = MakeFolder(root_ / "pci0000:00" / "0000:00:14.0");
    fs::path rootHub = controller / ("usb" + busName);
    if (!fs::exists(rootHub)) {
        MakeFolder(rootHub / (busName + "-0:1.0"));
        WriteAttribute(rootHub / "idVendor", "1d6b");
        WriteAttribute(rootHub / "idProduct", "0002");
        WriteAttribute(rootHub / "serial", "0000:00:14.0");
    }
    std::string deviceName = busName + "-" + std::to_string(port);
    fs::path device = MakeFolder(rootHub / deviceName);
    MakeFolder(device / "power");
    fs::create_directory_symlink(fs::relative(rootHub, device), device / "port");
    WriteAttribute(device / "idVendor", Hex4(vendorId));
    WriteAttribute(device / "idProduct", Hex4(productId));
    if (serial) {
        WriteAttribute(device / "serial", *serial);
    }
    WriteAttribute(MakeFolder(device / (deviceName + ":1.0")) / "bInterfaceClass", "08");
    return device;
}

fs::path SysfsFixture::AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk) {
    return AddScsiDisk(usbDevice / (usbDevice.filename().string() + ":1.0"), lun, disk);
}

fs::path SysfsFixture::AddSystemDisk(int port, const SysfsDisk& disk) {
    return AddScsiDisk(root_ / "pci0000:00" / "0000:00:17.0" / ("ata" + std::to_string(port)), 0, disk);
}

void SysfsFixture::RemoveUsbDevice(const std::filesystem::path& usbDevice) {
    fs::remove_all(usbDevice);
}

int SysfsFixture::HostNumberFor(const std::filesystem::path& hostParent) {
    auto [entry, added] = hostNumbers_.try_emplace(hostParent, static_cast<int>(hostNumbers_.size()));
    return entry->second;
}

fs::path SysfsFixture::AddScsiDisk(const std::filesystem::path& hostParent, int lun, const SysfsDisk& disk) {
    std::string host = std::to_string(HostNumberFor(hostParent));
    fs::path target = MakeFolder(hostParent / ("host" + host) / ("target" + host + ":0:0"));
    fs::path scsiDevice = MakeFolder(target / (host + ":0:0:" + std::to_string(lun)));
    WriteAttribute(scsiDevice / "vendor", Padded(disk.vendor, 8));
    WriteAttribute(scsiDevice / "model", Padded(disk.model, 16));
    MakeFolder(scsiDevice / "scsi_disk" / (host + ":0:0:" + std::to_string(lun)));

    fs::path wholeDisk = MakeFolder(scsiDevice / "block" / disk.kernelName);
    MakeFolder(wholeDisk / "queue");
    fs::create_directory_symlink(fs::relative(scsiDevice, wholeDisk), wholeDisk / "device");
    AddSubsystemLink(wholeDisk);
    for (int number = 1; number <= disk.partitionCount; ++number) {
        fs::path partition = MakeFolder(wholeDisk / PartitionName(disk.kernelName, number));
        WriteAttribute(partition / "partition", std::to_string(number));
        AddSubsystemLink(partition);
    }
    return wholeDisk;
}

}  // namespace testing_support
