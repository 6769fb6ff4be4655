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

std::string readAll(int fd) {
    std::string out;
    ::lseek(fd, 0, SEEK_SET);
    char buf[1024];
    ssize_t n;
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
        std::ofstream(systemctl) << "#!/bin/sh\nexit 0\n";
        ::chmod(systemctl.c_str(), 0755);
        std::string source = dir.file("norlo");
        std::ofstream(source) << "binary";
        ctx.layout = HelperLayout::under(dir.path() + "/root", systemctl);
        ctx.executablePath = source;
        err = ::open(dir.file("stderr").c_str(), O_RDWR | O_CREAT, 0600);
        ctx.errorFd = err;
    }
    ~RootInstallFixture() { ::close(err); }
    std::string errors() { return readAll(err); }
};

TEST(RootInstallTest, RefusesWithoutRoot) {
    RootInstallFixture f;
    f.ctx.effectiveUID = 501;
    f.ctx.executablePath = "/opt/norlo/norlo";
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 77);
    EXPECT_EQ(f.errors(), "norlo: this has to run as root — try: sudo /opt/norlo/norlo --install-helper\n");
    EXPECT_FALSE(HelperInstall::isInstalled(f.ctx.layout));
    f.ctx.executablePath.reset();
    EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 77);
    EXPECT_NE(f.errors().find("try: sudo Norlo --remove-helper\n"), std::string::npos);
}

TEST(RootInstallTest, NeedsAnOwnerAndABinary) {
    RootInstallFixture f;
    f.ctx.realUID = 0;
    f.ctx.sudoUID.reset();
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, f.ctx), 64);
    EXPECT_EQ(f.errors(),
              "norlo: run this with sudo from your own account — the helper needs to know which user it "
              "may take commands from.\n");
    RootInstallFixture g;
    g.ctx.sudoUID = "501";
    g.ctx.executablePath.reset();
    EXPECT_EQ(RootInstall::run(RootInstall::Action::install, g.ctx), 70);
    EXPECT_EQ(g.errors(), "norlo: could not find my own executable to copy.\n");
}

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
    // Removing again, with nothing installed, still succeeds.
    EXPECT_EQ(RootInstall::run(RootInstall::Action::remove, f.ctx), 0);
    EXPECT_NE(f.errors().find("norlo: helper removed. The fans are back under the system alone.\n"),
              std::string::npos);
}

TEST(RootInstallTest, FailedCopyReturnsTheScriptsStatus) {
    RootInstallFixture f;
    f.ctx.sudoUID = "501";
    f.ctx.executablePath = f.dir.file("missing");
    int status = RootInstall::run(RootInstall::Action::install, f.ctx);
    EXPECT_EQ(status, 1);
    EXPECT_NE(f.errors().find(
                  "norlo: the install failed (exit 1). Nothing was left half-loaded on purpose: the script "
                  "stops at the first error.\n"),
              std::string::npos);
}

} // namespace
