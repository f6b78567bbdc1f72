// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/VolumeUsers.h"

namespace platform {

// The users of a volume as /proc shows them: each process is a folder <procRoot>/<pid>, owned by the user it
// runs as, with the links cwd and exe and one link in fd/ for each open file, and its name in comm.
class ProcVolumeUsers : public VolumeUsers {
public:
    explicit ProcVolumeUsers(std::filesystem::path procRoot = "/proc");
    // Only the processes of the user `uid`.
    ProcVolumeUsers(std::filesystem::path procRoot, uid_t uid);

    std::vector<VolumeUser> ProgramsUsing(const std::string& mountPoint, const std::string& devicePath) const override;

private:
    std::filesystem::path procRoot_;
    uid_t uid_;
};

}  // namespace platform
