#include "sim/SysfsTree.h"

#include <cstdio>
#include <fstream>

namespace sim {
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

// The kernel's link out of the device tree, to the block class.
constexpr char kBlockClassLink[] = "../../../../../../class/block";

}  // namespace

SysfsTree::SysfsTree(std::filesystem::path root) : root_(std::move(root)) {
    MakeFolder(root_);
}

bool SysfsTree::WriteAttribute(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text << '\n';
    return static_cast<bool>(out);
}

std::string SysfsTree::PartitionName(const std::string& disk, int number) {
    const bool endsInDigit = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (endsInDigit ? "p" : "") + std::to_string(number);
}

fs::path SysfsTree::AddUsbDevice(
    int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial) {
    const std::string busName = std::to_string(bus);
    const fs::path controller = MakeFolder(root_ / "pci0000:00" / "0000:00:14.0");
    const fs::path rootHub = controller / ("usb" + busName);
    std::error_code error;
    if (!fs::exists(rootHub, error)) {
        MakeFolder(rootHub / (busName + "-0:1.0"));
        Attribute(rootHub / "idVendor", "1d6b");
        Attribute(rootHub / "idProduct", "0002");
        Attribute(rootHub / "serial", "0000:00:14.0");
    }
    const std::string deviceName = busName + "-" + std::to_string(port);
    const fs::path device = MakeFolder(rootHub / deviceName);
    MakeFolder(device / "power");
    MakeLink(fs::relative(rootHub, device, error), device / "port");
    Attribute(device / "idVendor", Hex4(vendorId));
    Attribute(device / "idProduct", Hex4(productId));
    if (serial) {
        Attribute(device / "serial", *serial);
    }
    Attribute(MakeFolder(device / (deviceName + ":1.0")) / "bInterfaceClass", "08");
    return device;
}

fs::path SysfsTree::AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk) {
    return AddScsiDisk(usbDevice / (usbDevice.filename().string() + ":1.0"), lun, disk);
}

fs::path SysfsTree::AddSystemDisk(int port, const SysfsDisk& disk) {
    return AddScsiDisk(root_ / "pci0000:00" / "0000:00:17.0" / ("ata" + std::to_string(port)), 0, disk);
}

void SysfsTree::RemoveUsbDevice(const std::filesystem::path& usbDevice) {
    std::error_code error;
    fs::remove_all(usbDevice, error);
    if (error) {
        Fail("cannot remove", usbDevice, error);
    }
}

int SysfsTree::HostNumberFor(const std::filesystem::path& hostParent) {
    auto [entry, added] = hostNumbers_.try_emplace(hostParent, static_cast<int>(hostNumbers_.size()));
    return entry->second;
}

fs::path SysfsTree::AddScsiDisk(const std::filesystem::path& hostParent, int lun, const SysfsDisk& disk) {
    const std::string host = std::to_string(HostNumberFor(hostParent));
    const std::string address = host + ":0:0:" + std::to_string(lun);
    const fs::path target = MakeFolder(hostParent / ("host" + host) / ("target" + host + ":0:0"));
    const fs::path scsiDevice = MakeFolder(target / address);
    Attribute(scsiDevice / "vendor", Padded(disk.vendor, 8));
    Attribute(scsiDevice / "model", Padded(disk.model, 16));
    MakeFolder(scsiDevice / "scsi_disk" / address);

    const fs::path wholeDisk = MakeFolder(scsiDevice / "block" / disk.kernelName);
    MakeFolder(wholeDisk / "queue");
    std::error_code error;
    MakeLink(fs::relative(scsiDevice, wholeDisk, error), wholeDisk / "device");
    MakeLink(kBlockClassLink, wholeDisk / "subsystem");
    for (int number = 1; number <= disk.partitionCount; ++number) {
        const fs::path partition = MakeFolder(wholeDisk / PartitionName(disk.kernelName, number));
        Attribute(partition / "partition", std::to_string(number));
        MakeLink(kBlockClassLink, partition / "subsystem");
    }
    return wholeDisk;
}

fs::path SysfsTree::MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        Fail("cannot create", folder, error);
    }
    return folder;
}

void SysfsTree::MakeLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    if (error) {
        Fail("cannot link", link, error);
    }
}

void SysfsTree::Attribute(const std::filesystem::path& file, const std::string& text) {
    if (!WriteAttribute(file, text)) {
        Fail("cannot write", file, std::make_error_code(std::errc::io_error));
    }
}

void SysfsTree::Fail(const std::string& what, const std::filesystem::path& path, const std::error_code& error) {
    if (!failure_) {
        failure_ = what + " " + path.string() + ": " + error.message();
    }
}

}  // namespace sim
