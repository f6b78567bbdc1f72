#include "platform/linux/LibusbDevice.h"

#include <utility>

namespace platform {

RequestStatus RequestStatusFromLibusb(int result) {
    if (result >= 0) {
        return kStatusSuccess;
    }
    switch (result) {
        case LIBUSB_ERROR_NO_DEVICE:
            return kStatusNoDevice;
        case LIBUSB_ERROR_PIPE:
            return kStatusStall;
        case LIBUSB_ERROR_TIMEOUT:
            return kStatusTimeout;
        case LIBUSB_ERROR_IO:
            return kStatusIoError;
        case LIBUSB_ERROR_ACCESS:
            return kStatusNotPermitted;
        default:
            return kStatusOtherFailure;
    }
}

OpenFailure OpenFailureFromLibusb(int result) {
    switch (result) {
        case LIBUSB_SUCCESS:
            return OpenFailure::kNone;
        case LIBUSB_ERROR_ACCESS:
            return OpenFailure::kPermissionDenied;
        case LIBUSB_ERROR_BUSY:
            return OpenFailure::kBusy;
        default:
            return OpenFailure::kOther;
    }
}

LibusbDevice::LibusbDevice(LibusbContext context, libusb_device_handle* handle, std::uint8_t serialNumberIndex)
    : context_(std::move(context)), handle_(handle), serialNumberIndex_(serialNumberIndex) {}

LibusbDevice::~LibusbDevice() {
    libusb_close(handle_);
}

RequestStatus LibusbDevice::ControlRequest(const ControlSetup& setup, std::uint8_t* data) {
    return RequestStatusFromLibusb(libusb_control_transfer(handle_,
                                                           setup.bmRequestType,
                                                           setup.bRequest,
                                                           setup.wValue,
                                                           setup.wIndex,
                                                           data,
                                                           setup.wLength,
                                                           kControlTransferTimeoutMs));
}

}  // namespace platform
