#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"

std::string AppDelegate::Text(std::string_view key) const {
    return platform_.strings.Text(key);
}

void AppDelegate::ShowNotice(const std::string& message) {
    platform_.toolkit.Alert({Text("IDS_APP_TITLE"), message, Text("OK"), std::nullopt});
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
        ShowNotice(Text("IDS_ERR_NOT_FOUND_TOVAK"));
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
