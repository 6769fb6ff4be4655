#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/HelperInstall.h"
#include "support/Files.h"
#include "support/RootOnly.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

using test::readFile;

// Replaces what the file held; its folder must exist already. The temporary stream closes at the
// end of its statement, so the content is complete before a script written this way is run. The
// chmod that follows sets the exact mode whatever the umask is.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

// Runs a shell command, returning its exit status and standard output.
std::pair<int, std::string> sh(const std::string& command) {
    // Standard error is not captured, so callers that want to see it add 2>&1 to the command.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r"); // NOLINT(bugprone-command-processor): the test's own commands
    if (!p) {
        return {-1, out};
    }
    std::array<char, 4096> buf{};
    size_t n;
    // Reading to the end before pclose matters: a command with more output than the pipe holds
    // would otherwise never finish. Appending by count keeps zero bytes too.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) {
        out.append(buf.data(), n);
    }
    int status = ::pclose(p);
    // A command ended by a signal has no exit status and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(HelperInstallTest, OwnerUID) {
    // A sudo value that is no unsigned 32-bit number falls back to the current user: 4294967296 is
    // one too large, so 503 is taken. When the outcome is root, there is no owner.
    struct Case {
        std::optional<std::string> sudo;
        uint32_t current;
        std::optional<uint32_t> owner;
    } cases[] = {
        {"501", 0, 501u},          {std::nullopt, 501, 501u},      {"0", 0, std::nullopt},
        {"abc", 502, 502u},        {"", 0, std::nullopt},          {"-1", 0, std::nullopt},
        {"4294967296", 503, 503u}, {"4294967295", 0, 4294967295u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperInstall::ownerUID(c.sudo, c.current), c.owner)
            << c.sudo.value_or("(absent)") << " " << c.current;
    }
}

TEST(HelperInstallTest, ShellQuotingRoundTripsThroughSh) {
    const std::string texts[] = {"/Apps/Fan's/x", "a b", "$HOME", "`id`",
                                 "line\nbreak",   "''",  "\\n",   "semi;colon"};
    // A single quote cannot stand inside single quotes, so the quoting closes them, adds an
    // escaped quote and opens them again.
    EXPECT_EQ(HelperInstall::shellQuote("/Apps/Fan's/x"), "'/Apps/Fan'\\''s/x'");
    for (const auto& t : texts) {
        // printf '%s' adds no line feed and interprets nothing in its argument, so the output
        // equals the text exactly if the quoting held.
        auto [status, out] = sh("printf '%s' " + HelperInstall::shellQuote(t));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, t);
    }
}

TEST(HelperInstallTest, EncodedCommandRunsTheScript) {
    // The script mixes both kinds of quotes, an arithmetic expansion, a backslash and a line feed.
    // Adjacent quoted parts join, so 'it''s' prints its, and $((1+2)) prints 3 only if it reaches
    // the inner shell unchanged.
    std::string script = "echo 'it''s' \"$((1+2))\"\nprintf '%s\\n' done";
    auto [status, out] = sh(HelperInstall::encodedCommand(script));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "its 3\ndone\n");
}

TEST(HelperInstallTest, UnitCarriesTheDaemonsFacts) {
    std::string unit = HelperInstall::unit(501);
    EXPECT_NE(unit.find("Description=app.norlo.helper\n"), std::string::npos);
    EXPECT_NE(unit.find("ExecStart=/usr/local/libexec/norlo/app.norlo.helper --smc-helper --owner-uid 501\n"),
              std::string::npos);
    // However the daemon ended, the same executable hands every held fan back before any restart.
    EXPECT_NE(unit.find("ExecStopPost=/usr/local/libexec/norlo/app.norlo.helper --hand-back-fans\n"),
              std::string::npos);
    // StartLimitIntervalSec=0 switches off systemd's limit on frequent starts, so a daemon that
    // keeps failing is started again every 10 seconds without end.
    for (const char* line : {"Restart=always\n", "RestartSec=10\n", "StartLimitIntervalSec=0\n",
                             "StandardError=append:/var/log/norlo-helper.log\n", "StandardInput=null\n",
                             "WantedBy=multi-user.target\n"}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    }
    auto odd = HelperLayout::under("/tmp/a b%c", "/bin/true");
    // systemd expands percent signs and splits at spaces, so the percent sign is doubled and the
    // path quoted: /tmp/a b%c becomes "/tmp/a b%%c".
    EXPECT_NE(HelperInstall::unit(7, odd).find(
                  "ExecStart=\"/tmp/a b%%c/usr/local/libexec/norlo/app.norlo.helper\""),
              std::string::npos);
    EXPECT_NE(HelperInstall::unit(7, odd).find(
                  "ExecStopPost=\"/tmp/a b%%c/usr/local/libexec/norlo/app.norlo.helper\" --hand-back-fans\n"),
              std::string::npos);
}

