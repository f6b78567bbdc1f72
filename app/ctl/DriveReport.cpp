// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/DriveReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "app/ClockTexts.h"
#include "app/TextFormat.h"
#include "platform/Calendar.h"

namespace ctl {

namespace {

// The stable names of the security states in JSON.
QString SecurityStateName(const tovak::DeviceStatusRecord& status) {
    // A state without a case of its own keeps its number: a value N gives "state_N", so a reader
    // of the JSON can still tell it from the named ones.
    switch (status.SecurityState()) {
        case tovak::kStateNotLocked:
            return "no_secure_area";
        case tovak::kStateLockedFirstStage:
            return "locked_first_stage";
        case tovak::kStateLockedFinalStage:
            return "locked_final_stage";
        case tovak::kStateUnlocked:
            return "unlocked";
        case tovak::kStateFullLock:
            return "full_lock";
        default:
            return QString("state_%1").arg(status.SecurityState());
    }
}

// `offsetSeconds` is positive east of UTC. The sign is split off first so that the divisions work
// on a positive number: -12600 gives '-', then 12600 / 3600 = 3 hours and 12600 / 60 % 60 = 30
// minutes, written "-03:30". Seconds beyond a whole minute are dropped.
std::string IsoText(const platform::CalendarFields& fields, std::int64_t offsetSeconds) {
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const std::int64_t offset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    // A four-digit year makes 25 characters and the terminator; snprintf cuts a longer text at the
    // end of the buffer.
    char text[64];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  fields.year,
                  fields.month,
                  fields.day,
                  fields.hour,
                  fields.minute,
                  fields.second,
                  sign,
                  static_cast<int>(offset / 3600),
                  static_cast<int>(offset / 60 % 60));
    return text;
}

std::string ComputerClockIso(const platform::Clock& clock) {
    // The clock is read once, so the fields and the offset belong to the same instant.
    const auto now = clock.Now();
    const auto local = clock.LocalFields(now);
    // The offset comes from reading the local fields as if they were UTC and taking the real time
    // off. With `now` at 0 and a local clock one hour ahead, the fields say 01:00, which counts as
    // 3600; 3600 - 0 gives "+01:00".
    return IsoText(local, platform::UnixSecondsFromUtc(local) - now);
}

// The drive keeps its clock in UTC; none when it says the clock is invalid.
std::optional<std::string> DriveClockIso(const tovak::TimeStatusRecord& time) {
    if (time.ClockInvalid()) {
        return std::nullopt;
    }
    // The zero offset is written "+00:00", the same shape as the computer's clock, not "Z".
    return IsoText({time.ClockYear(),
                    time.ClockMonth(),
                    time.ClockDay(),
                    time.ClockHour(),
                    time.ClockMinute(),
                    time.ClockSecond()},
                   0);
}

// StatusJson starts from this object too, so a field added or renamed here changes both `list
// --json` and `status --json`.
QJsonObject DriveObject(const ListedDrive& drive) {
    QJsonObject object;
    object["serial"] = QString::fromStdString(drive.serial);
    object["bus_location"] = QString::fromStdString(drive.busLocation);
    // A default QJsonValue is null: the field stays in the object when its record is missing, and
    // null means "not read" as against false.
    object["security_state"] = drive.status ? QJsonValue(SecurityStateName(*drive.status)) : QJsonValue();
    object["second_password"] = drive.status ? QJsonValue(drive.status->SecondPasswordEnabled()) : QJsonValue();
    object["clock_valid"] = drive.time ? QJsonValue(!drive.time->ClockInvalid()) : QJsonValue();
    return object;
}

// QJsonObject keeps its keys sorted, so the order of the assignments in the callers does not show
// in the output.
std::string Document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

std::string ClockWords(const ListedDrive& drive, const platform::StringTable& strings) {
    if (!drive.time) {
        return "-";
    }
    return strings.Text(drive.time->ClockInvalid() ? "IDS_CTL_CLOCK_NOT_SET" : "IDS_CTL_CLOCK_SET");
}

// Serves both periods of the drive; 0 means the function is off, not a period of no length.
std::string PeriodText(std::uint32_t seconds, const platform::StringTable& strings) {
    return seconds == 0 ? strings.Text("IDS_CTL_OFF") : DurationText(seconds, strings);
}

std::string AreaText(const AreaReport& area, const platform::StringTable& strings) {
    std::string text =
        strings.Text(area.type == tovak::AreaEntryView::kTypeSecure ? "IDS_SECURE_AREA" : "IDS_NORMAL_AREA");
    // The division drops the remainder: 1572864 bytes show as "1 MB", and anything below 1048576
    // as "0 MB". StatusJson gives the exact bytes.
    text += ", " + std::to_string(area.bytes / (1024 * 1024)) + " MB";
    if (area.undivided) {
        text += " (" + strings.Text("IDS_ALL_SECTORS") + ")";
    }
    if (!area.blockDevice.empty()) {
        text += ", " + area.blockDevice;
    }
    return text;
}

}  // namespace

