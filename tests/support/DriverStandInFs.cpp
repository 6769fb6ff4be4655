// norlo-driver-standin: a FUSE file system that serves a FakeSysfs tree the way the kernel's SMC drivers
// serve theirs, so that the real read(2) and write(2) of any process meet the drivers' rules:
//
//   - a write to a device attribute is the driver's store operation (FakeSysfs::store): the values it takes,
//     EINVAL/EIO/EOPNOTSUPP where the driver gives them; a file without write bits is refused to everyone,
//     root included, as kernfs refuses it; only root writes at all;
//   - a read shows the attribute's current value; while the SMC "hangs" a read of a device attribute (a
//     regular file) blocks until it answers again;
//   - a small firmware moves each forced fan towards its target, and may silently not keep a target;
//   - nothing can be created, removed or renamed.
//
// usage: norlo-driver-standin --layout NAME --backing DIR --mount DIR [--tick-ms N]
// The tree was built in DIR (FakeSysfs::make) beforehand; the mount shows it. Tests drive the SMC through
// the file ".standin" at the mount's top (outside the machine's "sys" tree), one command a line:
//   put FILE TEXT        a file's value (FILE in the device folder, or a path from the root)
//   mode FILE OCTAL      a file's permission bits
//   fail FILE ERRNO      writes to FILE fail with that errno (a number or EINVAL, EIO, EOPNOTSUPP, EPERM,
//                        EACCES); 0 ends it
//   hang [FILE]          reads of FILE (every device attribute when none is named) block...
//   answer               ...until this
//   keep-targets yes|no  whether a target written is kept (no: the write succeeds, nothing changes)
//   firmware on|off      whether the fans' speeds move
//   forget-modes         every fan back with the firmware, as after an SMC restart
//   fan-control Y|N      macsmc_hwmon's module parameter
// A write of an unknown command fails with EINVAL. Reading ".standin" gives "waiting N", the number of reads
// blocked on the hung SMC now, so that a test can wait for a read to be stuck rather than for time to pass.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/FakeSysfs.h"

using norlo::test::FakeSysfs;

namespace {

constexpr const char* controlName = "/.standin";
// Files the stand-in keeps beside the tree (the SMC's own mode keys, temporaries) stay out of sight.
bool hidden(const std::string& name) {
    return name.starts_with(".smc-") || name.ends_with(".new");
}

struct StandIn {
    std::optional<FakeSysfs> tree;
    std::string backing;
    std::string deviceFolder; // "/sys/…/hwmon4", as the mount shows it
    std::chrono::milliseconds tick{100};

    std::mutex mutex; // every change to the tree, the firmware's included
    std::condition_variable answered;
    bool hangAll = false;
    std::map<std::string, bool> hangs; // by file name in the device folder
    int waiting = 0;
    bool stopping = false;
    bool keepTargets = true;
    bool firmware = true;

    std::thread firmwareThread;
};

StandIn& self() {
    return *static_cast<StandIn*>(fuse_get_context()->private_data);
}

std::string backingPath(const StandIn& s, const char* path) {
    return s.backing + path;
}

// The file's name when it is an attribute of the device folder, else "".
std::string attribute(const StandIn& s, const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || path.substr(0, slash) != s.deviceFolder)
        return {};
    return path.substr(slash + 1);
}

