// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmulatedUsb.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace usbtest {
namespace {

// Plays the part of usbfs for libusb, so that a USB backend can run without hardware. Add
// describes a device to umockdev as a text record and hooks HandleIoctl to its node; from then on
// libusb's ioctls arrive there and are passed to Submit, Discard or Reap. A submitted URB goes to
// the completed queue, or to the unanswered one while the device is silent, from which Discard
// moves it on; Reap hands completed URBs back in order. The test thread sets the behaviour and
// reads the log of requests under the same mutex that the ioctl handlers take.
constexpr std::size_t kSetupPacketLength = 8;

// The low byte comes first, as in USB packets: 0x04 0x03 gives 0x0304.
std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

platform::ControlSetup ParseSetupPacket(const std::uint8_t* packet) {
    platform::ControlSetup setup;
    setup.bmRequestType = packet[0];
    setup.bRequest = packet[1];
    setup.wValue = LittleEndian16(packet + 2);
    setup.wIndex = LittleEndian16(packet + 4);
    setup.wLength = LittleEndian16(packet + 6);
    return setup;
}

// The width is a minimum filled with zeros, not a limit: Hex(3, 2) gives "03", but a larger value
// would run over its digits and shift whatever follows it in the record.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The low byte is written first, so 0x3D5A becomes "5a3d".
std::string Hex16LittleEndian(std::uint16_t value) {
    return Hex(value & 0xFFu, 2) + Hex(value >> 8, 2);
}

// The sysfs "descriptors" file: the device descriptor and one configuration with one interface.
std::string DescriptorsHex(const DeviceIdentity& identity) {
    // Every inserted field has a fixed number of digits, four for the 16-bit ones and two for the
    // serial index, so the bytes behind them keep their offsets.
    return "1201000200000040" + Hex16LittleEndian(identity.vendorId) + Hex16LittleEndian(identity.productId) +
           Hex16LittleEndian(identity.releaseNumber) + "0102" + Hex(identity.serialNumberIndex, 2) + "01" +
           "090212000101008032" + "090400000008065000";
}

// The sysfs path of a device on `bus`: the bus's root itself, or a port of its root hub.
std::string SysfsPath(std::size_t bus, const DeviceIdentity& identity) {
    // On bus 1, port 3 gives "/devices/usb1/1-3" and port 0 gives "/devices/usb1".
    const std::string number = std::to_string(bus);
    const std::string root = "/devices/usb" + number;
    return identity.port == 0 ? root : root + "/" + number + "-" + std::to_string(identity.port);
}

// A USB device in umockdev's record format: its sysfs path, device node, udev properties and the sysfs
// attributes that libusb reads.
std::string DeviceRecord(std::size_t bus, const char* node, const DeviceIdentity& identity) {
    char busNumber[8];
    // The udev property takes the bus number padded as in the node's path, the sysfs attribute
    // takes it plain: "001" and "1" for the first bus.
    std::snprintf(busNumber, sizeof busNumber, "%03zu", bus);
    const std::string number = std::to_string(bus);
    // The node must start with "/dev/", which the N: line leaves out. A real line break ends a
    // record line, while the escaped one stays in the text as part of the attribute's value. The
    // device number can be fixed at 1 because each device has a bus to itself.
    return "P: " + SysfsPath(bus, identity) + "\n" + "N: " + (node + std::strlen("/dev/")) + "\n" +
           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + "E: DEVNAME=" + node + "\n" +
           "E: BUSNUM=" + busNumber + "\nE: DEVNUM=001\n" + "A: busnum=" + number + "\\n\n" +
           "A: devnum=1\\n\nA: speed=480\\n\nA: bConfigurationValue=1\\n\n" +
           "H: descriptors=" + DescriptorsHex(identity) + "\n";
}

}  // namespace

// Submit calls the responder with the mutex held, so a responder must not call back into this
// device: the mutex is not recursive.
void EmulatedDevice::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// The status is read when a URB is submitted; those already in the completed queue keep theirs.
void EmulatedDevice::SetUrbStatus(int status) {
    std::lock_guard lock(mutex_);
    urbStatus_ = status;
}

// There is no way back. URBs completed earlier can still be reaped; after them Reap reports
// ENODEV.
void EmulatedDevice::Unplug() {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
}

// Ending the silence does not complete the URBs already held; they still wait for Discard.
void EmulatedDevice::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

// Returns a copy made under the lock, so the caller can look through it while further requests
// arrive.
std::vector<ReceivedRequest> EmulatedDevice::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// TRUE tells umockdev that the request was answered here, even if with an error; FALSE that it was
// not handled. The last argument is the device that Add gave when it connected the signal.
int EmulatedDevice::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto& device = *static_cast<EmulatedDevice*>(self);
    switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_GET_CAPABILITIES: {
            // The one capability reported matches Reap, which still hands out completed URBs after
            // the device is unplugged.
            g_autoptr(UMockdevIoctlData) capabilities =
                umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(std::uint32_t), nullptr);
            *reinterpret_cast<std::uint32_t*>(capabilities->data) = USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_SUBMITURB:
            device.Submit(client);
            return TRUE;
        case USBDEVFS_DISCARDURB:
            device.Discard(client);
            return TRUE;
        // Both forms share one answer that never blocks: with nothing to reap, even the waiting
        // form returns an error at once.
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            device.Reap(client);
            return TRUE;
        default:
            return FALSE;
    }
}