std::string WindowLabel(const platform::StringTable& strings, std::string_view key) {
    std::string label;
    const std::string text = strings.Text(key);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after '&' is copied without a look at it, so "&&" comes out as one '&'. An
        // '&' at the very end has nothing to mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        label += text[i];
    }
    // StatusText puts its own ": " after each label; a colon left here would show twice. Blanks
    // and colons go in any mix, so "Size : " becomes "Size".
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) {
        label.pop_back();
    }
    return label;
}

std::optional<std::uint32_t> TimeLeft(const tovak::TimeStatusRecord& time) {
    if (time.ErasePeriod() == 0) {
        return std::nullopt;
    }
    // Expiry is asked first, so an expired drive has 0 left whatever its remaining seconds say. In
    // StatusJson that 0 stays distinct from the null of a period that is off.
    return time.EraseExpired() ? 0 : time.RemainingSeconds();
}

std::string SecurityStateWords(const tovak::DeviceStatusRecord& status, const platform::StringTable& strings) {
    switch (status.SecurityState()) {
        case tovak::kStateNotLocked:
            return strings.Text("IDS_CTL_STATE_NO_SECURE_AREA");
        case tovak::kStateLockedFirstStage:
            return strings.Text("IDS_CTL_STATE_LOCKED_FIRST");
        case tovak::kStateLockedFinalStage:
            // The final stage reads differently with a second password in use. The JSON name is
            // the same for both; there "second_password" tells them apart.
            return strings.Text(status.SecondPasswordEnabled() ? "IDS_CTL_STATE_LOCKED_SECOND"
                                                               : "IDS_CTL_STATE_LOCKED");
        case tovak::kStateUnlocked:
            return strings.Text("IDS_CTL_STATE_UNLOCKED");
        case tovak::kStateFullLock:
            return strings.Text("IDS_CTL_STATE_FULL_LOCK");
        default:
            return FormatText(strings.Text("IDS_CTL_STATE_OTHER"), {std::to_string(status.SecurityState())});
    }
}

std::string ListText(const std::vector<ListedDrive>& drives, const platform::StringTable& strings) {
    // An empty list gives an empty text. Otherwise each drive has four columns two blanks apart,
    // with "-" for a state or clock whose record is missing.
    std::string text;
    for (const auto& drive : drives) {
        text += drive.serial + "  " + drive.busLocation + "  " +
                (drive.status ? SecurityStateWords(*drive.status, strings) : std::string("-")) + "  " +
                ClockWords(drive, strings) + "\n";
    }
    return text;
}

