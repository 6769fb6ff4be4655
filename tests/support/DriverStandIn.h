#pragma once
// A tree of one driver layout served by norlo-driver-standin (tests/support/DriverStandInFs.cpp): the
// kernel's own reads and writes meet the drivers' rules, refusals and hangs, which plain files cannot show.
// Mounting needs root and /dev/fuse; tests ask available() through the root gate.
//
// The tree is built in a backing folder beside the mount; the test reads it there (tree()), and changes it
// only through the stand-in (command()), which alone writes the backing folder.

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/FakeSysfs.h"
#include "support/WaitUntil.h"

namespace norlo::test {

class DriverStandIn {
public:
    // Why the stand-in cannot run here, or absent when it can.
    static std::optional<std::string> unavailable() {
        if (::geteuid() != 0)
            return "needs root to mount the driver stand-in";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "needs /dev/fuse for the driver stand-in";
        return std::nullopt;
    }

    // Serves a tree of the layout at mount (the folder that stands for "/"); backing is a folder of the
    // stand-in's own beside it.
    DriverStandIn(FakeSysfs::Layout layout, const std::string& backing, const std::string& mount,
                  const std::vector<FakeSysfs::Fan>& fans,
                  const std::vector<FakeSysfs::Temperature>& temperatures, bool fanControl = true)
        : tree_(FakeSysfs::make(layout, backing, fans, temperatures, fanControl)), mount_(mount) {
        std::filesystem::create_directories(mount);
        std::vector<std::string> words = {NORLO_DRIVER_STANDIN,
                                          "--layout",
                                          FakeSysfs::name(layout),
                                          "--backing",
                                          backing,
                                          "--mount",
                                          mount};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        // Served once the control file answers; a stand-in that could not mount has ended by then.
        ready_ = pid_ > 0 && waitUntil([&] {
                     return ::access(control().c_str(), F_OK) == 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0;
                 }) &&
                 ::access(control().c_str(), F_OK) == 0;
    }
    DriverStandIn(const DriverStandIn&) = delete;
    DriverStandIn& operator=(const DriverStandIn&) = delete;
    ~DriverStandIn() {
        if (pid_ <= 0)
            return;
        command("answer"); // no read left hanging on the way out
        // Unmounting ends the stand-in; one that does not end is stopped.
        ::umount2(mount_.c_str(), MNT_DETACH);
        if (!waitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool ready() const { return ready_; }
    const std::string& mount() const { return mount_; }
    // The tree as the stand-in keeps it, for reading.
    const FakeSysfs& tree() const { return tree_; }
    // The device folder as the mount shows it.
    std::string folder() const { return mount_ + "/" + tree_.relativeFolder(); }
    std::string path(const std::string& file) const { return folder() + "/" + file; }

    // One control line (see DriverStandInFs.cpp); 0 or the errno its write gave.
    int command(const std::string& line) const {
        int fd = ::open(control().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        int error = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) ? 0 : errno;
        ::close(fd);
        return error;
    }
    bool put(const std::string& file, const std::string& value) const {
        return command("put " + file + " " + value) == 0;
    }
    // How many reads wait on the hung SMC now.
    int waiting() const {
        std::ifstream in(control());
        std::string word;
        int n = -1;
        in >> word >> n;
        return word == "waiting" ? n : -1;
    }

private:
    std::string control() const { return mount_ + "/.standin"; }

    FakeSysfs tree_;
    std::string mount_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace norlo::test