// The unit keeps root but little else: systemd's own analysis rates its exposure at 2.0 or less (of 10).
TEST(HelperInstallTest, TheUnitIsHardenedAsSystemdRatesIt) {
    if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze (package systemd) is not installed";
    test::TempDir dir;
    // The file bears the unit's real name because the analysis prints that name in the line
    // searched for below.
    const std::string path = dir.file(HelperLayout::unitName);
    std::ofstream(path) << HelperInstall::unit(501);
    auto [status, out] = sh("/usr/bin/systemd-analyze security --offline=true --no-pager " + path + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    const std::string marker = "Overall exposure level for " + std::string(HelperLayout::unitName) + ": ";
    auto at = out.find(marker);
    ASSERT_NE(at, std::string::npos) << out;
    // The number starts right after the marker, and from_chars stops at the first character that
    // does not belong to it, so the text behind it does no harm. The starting value is the worst
    // rating.
    double exposure = 10;
    const char* number = out.data() + at + marker.size();
    ASSERT_EQ(std::from_chars(number, out.data() + out.size(), exposure).ec, std::errc()) << out;
    EXPECT_LE(exposure, 2.0) << out;
    // systemd reports a setting it does not know and carries on, so a misspelt key would otherwise
    // go unnoticed. The message lands in the output through 2>&1.
    EXPECT_EQ(out.find("Unknown key"), std::string::npos) << out;
}

TEST(HelperInstallTest, ScriptsAsText) {
    std::string install = HelperInstall::installScript("/Apps/Fan's/x", 501);
    // Searching backwards from position 0 can match only at the start. The line has to come first,
    // because set -e covers just the commands after it.
    EXPECT_EQ(install.rfind("set -e\n", 0), 0u);
    // The copy goes to a name beside the final one, so an interrupted copy leaves the installed
    // helper as it was.
    EXPECT_NE(install.find("/bin/cp '/Apps/Fan'\\''s/x' '/usr/local/libexec/norlo/app.norlo.helper.new'"),
              std::string::npos);
    EXPECT_NE(install.find("\nNORLO_UNIT\n"), std::string::npos);
    // The new binary, in place, hands back what an earlier helper left held, before it starts.
    auto handBack =
        install.find("\n'/usr/local/libexec/norlo/app.norlo.helper' --hand-back-fans >/dev/null || true\n");
    // npos is the largest value of its type, so a missing hand-back line would pass the first
    // order check below; this one catches it.
    EXPECT_NE(handBack, std::string::npos);
    EXPECT_LT(install.find("/bin/mv -f "), handBack);
    EXPECT_LT(handBack, install.find("enable --now"));
    EXPECT_NE(install.find("'/usr/bin/systemctl' enable --now app.norlo.helper.service\necho installed"),
              std::string::npos);
    EXPECT_EQ(install.back(), 'd'); // no line feed after the last line
    std::string remove = HelperInstall::uninstallScript();
    // Without set -e a removal goes on past a step that fails, such as stopping a service that
    // does not exist.
    EXPECT_EQ(remove.find("set -e"), std::string::npos);
    EXPECT_NE(remove.find("/bin/rm -f '/var/run/norlo-helper.sock'"), std::string::npos);
    // "echo removed" has 12 characters, so this compares the very end of the script.
    EXPECT_EQ(remove.substr(remove.size() - 12), "echo removed");
}

// A temporary root with a stand-in systemctl that records its arguments.
struct InstallRoot {
    // Has to stay the first member: the paths below are built from it, and members are initialised
    // in the order they are declared.
    test::TempDir dir;
    std::string calls = dir.file("systemctl.calls");
    std::string systemctl = dir.file("systemctl");
    HelperLayout layout;
    std::string source = dir.file("norlo-binary");

    InstallRoot() {
        // Each call appends one line with its arguments, so the file shows the calls in order.
        writeFile(systemctl, "#!/bin/sh\necho \"$*\" >> '" + calls + "'\n", 0755);
        layout = HelperLayout::under(dir.path() + "/root", systemctl);
        // The installed "helper" records how it was run beside the systemctl calls.
        writeFile(source, "#!/bin/sh\necho helper\necho \"helper $*\" >> '" + calls + "'\n", 0755);
    }
};

TEST(HelperInstallTest, InstallAndRemoveForRealUnderATemporaryRoot) {
    NORLO_REQUIRE_ROOT("the install script sets root ownership");
    InstallRoot r;
    ::mkdir((r.dir.path() + "/root").c_str(), 0755);
    EXPECT_FALSE(HelperInstall::isInstalled(r.layout));

    // Quoting turns the whole script, line feeds included, into the single argument that sh -c
    // expects.
    auto [status, out] =
        sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::installScript(r.source, 501, r.layout)));
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "installed\n");
    EXPECT_TRUE(HelperInstall::isInstalled(r.layout));
    struct stat st {};
    ASSERT_EQ(::stat(r.layout.helperPath.c_str(), &st), 0);
    // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits, so the comparison fails
    // if one of them is set.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    ASSERT_EQ(::stat(r.layout.unitPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(r.layout.unitPath), HelperInstall::unit(501, r.layout));
    EXPECT_EQ(readFile(r.layout.helperPath), readFile(r.source));
    // The order matters: the old service stops before its fans are handed back, and systemd
    // reloads its units before it starts the new one.
    EXPECT_EQ(readFile(r.calls),
              "disable --now app.norlo.helper.service\nhelper --hand-back-fans\ndaemon-reload\nenable --now "
              "app.norlo.helper.service\n");

    // A second install empties the log the first daemon wrote.
    writeFile(r.layout.logPath, "norlo-helper: listening\n");
    ASSERT_EQ(
        sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::installScript(r.source, 502, r.layout)))
            .first,
        0);
    EXPECT_EQ(readFile(r.layout.logPath), "");
    EXPECT_NE(readFile(r.layout.unitPath).find("--owner-uid 502"), std::string::npos);

    // A plain file stands in for a socket that a daemon left behind.
    writeFile(r.layout.socketPath, "");
    auto [rs, rout] = sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::uninstallScript(r.layout)));
    EXPECT_EQ(rs, 0);
    EXPECT_EQ(rout, "removed\n");
    EXPECT_FALSE(HelperInstall::isInstalled(r.layout));
    EXPECT_NE(::access(r.layout.socketPath.c_str(), F_OK), 0);
    EXPECT_EQ(::access(r.layout.logPath.c_str(), F_OK), 0); // the log stays

    // Removing when nothing is installed succeeds too.
    EXPECT_EQ(sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::uninstallScript(r.layout))).first,
              0);
}

