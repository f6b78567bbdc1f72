// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "app/TextFormat.h"
#include "support/AppFixture.h"

namespace testing_support {

// The notice of a log-off whose release failed at `device` for `reason`.
inline std::string UnmountNotice(const AppWorld& world, const std::string& device, const std::string& reason) {
    return world.Text("IDS_ERR_UNMOUNT") + "\n\n" + FormatText(world.Text("IDS_ERR_UNMOUNT_DETAIL"), {device, reason});
}

// The one notice starts with `notice` (whatever it says after it about the drive's state), and the drive got
// nothing after its area table was read: it is still unlocked.
inline void ExpectStillUnlockedWith(const AppWorld& world, const sim::SimDrive& drive, const std::string& notice) {
    EXPECT_THAT(world.AlertMessages(), testing::ElementsAre(testing::StartsWith(notice)));
    EXPECT_THAT(AppWorld::Requests(drive), testing::ElementsAre(kAreaTableRead));
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
}

}  // namespace testing_support
