#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Norlo/Launch/RootInstall.h"
#include "NorloSMC/HelperInstall.h"
#include "support/RootOnly.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

// Rewinds first because the writer and this reader share one file offset. Reading to the end
// leaves the offset there again, so the next run's messages land after the earlier ones instead of
// over them.
std::string readAll(int fd) {
    std::string out;
    ::lseek(fd, 0, SEEK_SET);
    char buf[1024];
    ssize_t n;
    // Both end of file (0) and a read error (-1) end the loop, so an error shows up as shorter
    // text in the caller's comparison.
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        out.append(buf, size_t(n));
    }
    return out;
}

struct RootInstallFixture {
    test::TempDir dir;
    RootInstall::Context ctx;
    int err = -1;

    RootInstallFixture() {
        std::string systemctl = dir.file("systemctl");
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(systemctl) << "#!/bin/sh\nexit 0\n";
        ::chmod(systemctl.c_str(), 0755);
        std::string source = dir.file("norlo");
        std::ofstream(source) << "binary";
        ctx.layout = HelperLayout::under(dir.path() + "/root", systemctl);
        ctx.executablePath = source;
        // Opened for reading as well as writing, since errors() reads through the same descriptor
        // that run() writes to.
        err = ::open(dir.file("stderr").c_str(), O_RDWR | O_CREAT, 0600);
        ctx.errorFd = err;
    }
    ~RootInstallFixture() { ::close(err); }
    std::string errors() { return readAll(err); }
};

// The effective user is set explicitly, so the refusal is tested even when the suite itself runs
// as root. The hint repeats the executable's path, and falls back to the plain name when the path
// is unknown.
TEST(RootInstallTest, RefusesWithoutRoot) {
    RootInstallFixture f;
    f.ctx.effectiveUID = 501;
    f.ctx.executablePath = "/opt/norlo/norlo";
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 77);
    EXPECT_EQ(f.errors(), "norlo: this has to run as root — try: sudo /opt/norlo/norlo --install-helper\n");
    EXPECT_FALSE(HelperInstall::isInstalled(f.ctx.layout));
    f.ctx.executablePath.reset();
    EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 77);
    // A substring search, because the first refusal is still in the file ahead of this one.
    EXPECT_NE(f.errors().find("try: sudo Norlo --remove-helper\n"), std::string::npos);
}

// Two preconditions of an install, each with its own status: 64 when no owner can be determined,
// 70 when there is no executable to copy.
TEST(RootInstallTest, NeedsAnOwnerAndABinary) {
    RootInstallFixture f;
    // A real user of 0 with no sudo user leaves nobody to name as owner, since root itself is not
    // accepted.
    f.ctx.realUID = 0;
    f.ctx.sudoUID.reset();
    f.ctx.executablePath = "/usr/lib/norlo/norlo";
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 64);
    EXPECT_EQ(
        f.errors(),
        "norlo: run this with sudo from your own account — the helper needs to know which user it "
        "may take commands from.\n"
        "norlo: or, as root, name that user: /usr/lib/norlo/norlo --install-helper --owner-uid <uid>\n");
    // A second fixture starts with an empty message file, which the exact comparison below needs.
    // It has a valid owner, so the run gets as far as the missing executable.
    RootInstallFixture g;
    g.ctx.sudoUID = "501";
    g.ctx.executablePath.reset();
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, g.ctx), 70);
    EXPECT_EQ(g.errors(), "norlo: could not find my own executable to copy.\n");
}

// Root without sudo names the user on the command line; it must be a login account's id.
TEST(RootInstallTest, AnOwnerNamedOnTheCommandLine) {
    // Zero is root, "-1", "abc" and the empty string are not plain numbers, and 99999999999 is
    // beyond a 32-bit user id, whose largest value is 4294967295.
    for (const char* bad : {"0", "-1", "abc", "", "99999999999"}) {
        RootInstallFixture f;
        f.ctx.realUID = 0;
        f.ctx.ownerArgument = bad;
        EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 64) << bad;
        EXPECT_EQ(f.errors(), "norlo: --owner-uid needs the user id of a login account (a number, not 0)\n");
    }
    // Parsing keeps the argument as text, and leaves it unset when the option is absent. Judging
    // the value is left to run(), as the loop above shows.
    auto parsed =
        RootInstall::Context::current({"/usr/bin/norlo", "--install-helper", "--owner-uid", "1000"});
    EXPECT_EQ(parsed.ownerArgument, "1000");
    EXPECT_EQ(RootInstall::Context::current({"/usr/bin/norlo", "--install-helper"}).ownerArgument,
              std::nullopt);
}