TEST(HelperInstallTest, FailingStepStopsTheInstallAndFailedRemovalIsReported) {
    InstallRoot r;
    ::mkdir((r.dir.path() + "/root").c_str(), 0755);
    auto [status, out] =
        sh("/bin/sh -c " +
           HelperInstall::shellQuote(HelperInstall::installScript(r.dir.file("missing"), 501, r.layout)) +
           " 2>/dev/null");
    // The copy fails on the missing source and set -e ends the script there, so the closing echo
    // is not reached and the output stays empty.
    EXPECT_NE(status, 0);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(HelperInstall::isInstalled(r.layout));
    EXPECT_EQ(readFile(r.calls).find("enable"), std::string::npos); // stopped before starting anything

    // A helper path that rm -f cannot delete (a non-empty directory) makes removal fail loudly.
    std::filesystem::create_directories(r.layout.helperPath + "/inner");
    writeFile(r.layout.unitPath, "x");
    auto [rs, rout] = sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::uninstallScript(r.layout)) +
                         " 2>/dev/null");
    // Although the uninstall script has no set -e, a helper that is still there gives status 1 and
    // no "removed".
    EXPECT_EQ(rs, 1);
    EXPECT_EQ(rout, "");
}

TEST(HelperInstallTest, SourceBinaryPrefersAnExecutableCopyInThePackage) {
    test::TempDir dir;
    // The package folder has no libexec yet, so the running executable is the answer. Once an
    // executable copy is there, it wins.
    EXPECT_EQ(HelperInstall::sourceBinary(dir.path(), std::string("/usr/bin/norlo")), "/usr/bin/norlo");
    std::filesystem::create_directories(dir.path() + "/libexec");
    writeFile(dir.path() + "/libexec/app.norlo.helper", "x", 0755);
    EXPECT_EQ(HelperInstall::sourceBinary(dir.path(), std::string("/usr/bin/norlo")),
              dir.path() + "/libexec/app.norlo.helper");
    EXPECT_EQ(HelperInstall::sourceBinary(std::nullopt, std::nullopt), std::nullopt);
}

