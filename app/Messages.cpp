#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"

std::string AppDelegate::Text(std::string_view key) const {
    return platform_.strings.Text(key);
}

void AppDelegate::ShowNotice(const std::string& message) {
    const std::string text = noticeAddendum_.empty() ? message : message + "\n\n" + noticeAddendum_;
    platform_.toolkit.Alert({Text("IDS_APP_TITLE"), text, Text("OK"), std::nullopt});
}

bool AppDelegate::ShowOffer(const std::string& message) {
    return platform_.toolkit.Alert({Text("IDS_APP_TITLE"), message, Text("OK"), Text("IDS_CANCEL_BUTTON")}) ==
           platform::kAlertDefault;
}

bool AppDelegate::AskDestructiveQuestion(const std::string& message) {
    return platform_.toolkit.Alert({Text("IDS_APP_TITLE"), message, Text("IDS_CANCEL_BUTTON"), Text("OK")}) ==
           platform::kAlertAlternate;
}

void AppDelegate::ErrorMessageBox(platform::RequestStatus status) {
    if (status == platform::kStatusNoDevice) {
        // A drive that has gone is in no state that a note on the flow under way could describe.
        noticeAddendum_.clear();
        ShowNotice(Text("IDS_ERR_NOT_FOUND_TOVAK"));
        return;
    }
    // A request that ran out of time may still have taken effect on the drive: the owner must look.
    if (status == platform::kStatusTimeout) {
        ShowNotice(Text("IDS_ERR_DRIVE_TIMEOUT"));
        return;
    }
    // A short answer is no refusal: the drive's sense data would speak of another request.
    if (status == platform::kStatusShortRead) {
        ShowNotice(Text("IDS_COMMAND_FAIL"));
        return;
    }
    tovak::DeviceStatusRecord record;
    const auto readStatus =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0);
    if (readStatus != platform::kStatusSuccess) {
        ShowNotice(Text("IDS_COMMAND_FAIL"));
        return;
    }
    ShowCommandFailure(record);
}

void AppDelegate::ShowCommandFailure(const tovak::DeviceStatusRecord& record) {
    ShowNotice(FormatText(Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"),
                          {std::to_string(record.SenseKey()),
                           std::to_string(record.SenseCode()),
                           std::to_string(record.SenseQualifier())}));
}
