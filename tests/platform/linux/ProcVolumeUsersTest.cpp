// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/ProcVolumeUsers.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::VolumeUser;
using testing::ElementsAre;
using testing::IsEmpty;

// A /proc of the test's own: each process a folder with its name in comm, its links cwd and exe, and one link
// in fd/ for each open file. The links lead nowhere that exists, as those of another mount namespace would.
class ProcVolumeUsersTest : public testing::Test {
protected:
    // Each process stands for one way of using the volume or the device: 4242 by its working
    // folder, 4300 by an open file, 4400 by the open device itself.
    ProcVolumeUsersTest() {
        AddProcess(1, "systemd", "/", {});
        AddProcess(4242, "bash", "/media/owner/SECRET/docs", {"/dev/pts/0"});
        AddProcess(4300, "gedit", "/home/owner", {"/dev/null", "/media/owner/SECRET/notes.txt"});
        AddProcess(4400, "dd", "/home/owner", {"/dev/dm-0"});
        // A folder whose name only starts like the mount point's is another folder.
        AddProcess(4500, "ls", "/media/owner/SECRETS", {"/media/owner/SECRET-old/file"});
        // Only the exe link leads to the volume, so this process is found by its program file
        // alone.
        AddProcess(4600, "tovak", "/home/owner", {}, "/media/owner/SECRET/TovakAppMac.app/bin/tovak");
        // As in the real /proc, a link beside the numbered folders leads to a process. Following
        // it would list bash twice, which ElementsAre would not accept.
        fs::create_directory_symlink("4242", folder_ / "self");
    }

    void AddProcess(int pid,
                    const std::string& name,
                    const std::string& cwd,
                    const std::vector<std::string>& files,
                    const std::string& exe = "/usr/bin/program") {
        const fs::path process = folder_ / std::to_string(pid);
        fs::create_directories(process / "fd");
        std::ofstream(process / "comm") << name << "\n";
        fs::create_symlink(cwd, process / "cwd");
        fs::create_symlink(exe, process / "exe");
        // The position in the list is the descriptor number: gedit has /dev/null as fd/0 and the
        // notes as fd/1.
        for (std::size_t fd = 0; fd < files.size(); ++fd) {
            fs::create_symlink(files[fd], process / "fd" / std::to_string(fd));
        }
    }

    testing_support::TempDir folder_;
    platform::ProcVolumeUsers users_{folder_.Path()};
};

TEST_F(ProcVolumeUsersTest, NamesTheProgramsWithAFolderAFileOrTheProgramOnTheVolumeOrTheDeviceOpen) {
    EXPECT_THAT(
        users_.ProgramsUsing("/media/owner/SECRET", "/dev/dm-0"),
        ElementsAre(
            VolumeUser{4242, "bash"}, VolumeUser{4300, "gedit"}, VolumeUser{4400, "dd"}, VolumeUser{4600, "tovak"}));
    // Without a device dd drops out, since /dev/dm-0 is all that ties it to the volume.
    EXPECT_THAT(users_.ProgramsUsing("/media/owner/SECRET", ""),
                ElementsAre(VolumeUser{4242, "bash"}, VolumeUser{4300, "gedit"}, VolumeUser{4600, "tovak"}));
    // An empty mount point must match nothing, although every path begins with an empty string.
    EXPECT_THAT(users_.ProgramsUsing("", "/dev/dm-0"), ElementsAre(VolumeUser{4400, "dd"}));
    EXPECT_THAT(users_.ProgramsUsing("", ""), IsEmpty());
}

TEST_F(ProcVolumeUsersTest, OnlyTheProcessesOfTheUserAreLookedAt) {
    // The folders belong to whoever runs the test, so the next user id owns none of them.
    const platform::ProcVolumeUsers otherUser(folder_.Path(), getuid() + 1);
    EXPECT_THAT(otherUser.ProgramsUsing("/media/owner/SECRET", "/dev/dm-0"), IsEmpty());
}

TEST_F(ProcVolumeUsersTest, AProcessThatCannotBeReadIsLeftOut) {
    // Each process loses its only tie to the volume: gedit its open files, bash its working
    // folder. What is left of them, such as bash's /dev/pts/0, lies elsewhere, and the unreadable
    // part must not end the search before 4600.
    fs::remove_all(folder_ / "4300" / "fd");
    fs::remove(folder_ / "4242" / "cwd");
    EXPECT_THAT(users_.ProgramsUsing("/media/owner/SECRET", ""), ElementsAre(VolumeUser{4600, "tovak"}));
    EXPECT_THAT(platform::ProcVolumeUsers(folder_ / "missing").ProgramsUsing("/media/owner/SECRET", ""), IsEmpty());
}

}  // namespace