void EmulatedDevice::Submit(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    if (unplugged_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    // Held by a plain pointer because the reference outlives this call: it passes to one of the
    // queues and Reap drops it. The early return below has to drop it itself.
    UMockdevIoctlData* urbData =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    // The buffer starts with the setup packet, so a shorter one has nothing to parse and would
    // make the stage length below wrap around. The cast keeps the comparison signed, so that a
    // negative length is refused too.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < static_cast<int>(kSetupPacketLength)) {
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    // The URB holds a pointer of the client's process, so the buffer has to be resolved in a
    // second step, from that field's offset.
    g_autoptr(UMockdevIoctlData) buffer = umockdev_ioctl_data_resolve(
        urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
    std::uint8_t* stage = buffer->data + kSetupPacketLength;
    const std::size_t stageLength = static_cast<std::size_t>(urb->buffer_length) - kSetupPacketLength;

    ReceivedRequest request{ParseSetupPacket(buffer->data), {}};
    std::size_t transferred = stageLength;
    if (request.setup.IsDeviceToHost()) {
        // Without a responder the reply is empty and the transfer succeeds with 0 bytes. A reply
        // of 5 bytes to a stage of 8 transfers 5 and leaves the last 3 untouched.
        const std::vector<std::uint8_t> reply = responder_ ? responder_(request.setup) : std::vector<std::uint8_t>{};
        transferred = std::min(reply.size(), stageLength);
        std::copy_n(reply.begin(), transferred, stage);
    } else {
        request.data.assign(stage, stage + stageLength);
    }
    // Logged before silence and status are looked at, so requests that time out or fail are in the
    // log as well.
    received_.push_back(std::move(request));

    if (silent_) {
        // Submitting succeeds; only the completion is held back, which is what makes the caller's
        // time-out run.
        unanswered_.push_back(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    urb->status = urbStatus_;
    urb->actual_length = urbStatus_ == 0 ? static_cast<int>(transferred) : 0;
    completed_.push_back(urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Cancels a URB that the device still holds: it completes as usbfs completes a cancelled one.
void EmulatedDevice::Discard(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    // This ioctl's argument is the URB's address itself, not a pointer to something to read, so
    // its value is compared with the address each held URB was submitted from.
    const auto address = *reinterpret_cast<const gulong*>(umockdev_ioctl_client_get_arg(client)->data);
    const auto held = std::find_if(unanswered_.begin(), unanswered_.end(), [address](UMockdevIoctlData* urb) {
        return urb->client_addr == address;
    });
    // A URB that has completed already is no longer held, so it ends up here too and is still
    // there to be reaped.
    if (held == unanswered_.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>((*held)->data);
    urb->status = -ENOENT;
    urb->actual_length = 0;
    // The reference moves from one queue to the other, before the erase makes the iterator
    // invalid. The cancelled URB must still be reaped for libusb to see its end.
    completed_.push_back(*held);
    unanswered_.erase(held);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedDevice::Reap(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    // The queue is looked at before the unplugged flag, so a completion from before the removal is
    // not lost.
    if (completed_.empty()) {
        umockdev_ioctl_client_complete(client, -1, unplugged_ ? ENODEV : EAGAIN);
        return;
    }
    UMockdevIoctlData* urbData = completed_.front();
    completed_.pop_front();
    g_autoptr(UMockdevIoctlData) urbPointer =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(gpointer), nullptr);
    // Gives the client the address of the URB it submitted, by which it recognises the transfer.
    // The reference that Submit took can be dropped only after this.
    umockdev_ioctl_data_set_ptr(urbPointer, 0, urbData);
    umockdev_ioctl_data_unref(urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Kept on the heap, since both the signal handler and the reference returned by Add point at the
// device inside and must survive growth of the vector.
struct EmulatedUsb::Attached {
    EmulatedDevice device;
    UMockdevIoctlBase* handler = nullptr;
    std::string sysfsPath;
};

EmulatedUsb::EmulatedUsb() : testbed_(umockdev_testbed_new()) {}

EmulatedUsb::~EmulatedUsb() {
    // The test bed goes first, while the handlers attached to it still exist; the devices that the
    // handlers point at are destroyed last, with the vector.
    g_object_unref(testbed_);
    for (const auto& attached : devices_) {
        g_object_unref(attached->handler);
    }
}

EmulatedDevice& EmulatedUsb::Add(const DeviceIdentity& identity) {
    // Entries are never taken out of the vector, not even by Remove, so a bus number is not used
    // twice.
    const std::size_t bus = devices_.size() + 1;
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03zu/001", bus);
    auto attached = std::make_unique<Attached>();
    attached->sysfsPath = "/sys" + SysfsPath(bus, identity);
    attached->handler = umockdev_ioctl_base_new();
    g_signal_connect_after(
        attached->handler, "handle-ioctl", G_CALLBACK(&EmulatedDevice::HandleIoctl), &attached->device);
    // The handler is in place before the device appears, so that libusb can open it on its arrival.
    if (umockdev_testbed_attach_ioctl(testbed_, node, attached->handler, nullptr) == FALSE) {
        ADD_FAILURE() << "cannot attach the ioctl handler to " << node;
    }
    if (umockdev_testbed_add_from_string(testbed_, DeviceRecord(bus, node, identity).c_str(), nullptr) == FALSE) {
        ADD_FAILURE() << "cannot add the device on bus " << bus;
    }
    devices_.push_back(std::move(attached));
    return devices_.back()->device;
}

// The device is unplugged before the event is sent, so whoever reacts to the event already gets
// ENODEV. A device that is not from this test bed is ignored.
void EmulatedUsb::Remove(EmulatedDevice& device) {
    for (const auto& attached : devices_) {
        if (&attached->device == &device) {
            device.Unplug();
            umockdev_testbed_uevent(testbed_, attached->sysfsPath.c_str(), "remove");
        }
    }
}

}  // namespace usbtest