// The package's unit is the unit a copied helper gets, for the package's paths: only the owner differs
// (read from the drop-in that setting up writes), and it does not start while that drop-in is missing.
TEST(HelperInstallTest, ThePackagesUnitIsTheCopiedHelpersUnitWithTheOwnerFromItsDropIn) {
    HelperLayout pkg = HelperLayout::package();
    std::string packaged = HelperInstall::packageUnit(pkg);
    std::string copied = HelperInstall::unit(501, pkg);
    const std::string condition =
        "ConditionPathExists=/etc/systemd/system/app.norlo.helper.service.d/owner.conf\n";
    EXPECT_NE(packaged.find("[Unit]\n"), std::string::npos);
    EXPECT_NE(packaged.find(condition), std::string::npos);
    // systemd fills in the variable from the Environment line that the drop-in adds.
    EXPECT_NE(packaged.find("ExecStart=/usr/libexec/norlo/app.norlo.helper --smc-helper --owner-uid "
                            "${NORLO_OWNER_UID}\n"),
              std::string::npos);
    EXPECT_NE(packaged.find("ExecStopPost=/usr/libexec/norlo/app.norlo.helper --hand-back-fans\n"),
              std::string::npos);
    auto owner = copied.find("--owner-uid 501\n");
    ASSERT_NE(owner, std::string::npos);
    // After this one replacement the two texts must agree byte for byte, so the unit built for the
    // package's layout carries the condition as well, even with a fixed owner.
    copied.replace(owner, std::string("--owner-uid 501").size(), "--owner-uid ${NORLO_OWNER_UID}");
    EXPECT_EQ(copied, packaged);
    // A unit for a copied helper names its owner itself and has no such condition.
    EXPECT_EQ(HelperInstall::unit(501).find("ConditionPathExists"), std::string::npos);
    // What stands before [Service] in the drop-in is left out of the comparison.
    EXPECT_EQ(HelperInstall::ownerDropIn(1000).substr(HelperInstall::ownerDropIn(1000).find("[Service]")),
              "[Service]\nEnvironment=NORLO_OWNER_UID=1000\n");
}

// Which layout a running executable gets: the package's only for the package's own executable, with its
// unit installed; a build, a prefix of its own, or no known path keep the copying route.
TEST(HelperInstallTest, TheLayoutFollowsWhereTheExecutableRuns) {
    test::TempDir dir;
    const std::string& root = dir.path();
    std::filesystem::create_directories(root + "/usr/lib/systemd/system");
    struct Case {
        std::optional<std::string> executable;
        bool unitInstalled;
        bool packaged;
    } cases[] = {
        {root + "/usr/libexec/norlo/norlo", true, true},
        {root + "/usr/libexec/norlo/norlo", false, false},
        {root + "/usr/local/libexec/norlo/norlo", true, false},
        {root + "/home/me/norlo/build/Norlo/norlo", true, false},
        {root + "/usr/libexec/norlo/sub/norlo", true, false},
        {std::nullopt, true, false},
    };
    const std::string unitPath = root + "/usr/lib/systemd/system/app.norlo.helper.service";
    for (const auto& c : cases) {
        // The file of the previous case would still be there, so each case starts without it;
        // removing a file that does not exist is no error here.
        std::filesystem::remove(unitPath);
        if (c.unitInstalled) {
            writeFile(unitPath, "[Unit]\n");
        }
        HelperLayout layout = HelperLayout::forExecutable(c.executable, root, "/bin/true");
        EXPECT_EQ(layout.packaged(), c.packaged) << c.executable.value_or("(none)") << " " << c.unitInstalled;
        // Comparing the paths as well shows that the layout belongs wholly to one route and does
        // not mix the two.
        const HelperLayout expected = c.packaged ? HelperLayout::packageUnder(root, "/bin/true")
                                                 : HelperLayout::under(root, "/bin/true");
        EXPECT_EQ(layout.helperPath, expected.helperPath);
        EXPECT_EQ(layout.unitPath, expected.unitPath);
        EXPECT_EQ(layout.ownerDropIn, expected.ownerDropIn);
    }
}

