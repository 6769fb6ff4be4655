#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "NorloSMC/HelperInstall.h"
#include "support/LanguageGuard.h"
#include "support/TempDir.h"

using namespace norlo;
using Failure = HelperInstaller::Failure;

namespace {

void script(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
}

// An environment for an ordinary user. Its callbacks capture this fixture's address, so a fixture
// must not be copied or moved: the copy would count prompts and move time in the original.
struct HelperInstallerFixture {
    test::TempDir dir;
    HelperInstaller::Environment env;
    // Counted by the default askPassword alone; a test that puts its own callback in place leaves
    // this number where it was.
    int passwordAsked = 0;
    double now = 0;

    HelperInstallerFixture() {
        env.layout = HelperLayout::under(dir.path(), "/bin/true");
        env.executablePath = dir.file("norlo");
        env.effectiveUID = 501;
        env.realUID = 501;
        env.pkexec = dir.file("pkexec");
        env.sudo = dir.file("sudo");
        // An empty answer stands for a user who dismissed the prompt, which runAsRoot reports as
        // Cancelled.
        env.askPassword = [this]() -> std::optional<std::string> {
            ++passwordAsked;
            return std::nullopt;
        };
        // Time starts at 0 and moves only by what pause is asked for. A wait loop that polled
        // without pausing would never reach its timeout here.
        env.uptime = [this] { return now; };
        env.pause = [this](double s) { now += s; };
        std::ofstream(*env.executablePath) << "binary";
    }
    std::string marker() const { return dir.file("ran"); }
    bool ran() const { return std::filesystem::exists(marker()); }
};

TEST(HelperInstallerTest, RunAsRootThroughPolkit) {
    test::LanguageGuard english("en");
    // The exit status decides: 126 is a dismissed prompt, 127 a refusal, and in both the marker
    // stays absent. In the last row exec replaces the shell, so its exit 0 is not reached and the
    // row behaves like the first.
    struct Case {
        const char* pkexec;
        std::optional<Failure> expected;
        bool scriptRuns;
    } cases[] = {
        {"exec \"$@\"", std::nullopt, true},
        {"exit 126", Failure{Failure::Cancelled{}}, false},
        {"exit 127", Failure{Failure::Failed{"The system refused the request (127)."}}, false},
        {"exec \"$@\"; exit 0", std::nullopt, true},
    };
    for (const auto& c : cases) {
        // A new folder for each case, or the marker left by the first row would make the refusals
        // look as if the script had run.
        HelperInstallerFixture f;
        script(f.env.pkexec, c.pkexec);
        auto result = HelperInstaller::runAsRoot("touch '" + f.marker() + "'", f.env);
        EXPECT_EQ(result, c.expected) << c.pkexec;
        EXPECT_EQ(f.ran(), c.scriptRuns) << c.pkexec;
        EXPECT_EQ(f.passwordAsked, 0) << "no fallback after polkit answered";
    }
    HelperInstallerFixture f;
    script(f.env.pkexec, "exec \"$@\"");
    EXPECT_EQ(HelperInstaller::runAsRoot("exit 3", f.env),
              Failure{Failure::Failed{"The script failed (exit 3)."}});
}

TEST(HelperInstallerTest, FallsBackToSudoWithTheApplicationsOwnPrompt) {
    HelperInstallerFixture f; // no pkexec stand-in: polkit is not there
    // A sudo stand-in that checks the password on standard input, then runs the command after its options.
    script(f.env.sudo, "read pw; [ \"$pw\" = secret ] || exit 1; shift 4; exec \"$@\"");
    // The default callback gives no password, so this ends as Cancelled after one prompt, with the
    // marker still absent.
    EXPECT_EQ(HelperInstaller::runAsRoot("touch '" + f.marker() + "'", f.env), Failure{Failure::Cancelled{}});
    EXPECT_EQ(f.passwordAsked, 1);
    EXPECT_FALSE(f.ran());

    f.env.askPassword = [] { return std::optional<std::string>("secret"); };
    EXPECT_EQ(HelperInstaller::runAsRoot("touch '" + f.marker() + "'", f.env), std::nullopt);
    EXPECT_TRUE(f.ran());
    f.env.askPassword = [] { return std::optional<std::string>("wrong"); };
    EXPECT_TRUE(HelperInstaller::runAsRoot("true", f.env).has_value());
}

// Through sudo, a wrong password (nothing ran) and a script that ran and failed are told apart, as the
// polkit way tells them apart.
TEST(HelperInstallerTest, SudoTellsARefusalFromAFailedScript) {
    test::LanguageGuard english("en");
    HelperInstallerFixture f; // no polkit
    script(f.env.sudo, "read pw; [ \"$pw\" = secret ] || exit 1; shift 4; exec \"$@\"");
    f.env.askPassword = [] { return std::optional<std::string>("wrong"); };
    EXPECT_EQ(HelperInstaller::runAsRoot("touch '" + f.marker() + "'", f.env),
              Failure{Failure::Failed{"The system refused the request."}});
    EXPECT_FALSE(f.ran());
    f.env.askPassword = [] { return std::optional<std::string>("secret"); };
    EXPECT_EQ(HelperInstaller::runAsRoot("exit 1", f.env),
              Failure{Failure::Failed{"The script failed (exit 1)."}});
    EXPECT_EQ(HelperInstaller::runAsRoot("exit 3", f.env),
              Failure{Failure::Failed{"The script failed (exit 3)."}});
    EXPECT_EQ(HelperInstaller::remove(f.env), std::nullopt) << "nothing installed: the removal succeeds";
}

// With neither polkit nor sudo no password can help: nothing is asked, and the failure gives the exact
// command to run as root.
TEST(HelperInstallerTest, NoWayToRootSaysWhatToRunAsRoot) {
    test::LanguageGuard english("en");
    HelperInstallerFixture f; // neither stand-in exists
    f.env.executablePath = "/usr/lib/norlo/norlo";
    // The effective uid stays 501, so the 1000 in the expected command can only come from the real
    // uid.
    f.env.realUID = 1000;
    const std::string lead =
        "Norlo cannot ask for administrator rights here: neither pkexec nor sudo is installed. "
        "Run this in a terminal as root:\n";
    // The message names the application's own flag, not the touch script that was passed in, since
    // that is what a person can type.
    EXPECT_EQ(HelperInstaller::runAsRoot("touch '" + f.marker() + "'", f.env),
              Failure{Failure::Failed{lead + "/usr/lib/norlo/norlo --install-helper --owner-uid 1000"}});
    EXPECT_EQ(HelperInstaller::remove(f.env),
              Failure{Failure::Failed{lead + "/usr/lib/norlo/norlo --remove-helper"}});
    EXPECT_EQ(f.passwordAsked, 0);
    EXPECT_FALSE(f.ran());
}

// In the package, the prompt is Norlo's own polkit action: pkexec runs the package's executable with the
// helper flags (the action names that executable), not a shell; sudo's shell runs the same command.
TEST(HelperInstallerTest, ThePackagesExecutableIsWhatPolkitRuns) {
    HelperInstallerFixture f;
    f.env.layout = HelperLayout::packageUnder(f.dir.path(), "/bin/true");
    f.env.realUID = 1000;
    f.env.executablePath = "/usr/libexec/norlo/norlo";
    // Describes the task in three forms without running it: an argument list for pkexec, a quoted
    // line for sudo's shell, and the script itself.
    auto install = HelperInstaller::elevation(HelperInstaller::Task::install, 1000, "", f.env);
    EXPECT_EQ(install.program, (std::vector<std::string>{"/usr/libexec/norlo/norlo", "--install-helper",
                                                         "--owner-uid", "1000"}));
    EXPECT_EQ(install.shellCommand, "'/usr/libexec/norlo/norlo' '--install-helper' '--owner-uid' '1000'");
    EXPECT_EQ(install.script, HelperInstall::installScript("", 1000, f.env.layout));
    auto remove = HelperInstaller::elevation(HelperInstaller::Task::remove, 1000, "", f.env);
    EXPECT_EQ(remove.program, (std::vector<std::string>{"/usr/libexec/norlo/norlo", "--remove-helper"}));

    // The stand-in pkexec records what it was asked to run.
    script(f.env.pkexec, "echo \"$*\" > '" + f.marker() + "'");
    ASSERT_EQ(HelperInstaller::remove(f.env), std::nullopt);
    std::ifstream ran(f.marker());
    std::string line;
    std::getline(ran, line);
    EXPECT_EQ(line, "/usr/libexec/norlo/norlo --remove-helper");

    // Outside the package the script itself runs, through a shell.
    f.env.layout = HelperLayout::under(f.dir.path(), "/bin/true");
    auto copied = HelperInstaller::elevation(HelperInstaller::Task::install, 1000, "/build/norlo", f.env);
    // The size is asserted first because the indexes below would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(copied.program.size(), 3u);
    EXPECT_EQ(copied.program[0], "/bin/sh");
    EXPECT_EQ(copied.program[2], HelperInstall::encodedCommand(copied.script));
    EXPECT_NE(copied.script.find("/bin/cp '/build/norlo'"), std::string::npos);
}

TEST(HelperInstallerTest, InstallWaitsForACurrentHelper) {
    HelperInstallerFixture f;
    script(f.env.pkexec, "exit 0");
    int asked = 0;
    int announced = 0;
    // The first two questions get silent and the third gets current, so exactly three are
    // expected: the wait goes on past silence and stops at the first good answer.
    f.env.status = [&] { return ++asked >= 3 ? HelperStatus::current : HelperStatus::silent; };
    f.env.helperInstalled = [&] { ++announced; };
    EXPECT_EQ(HelperInstaller::install(f.env), std::nullopt);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(asked, 3);
}

TEST(HelperInstallerTest, SilentHelperFailsAfterTheWaitWithTheLogTail) {
    HelperInstallerFixture f;
    script(f.env.pkexec, "exit 0");
    // The log's folder does not exist yet in the temporary layout, and the stream would not create
    // it.
    std::filesystem::create_directories(std::filesystem::path(f.env.layout.logPath).parent_path());
    std::ofstream(f.env.layout.logPath)
        << "norlo-helper: cannot open the SMC\nnorlo-helper: cannot open the SMC\n";
    f.env.status = [] { return HelperStatus::silent; };
    auto result = HelperInstaller::install(f.env);
    ASSERT_TRUE(result.has_value());
    // The two identical log lines are folded into one with a count.
    EXPECT_EQ(*result, Failure{Failure::Silent{"norlo-helper: cannot open the SMC  ×2"}});
    // The clock began at 0 and moves by pauses alone, so this shows that the whole wait was used
    // up before giving up.
    EXPECT_GE(f.now, HelperInstaller::waitTimeout);
    test::LanguageGuard english("en");
    EXPECT_EQ(
        result->description(f.env.layout).rfind("The helper was installed, but it is not answering.", 0), 0u);
}

TEST(HelperInstallerTest, RefusesBeforeRunningAnythingWithoutBinaryOrOwner) {
    HelperInstallerFixture f;
    script(f.env.pkexec, "touch '" + f.marker() + "'");
    f.env.executablePath.reset();
    EXPECT_EQ(HelperInstaller::install(f.env), Failure{Failure::NoExecutable{}});
    HelperInstallerFixture g;
    script(g.env.pkexec, "touch '" + g.marker() + "'");
    // With both ids 0 there is no ordinary user left to own the helper, so the install is refused.
    g.env.realUID = 0;
    g.env.effectiveUID = 0;
    auto result = HelperInstaller::install(g.env);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<Failure::Failed>(result->kind));
    EXPECT_FALSE(f.ran());
    EXPECT_FALSE(g.ran());
}

TEST(HelperInstallerTest, TextsAndTerminalCommands) {
    test::LanguageGuard english("en");
    EXPECT_EQ(HelperInstaller::actionTitle(HelperStatus::notInstalled), "Install the helper");
    EXPECT_EQ(HelperInstaller::actionTitle(HelperStatus::stale), "Update the helper");
    EXPECT_EQ(HelperInstaller::actionTitle(HelperStatus::silent), "Reinstall the helper");
    EXPECT_EQ(HelperInstaller::actionTitle(HelperStatus::current), "Reinstall the helper");
    EXPECT_EQ(HelperInstaller::explanation(HelperStatus::silent)
                  .rfind("The helper is installed but not answering", 0),
              0u);
    // The path holds a space, so it has to be quoted to survive being pasted into a shell.
    EXPECT_EQ(HelperInstaller::terminalCommand(std::string("/opt/Fan Tool/norlo")),
              "sudo \"/opt/Fan Tool/norlo\" --install-helper");
    EXPECT_EQ(HelperInstaller::removeCommand(std::nullopt), "sudo Norlo --remove-helper");
    EXPECT_EQ(Failure{Failure::Cancelled{}}.description(), "Authentication was cancelled.");
}

} // namespace
