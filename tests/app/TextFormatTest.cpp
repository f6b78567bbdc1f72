// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/TextFormat.h"

namespace {

TEST(TextFormat, FillsNumberedPlaceholdersInAnyOrder) {
    EXPECT_EQ(FormatText("Sense %1, %2, %3", {"5", "36", "0"}), "Sense 5, 36, 0");
    EXPECT_EQ(FormatText("to %2 from %1", {"a", "b"}), "to b from a");
    // A marker may repeat: both places take the same first argument.
    EXPECT_EQ(FormatText("%1%1", {"x"}), "xx");
}

TEST(TextFormat, LeavesWhatItCannotFill) {
    // A marker numbered past the end of the argument list stays as written, while a doubled
    // percent sign becomes one and a lone one at the end is kept.
    EXPECT_EQ(FormatText("%1 and %2", {"one"}), "one and %2");
    EXPECT_EQ(FormatText("100%% of %1", {"it"}), "100% of it");
    EXPECT_EQ(FormatText("ends with %", {}), "ends with %");
    // An argument's own markers are not filled again.
    EXPECT_EQ(FormatText("%1 %2", {"%2", "b"}), "%2 b");
}

}  // namespace