// In the package, setting up writes the owner's drop-in and enables the package's unit; the package's
// own helper and unit are never written or deleted, and removing takes away only what setting up wrote.
TEST(HelperInstallTest, SettingUpThePackagesHelperWritesOnlyTheOwnersDropIn) {
    NORLO_REQUIRE_ROOT("the set-up script sets root ownership");
    InstallRoot r;
    r.layout = HelperLayout::packageUnder(r.dir.path() + "/root", r.systemctl);
    std::filesystem::create_directories(r.layout.helperDir);
    std::filesystem::create_directories(r.dir.path() + "/root/usr/lib/systemd/system");
    writeFile(r.layout.helperPath, "the package's helper", 0755);
    writeFile(r.layout.unitPath, "the package's unit");
    // The helper and the unit are both in place, so the answer has to depend on the owner's
    // drop-in.
    EXPECT_FALSE(HelperInstall::isInstalled(r.layout)) << "shipped, but set up for nobody";

    auto [status, out] =
        sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::installScript("", 1000, r.layout)));
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "installed\n");
    EXPECT_TRUE(HelperInstall::isInstalled(r.layout));
    EXPECT_EQ(readFile(r.layout.ownerDropIn), HelperInstall::ownerDropIn(1000));
    struct stat st {};
    ASSERT_EQ(::stat(r.layout.ownerDropIn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(readFile(r.layout.helperPath), "the package's helper");
    EXPECT_EQ(readFile(r.layout.unitPath), "the package's unit");
    // The helper file here holds plain words and not the recording script, so the record shows
    // systemctl's calls alone.
    EXPECT_EQ(
        readFile(r.calls),
        "disable --now app.norlo.helper.service\ndaemon-reload\nenable --now app.norlo.helper.service\n");

    // Setting up again for another user names that user; the earlier log is emptied.
    writeFile(r.layout.logPath, "norlo-helper: listening\n");
    ASSERT_EQ(
        sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::installScript("", 1001, r.layout))).first,
        0);
    EXPECT_EQ(readFile(r.layout.ownerDropIn), HelperInstall::ownerDropIn(1001));
    EXPECT_EQ(readFile(r.layout.logPath), "");

    auto [rs, rout] = sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::uninstallScript(r.layout)));
    EXPECT_EQ(rs, 0);
    EXPECT_EQ(rout, "removed\n");
    EXPECT_FALSE(HelperInstall::isInstalled(r.layout));
    // The folder made for the drop-in goes too, not just the file in it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(r.layout.ownerDropIn).parent_path()));

    // A helper copied in from a build has its unit in the administrator's folder, where it would shadow
    // the package's: setting up refuses, saying so, and writes nothing.
    const std::string copied = r.dir.path() + "/root/etc/systemd/system/app.norlo.helper.service";
    // The write needs the folder above the drop-in's, which removing left in place.
    writeFile(copied, "a copied helper's unit");
    auto [cs, cout] =
        sh("/bin/sh -c " + HelperInstall::shellQuote(HelperInstall::installScript("", 1000, r.layout)) +
           " 2>&1");
    EXPECT_EQ(cs, 1);
    EXPECT_NE(cout.find("a helper copied in outside the package is in the way"), std::string::npos) << cout;
    EXPECT_FALSE(std::filesystem::exists(r.layout.ownerDropIn));
    EXPECT_EQ(readFile(copied), "a copied helper's unit");
    EXPECT_EQ(readFile(r.layout.helperPath), "the package's helper");
    EXPECT_EQ(readFile(r.layout.unitPath), "the package's unit");
}

} // namespace