std::optional<int> errnoNamed(const std::string& text) {
    static const std::map<std::string, int> names = {
        {"EINVAL", EINVAL}, {"EIO", EIO},       {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM},
        {"EACCES", EACCES}, {"ENODEV", ENODEV}, {"ETIMEDOUT", ETIMEDOUT}};
    if (auto named = names.find(text); named != names.end())
        return named->second;
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        return used == text.size() && value >= 0 ? std::optional<int>(value) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// One control line; 0 or an errno.
int control(StandIn& s, const std::string& line) {
    std::istringstream in(line);
    std::string verb, file, value;
    in >> verb >> file;
    std::getline(in >> std::ws, value);
    std::lock_guard lock(s.mutex);
    FakeSysfs& tree = *s.tree;
    // A name alone is the device folder's; a path is from the root.
    auto relative = [&](const std::string& name) {
        return name.find('/') == std::string::npos
                   ? name
                   : std::string(std::filesystem::relative(s.backing + "/" + name, tree.folder()));
    };
    if (verb == "put" && !file.empty()) {
        tree.put(relative(file), value + "\n");
    } else if (verb == "mode" && !file.empty()) {
        if (::chmod(tree.path(relative(file)).c_str(), mode_t(std::stoul(value, nullptr, 8))) != 0)
            return errno;
    } else if (verb == "fail" && !file.empty()) {
        auto error = errnoNamed(value);
        if (!error)
            return EINVAL;
        if (*error == 0)
            tree.failing.erase(file);
        else
            tree.failing[file] = *error;
    } else if (verb == "hang") {
        if (file.empty())
            s.hangAll = true;
        else
            s.hangs[file] = true;
    } else if (verb == "answer" && file.empty()) {
        s.hangAll = false;
        s.hangs.clear();
        s.answered.notify_all();
    } else if (verb == "keep-targets" && (file == "yes" || file == "no")) {
        s.keepTargets = file == "yes";
    } else if (verb == "firmware" && (file == "on" || file == "off")) {
        s.firmware = file == "on";
    } else if (verb == "forget-modes" && file.empty()) {
        tree.forgetModes();
    } else if (verb == "fan-control" && (file == "Y" || file == "N")) {
        tree.setFanControl(file == "Y");
    } else {
        return EINVAL;
    }
    return 0;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    StandIn& s = self();
    if (std::string(path) == controlName) {
        *st = {};
        st->st_mode = S_IFREG | 0600;
        st->st_nlink = 1;
        st->st_size = 4096;
        return 0;
    }
    if (hidden(std::filesystem::path(path).filename()))
        return -ENOENT;
    if (::lstat(backingPath(s, path).c_str(), st) != 0)
        return -errno;
    st->st_uid = 0;
    st->st_gid = 0;
    // sysfs gives every attribute a page's size, whatever it holds.
    if (S_ISREG(st->st_mode))
        st->st_size = 4096;
    return 0;
}

int readlink(const char* path, char* buffer, size_t size) {
    ssize_t n = ::readlink(backingPath(self(), path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* dir = ::opendir(backingPath(self(), path).c_str());
    if (!dir)
        return -errno;
    while (dirent* entry = ::readdir(dir))
        if (!hidden(entry->d_name))
            fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    ::closedir(dir);
    return 0;
}

int open(const char* path, fuse_file_info* fi) {
    StandIn& s = self();
    const bool writing = (fi->flags & O_ACCMODE) != O_RDONLY;
    fi->direct_io = 1; // every read reaches the driver, as sysfs's do
    if (std::string(path) == controlName)
        return fuse_get_context()->uid == 0 ? 0 : -EACCES;
    struct stat st {};
    if (::stat(backingPath(s, path).c_str(), &st) != 0)
        return -errno;
    if (!S_ISREG(st.st_mode))
        return -EISDIR;
    if (writing && ((st.st_mode & 0222) == 0 || fuse_get_context()->uid != 0))
        return -EACCES;
    if (!writing && (st.st_mode & 0444) == 0)
        return -EACCES;
    return 0;
}

int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    StandIn& s = self();
    std::string contents;
    if (std::string(path) == controlName) {
        std::lock_guard lock(s.mutex);
        contents = "waiting " + std::to_string(s.waiting) + "\n";
    } else {
        const std::string name = attribute(s, path);
        std::unique_lock lock(s.mutex);
        // The SMC answers nothing while it hangs; the driver's name is the driver's own.
        auto hung = [&] {
            return !name.empty() && name != "name" && (s.hangAll || s.hangs.contains(name)) && !s.stopping;
        };
        if (hung()) {
            ++s.waiting;
            s.answered.wait(lock, [&] { return !hung(); });
            --s.waiting;
        }
        std::ifstream in(backingPath(s, path));
        if (!in)
            return -EIO;
        contents.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (offset >= off_t(contents.size()))
        return 0;
    const auto n = contents.copy(buffer, size, size_t(offset));
    return int(n);
}

int write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info*) {
    StandIn& s = self();
    std::string text(data, size);
    if (std::string(path) == controlName) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                if (int error = control(s, line))
                    return -error;
        return int(size);
    }
    const std::string name = attribute(s, path);
    if (name.empty() || offset != 0)
        return -EACCES;
    std::unique_lock lock(s.mutex);
    // A hung SMC takes no writes either.
    s.answered.wait(lock, [&] { return !(s.hangAll || s.hangs.contains(name)) || s.stopping; });
    FakeSysfs& tree = *s.tree;
    int fan = 0;
    const bool target = std::sscanf(name.c_str(), "fan%d_", &fan) == 1 && name == tree.targetFile(fan);
    const std::string before = tree.get(name);
    if (int error = tree.store(name, text))
        return -error;
    if (target && !s.keepTargets)
        tree.put(name, before); // taken, and silently not kept
    return int(size);
}

// Opening with O_TRUNC truncates nothing in sysfs.
int truncate(const char*, off_t, fuse_file_info*) {
    return 0;
}

int refuse() {
    return -EPERM;
}

void* init(fuse_conn_info*, fuse_config* config) {
    // Every look sees the tree as it is now: modes, links and values change under the test.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    StandIn& s = self();
    s.firmwareThread = std::thread([&s] {
        std::unique_lock lock(s.mutex);
        while (!s.stopping) {
            if (s.firmware && !s.hangAll)
                s.tree->step(400);
            s.answered.wait_for(lock, s.tick);
        }
    });
    return &s;
}

void destroy(void* data) {
    auto& s = *static_cast<StandIn*>(data);
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.answered.notify_all();
    if (s.firmwareThread.joinable())
        s.firmwareThread.join();
}

} // namespace

