// SPDX-License-Identifier: GPL-3.0-or-later
#include <initializer_list>

#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"

std::string AppDelegate::Text(std::string_view key) const {
    return platform_.strings.Text(key);
}

namespace {

// A notice's message with each note that is set.
std::string WithAddendum(const std::string& message, std::initializer_list<const std::string*> notes) {
    std::string text = message;
    for (const auto* note : notes) {
        if (!note->empty()) {
            text += "\n\n" + *note;
        }
    }
    return text;
}

}  // namespace

void AppDelegate::ShowNotice(const std::string& message) {
    platform_.toolkit.Alert(
        {Text("IDS_APP_TITLE"), WithAddendum(message, {&noticeAddendum_, &driveStateNote_}), Text("OK"), std::nullopt});
}

void AppDelegate::ShowFailure(const std::string& message) {
    platform_.toolkit.Alert({Text("IDS_APP_TITLE"),
                             WithAddendum(message, {&noticeAddendum_, &driveStateNote_}),
                             Text("OK"),
                             std::nullopt,
                             platform::AlertKind::kCritical});
}

bool AppDelegate::ShowOffer(const std::string& message) {
    return platform_.toolkit.Alert({Text("IDS_APP_TITLE"),
                                    message,
                                    Text("OK"),
                                    Text("IDS_CANCEL_BUTTON"),
                                    platform::AlertKind::kQuestion}) == platform::kAlertDefault;
}

bool AppDelegate::AskDestructiveQuestion(const std::string& message) {
    return platform_.toolkit.Alert({Text("IDS_APP_TITLE"),
                                    message,
                                    Text("IDS_CANCEL_BUTTON"),
                                    Text("OK"),
                                    platform::AlertKind::kQuestion}) == platform::kAlertAlternate;
}

void AppDelegate::ErrorMessageBox(platform::RequestStatus status) {
    if (status == platform::kStatusNoDevice) {
        // A drive that has gone is in no state that a note on the flow under way could describe.
        noticeAddendum_.clear();
        ShowFailure(Text("IDS_ERR_NOT_FOUND_TOVAK"));
        return;
    }
    // A request that ran out of time may still have taken effect on the drive: the owner must look.
    if (status == platform::kStatusTimeout) {
        ShowFailure(Text("IDS_ERR_DRIVE_TIMEOUT"));
        return;
    }
    // So may one whose connection failed: its answer, had the drive refused, is lost with it.
    if (status == platform::kStatusIoError) {
        ShowFailure(Text("IDS_ERR_DRIVE_IO"));
        return;
    }
    // A short answer is no refusal: the drive's sense data would speak of another request.
    if (status == platform::kStatusShortRead) {
        ShowFailure(Text("IDS_COMMAND_FAIL"));
        return;
    }
    tovak::DeviceStatusRecord record;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ShowFailure(Text("IDS_COMMAND_FAIL"));
        return;
    }
    ShowCommandFailure(record);
}

// The drive tells why it refused a request through its sense data, which it has ready a moment after.
bool AppDelegate::ReadSenseOfRefusal(tovak::DeviceStatusRecord& record) {
    platform_.clock.SleepSeconds(1);
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ErrorMessageBox(readStatus);
        return false;
    }
    return true;
}

void AppDelegate::ShowCommandFailure(const tovak::DeviceStatusRecord& record) {
    ShowFailure(FormatText(Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"),
                           {std::to_string(record.SenseKey()),
                            std::to_string(record.SenseCode()),
                            std::to_string(record.SenseQualifier())}));
}
