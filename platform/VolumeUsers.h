// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace platform {

// A running program of this user that keeps a volume or a device in use.
struct VolumeUser {
    int pid = 0;
    std::string program;  // its name, as the system shows it in a process list
    friend bool operator==(const VolumeUser&, const VolumeUser&) = default;
};

// Who keeps a volume busy, so that the owner can be told which programs to close.
class VolumeUsers {
public:
    virtual ~VolumeUsers() = default;

    // The programs of this user, in process-number order, whose current folder or program, or one of whose
    // open files, lies at `mountPoint` or below it, or that hold the device `devicePath` itself open. An empty
    // mount point or device path matches nothing. Processes that cannot be read are left out.
    virtual std::vector<VolumeUser> ProgramsUsing(const std::string& mountPoint,
                                                  const std::string& devicePath) const = 0;
};

}  // namespace platform