int main(int argc, char** argv) {
    StandIn s;
    std::string layout, mount;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--layout")
            layout = argv[i + 1];
        else if (option == "--backing")
            s.backing = argv[i + 1];
        else if (option == "--mount")
            mount = argv[i + 1];
        else if (option == "--tick-ms")
            s.tick = std::chrono::milliseconds(std::atoi(argv[i + 1]));
    }
    auto parsed = FakeSysfs::parse(layout);
    if (!parsed || s.backing.empty() || mount.empty()) {
        std::fprintf(stderr,
                     "usage: norlo-driver-standin --layout NAME --backing DIR --mount DIR [--tick-ms N]\n");
        return 2;
    }
    s.tree.emplace(FakeSysfs::attach(*parsed, s.backing));
    s.deviceFolder = "/" + s.tree->relativeFolder();

    fuse_operations ops{};
    ops.getattr = getattr;
    ops.readlink = readlink;
    ops.readdir = readdir;
    ops.open = open;
    ops.read = read;
    ops.write = write;
    ops.truncate = truncate;
    ops.mknod = [](const char*, mode_t, dev_t) { return refuse(); };
    ops.mkdir = [](const char*, mode_t) { return refuse(); };
    ops.unlink = [](const char*) { return refuse(); };
    ops.rmdir = [](const char*) { return refuse(); };
    ops.symlink = [](const char*, const char*) { return refuse(); };
    ops.rename = [](const char*, const char*, unsigned) { return refuse(); };
    ops.chmod = [](const char*, mode_t, fuse_file_info*) { return refuse(); };
    ops.chown = [](const char*, uid_t, gid_t, fuse_file_info*) { return refuse(); };
    ops.create = [](const char*, mode_t, fuse_file_info*) { return refuse(); };
    ops.init = init;
    ops.destroy = destroy;

    // Every user reads the tree (allow_other), as every user reads sysfs; the stand-in checks permissions
    // itself, as kernfs does, since root must not pass a check the driver's files refuse it.
    std::string program = argv[0];
    std::vector<std::string> words = {program, "-f", "-o",
                                      "allow_other,fsname=norlo-driver-standin,max_threads=16", mount};
    std::vector<char*> args;
    for (auto& word : words)
        args.push_back(word.data());
    return fuse_main(int(args.size()), args.data(), &ops, &s);
}