// Removing with nothing installed says so, instead of claiming a removal: in the package too, whose own
// helper and unit are always there but set up for nobody.
TEST(RootInstallTest, RemovingNothingSaysSo) {
    for (bool packaged : {false, true}) {
        RootInstallFixture f;
        if (packaged) {
            f.ctx.layout = HelperLayout::packageUnder(f.dir.path() + "/root", f.ctx.layout.systemctl);
            // An output stream creates a file but not its parent directories, so both directories
            // have to exist before the two files are written.
            std::filesystem::create_directories(f.ctx.layout.helperDir);
            std::filesystem::create_directories(f.dir.path() + "/root/usr/lib/systemd/system");
            std::ofstream(f.ctx.layout.helperPath) << "the package's helper";
            std::ofstream(f.ctx.layout.unitPath) << "the package's unit";
        }
        EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 0) << packaged;
        EXPECT_EQ(f.errors(), "norlo: no helper is installed; there was nothing to remove.\n") << packaged;
        if (packaged) {
            // Files that came with the package must survive a removal that had nothing to undo.
            EXPECT_TRUE(std::filesystem::exists(f.ctx.layout.helperPath));
            EXPECT_TRUE(std::filesystem::exists(f.ctx.layout.unitPath));
        }
    }
}

// The sudo user's id has to reach the unit file as --owner-uid. The second removal checks that
// repeating the command is harmless and still returns 0.
TEST(RootInstallTest, InstallsForTheSudoUserAndRemoves) {
    NORLO_REQUIRE_ROOT("the install script sets root ownership");
    RootInstallFixture f;
    f.ctx.sudoUID = "501";
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 0);
    EXPECT_NE(f.errors().find("norlo: helper installed. Fan control is on now and after a reboot.\n"),
              std::string::npos);
    std::ifstream unit(f.ctx.layout.unitPath);
    std::stringstream ss;
    ss << unit.rdbuf();
    EXPECT_NE(ss.str().find("--owner-uid 501"), std::string::npos);

    EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 0);
    EXPECT_FALSE(HelperInstall::isInstalled(f.ctx.layout));
    EXPECT_NE(f.errors().find("norlo: helper removed. The fans are back under the system alone.\n"),
              std::string::npos);
    // Removing again, with nothing installed, succeeds and says so.
    EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 0);
    EXPECT_NE(f.errors().find("norlo: no helper is installed; there was nothing to remove.\n"),
              std::string::npos);
}

// A failed install says what it left on disk (the script stops at its first error and rolls nothing
// back), and how to take it away; one that left nothing says that.
TEST(RootInstallTest, AFailedInstallNamesWhatItLeft) {
    RootInstallFixture f;
    f.ctx.sudoUID = "501";
    // The source does not exist, so the install fails before anything has been put in place.
    f.ctx.executablePath = f.dir.file("missing");
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 1);
    EXPECT_NE(f.errors().find("norlo: the install failed (exit 1). Nothing of the helper is on disk.\n"),
              std::string::npos)
        << f.errors();

    // Failing later: as root at the service's start (the stand-in systemctl refuses it), otherwise at the
    // ownership of the copy. Either way part of the helper stays, and the message names each file.
    RootInstallFixture g;
    g.ctx.sudoUID = "501";
    // Rewriting the existing file keeps its executable mode. Only a first argument of "enable"
    // fails, so other systemctl calls still succeed.
    std::ofstream(g.ctx.layout.systemctl) << "#!/bin/sh\n[ \"$1\" = enable ] && exit 1\nexit 0\n";
    int status = RootInstall::run(RootInstall::Action::install, g.ctx);
    // The exact status is left open because the failing step depends on the user running the test.
    // The message below must quote whatever status was returned.
    EXPECT_NE(status, 0);
    auto left = RootInstall::filesPresent(g.ctx.layout);
    // Stops here if nothing was left, since the loop over the paths would otherwise pass without
    // checking one.
    ASSERT_FALSE(left.empty());
    std::string errors = g.errors();
    EXPECT_NE(errors.find("norlo: the install failed (exit " + std::to_string(status) + "). Left in place: "),
              std::string::npos)
        << errors;
    for (const auto& path : left) {
        EXPECT_NE(errors.find(path), std::string::npos) << path << " in: " << errors;
    }
    EXPECT_NE(errors.find("--remove-helper takes the helper and its unit away"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("half-loaded"), std::string::npos);
}

} // namespace
