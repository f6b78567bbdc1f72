// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "BuildConstants.h"
#include "app/ClockTexts.h"
#include "platform/headless/TsStringTable.h"
#include "platform/headless/VirtualClock.h"

namespace {

// Checks how dates and times are written out, both from plain calendar fields and from the clock
// record a drive reports. The helper here lays a date into the record's bytes 2 to 8, the year as
// two big-endian bytes and the other fields as one byte each, without checking ranges, so a test
// can also build impossible dates. The fixture supplies the string table and a virtual clock whose
// UTC offset is added to the drive's time.
tovak::TimeStatusRecord DriveClockAt(int year, int month, int day, int hour, int minute, int second) {
    tovak::TimeStatusRecord record;
    tovak::WriteBigEndian16(&record.bytes[2], static_cast<std::uint16_t>(year));
    record.bytes[4] = static_cast<std::uint8_t>(month);
    record.bytes[5] = static_cast<std::uint8_t>(day);
    record.bytes[6] = static_cast<std::uint8_t>(hour);
    record.bytes[7] = static_cast<std::uint8_t>(minute);
    record.bytes[8] = static_cast<std::uint8_t>(second);
    return record;
}

class ClockTextsTest : public testing::Test {
protected:
    platform::TsStringTable strings{std::string(build::kSourceDirectory) + "/translations/tovak_en.ts"};
    platform::VirtualClock clock{1772701665};
};

// "yyyy/MM/dd HH:mm:ss": every field but the year has two digits, a leading zero where needed; the computer's
// clock and the drive's are written alike.
TEST_F(ClockTextsTest, DatesAndTimesAreWrittenWithFixedWidths) {
    const struct {
        platform::CalendarFields fields;
        const char* text;
    } cases[] = {
        {{2026, 1, 2, 3, 4, 5}, "2026/01/02 03:04:05"},
        {{2026, 12, 31, 23, 59, 59}, "2026/12/31 23:59:59"},
        {{2030, 10, 10, 0, 0, 0}, "2030/10/10 00:00:00"},
    };
    // Both functions get the same fields and must give the same text, which holds because the
    // clock's UTC offset is still zero here.
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeText(c.fields), c.text);
        const auto& f = c.fields;
        EXPECT_EQ(DriveClockText(DriveClockAt(f.year, f.month, f.day, f.hour, f.minute, f.second), clock, strings),
                  c.text);
    }
}

TEST_F(ClockTextsTest, ClockFieldsThatFormNoDateShowTheInvalidClockText) {
    const std::string invalid = strings.Text("IDS_ERR_TIME_STATUS_INVALID");
    EXPECT_EQ(DriveClockText(DriveClockAt(2026, 0, 5, 9, 7, 46), clock, strings), invalid);
    EXPECT_EQ(DriveClockText(DriveClockAt(2026, 13, 5, 9, 7, 46), clock, strings), invalid);
    // 2026 is not a leap year, so 29 February is refused, while the same day in 2028 is accepted
    // below.
    EXPECT_EQ(DriveClockText(DriveClockAt(2026, 2, 29, 9, 7, 46), clock, strings), invalid);
    EXPECT_EQ(DriveClockText(DriveClockAt(2026, 4, 5, 24, 0, 0), clock, strings), invalid);
    EXPECT_EQ(DriveClockText(DriveClockAt(2028, 2, 29, 9, 7, 46), clock, strings), "2028/02/29 09:07:46");
}

TEST_F(ClockTextsTest, TheLocalOffsetIsTheOneInForceNow) {
    clock.SetUtcOffset(9 * 3600 + 30 * 60);
    // 23:30 plus 9:30 is 33:00, so the result is 09:00 on the next day, carrying over day, month
    // and year.
    EXPECT_EQ(DriveClockText(DriveClockAt(2026, 12, 31, 23, 30, 0), clock, strings), "2027/01/01 09:00:00");
}

}  // namespace
