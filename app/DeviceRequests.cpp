// SPDX-License-Identifier: GPL-3.0-or-later
// The request-result and status-read helpers that every flow uses: a failed request is shown to the owner.
#include "app/AppDelegate.h"
#include "device/TOVAKctrl.h"

bool AppDelegate::ReadStatusRecord(tovak::DeviceStatusRecord& record) {
    return RequestSucceeded(
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0));
}

bool AppDelegate::RequestSucceeded(platform::RequestStatus status) {
    if (status == platform::kStatusSuccess) {
        return true;
    }
    ErrorMessageBox(status);
    return false;
}
