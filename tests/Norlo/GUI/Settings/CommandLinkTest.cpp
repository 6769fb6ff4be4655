/*
 * Tests how an existing norlo command is looked up in an ordered list of folders, and how the
 * shell command that would create the link is chosen and quoted. The choice depends on a probe
 * with two questions, whether a folder exists and whether it is writable. One test scripts those
 * answers to cover combinations of folder states, while others use the system probe on real
 * folders under a temporary root. The last steps run the produced command in a real shell and
 * check the quoting word by word.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include "Norlo/GUI/Settings/CommandLink.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

using namespace norlo;
namespace fs = std::filesystem;

namespace {

// Two candidate folders under a temporary root, made or not, writable or not.
struct Folders {
    // Must stay declared before the two paths: members are initialised in declaration order, and
    // both are built from it.
    test::TempDir root;
    std::string user = root.file("home/.local/bin");
    std::string system = root.file("usr/local/bin");

    // The order is the preference: the user folder comes first, so it wins when both would do.
    std::vector<std::string> list() const { return {user, system}; }

    static void make(const std::string& dir, bool writable) {
        fs::create_directories(dir);
        ::chmod(dir.c_str(), writable ? 0755 : 0555);
    }
    // The folder must already exist, since a failed open is not reported here. The file gets no
    // execute bit, so the lookup test also shows that a plain file counts as the command.
    static void touch(const std::string& path) { std::ofstream(path) << "#!/bin/sh\n"; }
};

// Root may write to a folder whatever its mode bits say, so a 0555 folder cannot stand for an
// unwritable one.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

} // namespace

TEST(CommandLinkTest, FindsTheFirstLinkedCommand) {
    Folders f;
    auto probe = CommandLink::Probe::system();
    EXPECT_EQ(CommandLink::linkedCommandPath(f.list(), probe), std::nullopt); // neither folder exists

    Folders::make(f.user, true);
    Folders::make(f.system, true);
    // The later folder is filled first, so the next result changes because of list order, not
    // because of which file is older.
    Folders::touch(f.system + "/norlo");
    EXPECT_EQ(CommandLink::linkedCommandPath(f.list(), probe), f.system + "/norlo");
    Folders::touch(f.user + "/norlo");
    EXPECT_EQ(CommandLink::linkedCommandPath(f.list(), probe), f.user + "/norlo");

    // A link whose target is gone counts as absent.
    fs::remove(f.user + "/norlo");
    // This has to go too, or the lookup would move on from the dangling link and find this file.
    fs::remove(f.system + "/norlo");
    fs::create_symlink(f.root.file("gone"), f.user + "/norlo");
    EXPECT_EQ(CommandLink::linkedCommandPath(f.list(), probe), std::nullopt);
}

TEST(CommandLinkTest, InstallCommandPerFolderState) {
    const std::string exe = "/opt/norlo/bin/norlo";
    const std::vector<std::string> folders{"/home/ann/.local/bin", "/usr/local/bin"};
    // A writable user folder wins; otherwise the system folder is used, with sudo if it is not
    // writable. In the third row the user folder exists but is read-only, so the system folder is
    // taken without sudo. Only when neither exists is a folder created, and then it is the system
    // one.
    struct Case {
        bool userExists, userWritable, systemExists, systemWritable;
        std::string expected;
    } cases[] = {
        {true, true, true, true, "ln -sf '/opt/norlo/bin/norlo' /home/ann/.local/bin/norlo"},
        {false, false, true, true, "ln -sf '/opt/norlo/bin/norlo' /usr/local/bin/norlo"},
        {true, false, true, true, "ln -sf '/opt/norlo/bin/norlo' /usr/local/bin/norlo"},
        {true, false, true, false, "sudo ln -sf '/opt/norlo/bin/norlo' /usr/local/bin/norlo"},
        {false, false, true, false, "sudo ln -sf '/opt/norlo/bin/norlo' /usr/local/bin/norlo"},
        {false, false, false, false,
         "sudo mkdir -p /usr/local/bin && sudo ln -sf '/opt/norlo/bin/norlo' /usr/local/bin/norlo"},
    };
    for (const auto& c : cases) {
        CommandLink::Probe probe{
            [&](const std::string& path) {
                return (path == folders[0] && c.userExists) || (path == folders[1] && c.systemExists);
            },
            [&](const std::string& path) {
                return (path == folders[0] && c.userWritable) || (path == folders[1] && c.systemWritable);
            }};
        EXPECT_EQ(CommandLink::installCommand(exe, folders, probe), c.expected);
    }
    // No executable path: the usual install place. A home folder with a space is quoted.
    CommandLink::Probe writable{[](const std::string&) { return true; },
                                [](const std::string&) { return true; }};
    EXPECT_EQ(CommandLink::installCommand(std::nullopt, folders, writable),
              "ln -sf '/usr/bin/norlo' /home/ann/.local/bin/norlo");
    EXPECT_EQ(CommandLink::installCommand(exe, CommandLink::candidates("/home/ann marie"), writable),
              "ln -sf '/opt/norlo/bin/norlo' '/home/ann marie/.local/bin/norlo'");
}

// Against real folders: the probe sees what the file system says.
TEST(CommandLinkTest, SystemProbe) {
    Folders f;
    auto probe = CommandLink::Probe::system();
    EXPECT_FALSE(probe.exists(f.user));
    Folders::make(f.user, true);
    EXPECT_TRUE(probe.exists(f.user));
    EXPECT_TRUE(probe.writable(f.user));
    // The folder is expected unquoted, which holds only while the temporary root's path has no
    // character that needs quoting.
    EXPECT_EQ(CommandLink::installCommand("/x/norlo", f.list(), probe),
              "ln -sf '/x/norlo' " + f.user + "/norlo");
    if (!runningAsRoot()) {
        ::chmod(f.user.c_str(), 0555);
        // The same probe said true for this path above, so it must look again on each call.
        EXPECT_FALSE(probe.writable(f.user));
        ::chmod(f.user.c_str(), 0755);
    }
}

// The offered command, pasted into a shell, links exactly the executable, whatever its path holds; run
// twice (and over a dangling link) it still succeeds.
TEST(CommandLinkTest, CommandSurvivesTheShell) {
    if (NORLO_UNDER_TSAN) {
        GTEST_SKIP() << "the thread sanitizer cannot follow the shell that Qt starts";
    }
    test::TempDir root;
    const std::string weird = root.file("it's $HOME `id` \"q\" \\ dir");
    fs::create_directories(weird);
    const std::string exe = weird + "/norlo";
    Folders::touch(exe);
    const std::string bin = root.file("my bin's $PATH");
    fs::create_directories(bin);
    std::vector<std::string> folders{bin, root.file("absent")};

    fs::create_symlink(root.file("gone"), bin + "/norlo"); // dangling, left by an old install
    const std::string command = CommandLink::installCommand(exe, folders, CommandLink::Probe::system());
    // The first run replaces the dangling link, the second the good link left by the first;
    // without -f, ln would refuse both.
    for (int run = 0; run < 2; ++run) {
        QProcess sh;
        sh.start("/bin/sh", {"-c", QString::fromStdString(command)});
        ASSERT_TRUE(sh.waitForFinished(60000));
        EXPECT_EQ(sh.exitCode(), 0) << command << "\n" << sh.readAllStandardError().toStdString();
        // Reads the target text stored in the link without resolving it, so any character changed
        // by the shell shows up.
        EXPECT_EQ(fs::read_symlink(bin + "/norlo").string(), exe) << command;
    }
    EXPECT_FALSE(fs::exists(root.file("absent")));
}

TEST(CommandLinkTest, ShellWords) {
    // Inside single quotes only the quote itself is special: for o'neil the word closes the
    // quotes, adds an escaped quote and opens them again. An empty path becomes a pair of quotes,
    // so the shell still sees an argument.
    struct Case {
        std::string path, word;
    } cases[] = {
        {"/usr/local/bin/norlo", "/usr/local/bin/norlo"},
        {"/home/ann/.local/bin/norlo", "/home/ann/.local/bin/norlo"},
        {"/home/ann marie/bin", "'/home/ann marie/bin'"},
        {"/home/o'neil/bin", "'/home/o'\\''neil/bin'"},
        {"/x/$HOME", "'/x/$HOME'"},
        {"", "''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLink::shellWord(c.path), c.word);
    }
    EXPECT_EQ(CommandLink::candidates("/home/ann"),
              (std::vector<std::string>{"/home/ann/.local/bin", "/usr/local/bin"}));
}
