// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "disk/VolumeRelease.h"

class AppDelegate;

// How a notice names the device that a release could not release: by the mount point where the disk
// service failed on a mounted volume (the owner knows the folder, not /dev/dm-0), else by its device path.
std::string ReleaseFailureDevice(const disk::ReleaseFailure& failure);

// Why it could not be released: the disk service's own words, or ours.
std::string ReleaseFailureReason(const AppDelegate& app, const disk::ReleaseFailure& failure);
