#include <cstdio>

#include "app/AppDelegate.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"
#include "platform/Calendar.h"

namespace {

std::string DateTimeText(const platform::CalendarFields& fields) {
    char text[48];
    std::snprintf(text,
                  sizeof text,
                  "%4d/%02d/%02d %02d:%02d:%02d",
                  fields.year,
                  fields.month,
                  fields.day,
                  fields.hour,
                  fields.minute,
                  fields.second);
    return text;
}

bool FormsADateAndTime(const tovak::TimeStatusRecord& record) {
    const int month = record.ClockMonth();
    constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && record.ClockDay() >= 1 && record.ClockDay() <= kDaysInMonth[month - 1] &&
           record.ClockHour() < 24 && record.ClockMinute() < 60 && record.ClockSecond() < 60;
}

}  // namespace

void AppDelegate::TimerHandler() {
    ShowComputerClock();
    ShowDriveClock();
}

std::string AppDelegate::ComputerClockText() const {
    return DateTimeText(platform_.clock.LocalFields(platform_.clock.Now()));
}

void AppDelegate::ShowComputerClock() {
    if (MainSettingsWindow) {
        MainSettingsWindow->SetText("PCTimeText", ComputerClockText());
    }
}

// The drive's clock runs in UTC; it is shown in the computer's time zone, shifted by the zone's offset at
// this moment.
std::string AppDelegate::DriveClockText(const tovak::TimeStatusRecord& record) {
    if (record.ClockInvalid()) {
        TimeStatusInvalid = true;
        return Text("IDS_ERR_TIME_STATUS_INVALID");
    }
    if (!FormsADateAndTime(record)) {
        return Text("IDS_ERR_TIME_STATUS_INVALID");
    }
    const auto now = platform_.clock.Now();
    const auto localOffset = platform::UnixSecondsFromUtc(platform_.clock.LocalFields(now)) - now;
    const platform::CalendarFields driveUtc{record.ClockYear(),
                                            record.ClockMonth(),
                                            record.ClockDay(),
                                            record.ClockHour(),
                                            record.ClockMinute(),
                                            record.ClockSecond()};
    return DateTimeText(platform::UtcFieldsFromUnixSeconds(platform::UnixSecondsFromUtc(driveUtc) + localOffset));
}

std::string AppDelegate::RemainingTimeText(const tovak::TimeStatusRecord& record) const {
    if (record.EraseExpired()) {
        return Text("IDS_EXPIRED");
    }
    std::uint32_t remaining = record.RemainingSeconds();
    std::string text;
    const std::uint32_t days = remaining / 86400;
    if (days != 0) {
        remaining -= days * 86400;
        text += std::to_string(days) + " " + Text("IDS_DAYS") + " ";
    }
    const std::uint32_t hours = remaining / 3600;
    if (hours != 0) {
        remaining -= hours * 3600;
        text += std::to_string(hours) + " " + Text("IDS_HOURS") + " ";
    }
    return text + std::to_string(remaining / 60) + " " + Text("IDS_MIN");
}

void AppDelegate::ShowDriveClock() {
    if (!Devices.CurrentUsbIntf) {
        return;
    }
    tovak::TimeStatusRecord record;
    if (XDEV07_TOVAK_GetTimeStatus(Devices.CurrentUsbIntf.get(), record.bytes.data(), record.kLength, 0) !=
        platform::kStatusSuccess) {
        return;
    }
    const std::string clock = DriveClockText(record);
    if (MainSettingsWindow) {
        MainSettingsWindow->SetText("DeviceTimeText", clock);
    }
    if (AuthenticateWindow) {
        AuthenticateWindow->SetText("AuthenticateDeviceTimeText", clock);
        if (DisplayRemainingTimeAuthenticateWindow) {
            AuthenticateWindow->SetText("AuthenticateRemainingTimeText", RemainingTimeText(record));
        }
    }
}
