// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// A start-up measurement aid. When the environment has TOVAK_EXIT_ON_FIRST_SHOW=1, the process ends with
// status 0, printing nothing and running no clean-up, as soon as the first widget of a shown window has been
// painted; otherwise this does nothing. The start-up benchmark (bench/startup) times process start to that
// exit, for the application and for a bare Qt program that does the same. Call it once the QApplication
// exists.
void ExitOnFirstShowWhenAsked();

}  // namespace platform