std::string ListJson(const std::vector<ListedDrive>& drives) {
    // The front program prints the same constant without loading Qt, so an empty bus looks the
    // same whichever of the two programs answers.
    if (drives.empty()) {
        return kNoDrivesJson;
    }
    QJsonArray array;
    for (const auto& drive : drives) {
        array.append(DriveObject(drive));
    }
    QJsonObject document;
    document["drives"] = array;
    return Document(document);
}

std::string StatusText(const StatusReport& report, const platform::Clock& clock, const platform::StringTable& strings) {
    // Both records must be present: `time` is dereferenced here and `status` below, with no check
    // in between.
    const auto& time = *report.drive.time;
    std::string text;
    const auto line = [&text](const std::string& label, const std::string& value) {
        text += label + ": " + value + "\n";
    };
    line(WindowLabel(strings, "IDS_LABEL_DRIVE"), report.drive.serial + " (" + report.drive.busLocation + ")");
    line(strings.Text("IDS_CTL_LABEL_STATE"), SecurityStateWords(*report.drive.status, strings));
    line(WindowLabel(strings, "IDS_LABEL_DEVICE_TIME"), DriveClockText(time, clock, strings));
    line(WindowLabel(strings, "IDS_LABEL_COMPUTER_TIME"), DateTimeText(clock.LocalFields(clock.Now())));
    for (const auto& area : report.areas) {
        line(FormatText(strings.Text("IDS_CTL_LABEL_AREA"), {std::to_string(area.disk)}), AreaText(area, strings));
    }
    line(WindowLabel(strings, "IDS_LABEL_AUTO_CLEAR_PERIOD"), PeriodText(time.ErasePeriod(), strings));
    line(WindowLabel(strings, "IDS_LABEL_AUTO_LOG_OFF_PERIOD"), PeriodText(time.IdleLockPeriod(), strings));
    // The zero period is handled before RemainingTimeText is called, the same split that TimeLeft
    // makes for the JSON.
    line(WindowLabel(strings, "IDS_LABEL_REMAINING_TIME"),
         time.ErasePeriod() == 0 ? strings.Text("IDS_CTL_OFF") : RemainingTimeText(time, strings));
    line(strings.Text("IDS_CTL_LABEL_SHOW_REMAINING_TIME"),
         strings.Text(report.showRemainingTime ? "IDS_CTL_YES" : "IDS_CTL_NO"));
    return text;
}

std::string StatusJson(const StatusReport& report, const platform::Clock& clock) {
    // The time record must be present. The status record may be missing, since DriveObject turns
    // it into nulls.
    const auto& time = *report.drive.time;
    QJsonObject document = DriveObject(report.drive);
    const auto driveClock = DriveClockIso(time);
    document["drive_clock"] = driveClock ? QJsonValue(QString::fromStdString(*driveClock)) : QJsonValue();
    document["computer_clock"] = QString::fromStdString(ComputerClockIso(clock));
    QJsonArray areas;
    for (const auto& area : report.areas) {
        QJsonObject object;
        object["disk"] = area.disk;
        // "undivided" wins over the area's type here, whereas AreaText shows the type and adds the
        // all-sectors note to it.
        object["type"] = area.undivided                                   ? "undivided"
                         : area.type == tovak::AreaEntryView::kTypeSecure ? "secure"
                                                                          : "normal";
        object["size"] = static_cast<qint64>(area.bytes);
        // An area without a disk on the computer gets null, not an empty string.
        object["block_device"] =
            area.blockDevice.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(area.blockDevice));
        areas.append(object);
    }
    document["areas"] = areas;
    document["erase_period"] = static_cast<qint64>(time.ErasePeriod());
    document["idle_lock_period"] = static_cast<qint64>(time.IdleLockPeriod());
    const auto left = TimeLeft(time);
    document["time_left"] = left ? QJsonValue(static_cast<qint64>(*left)) : QJsonValue();
    document["erase_expired"] = time.EraseExpired();
    document["show_remaining_time"] = report.showRemainingTime;
    return Document(document);
}

}  // namespace ctl
