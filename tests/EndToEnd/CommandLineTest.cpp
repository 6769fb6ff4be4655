// The command line against a running application started as a child process, headless, on the
// simulated machine, with private runtime, configuration and data folders.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

struct Sandbox {
    test::TempDir dir;
    test::Process::Env env;

    explicit Sandbox(bool remoteControl) {
        std::string run = dir.file("run"), config = dir.file("config"), data = dir.file("data");
        std::filesystem::create_directories(run);
        ::chmod(run.c_str(), 0700);
        std::filesystem::create_directories(config + "/norlo");
        std::filesystem::create_directories(data);
        std::ofstream(config + "/norlo/defaults.json")
            << nlohmann::json{{"norlo.remoteControl", remoteControl}, {"norlo.hasSeenWelcome", true}}.dump();
        env = test::Process::inherit({{"XDG_RUNTIME_DIR", run},
                                      {"XDG_CONFIG_HOME", config},
                                      {"XDG_DATA_HOME", data},
                                      {"HOME", dir.path()},
                                      {"QT_QPA_PLATFORM", "offscreen"},
                                      {"NORLO_SIMULATED", "1"},
                                      {"LANGUAGE", "en"},
                                      {"LANG", "C.UTF-8"},
                                      {"LC_ALL", "C.UTF-8"}});
    }

    test::ProcessResult norlo(std::vector<std::string> words) const {
        words.insert(words.begin(), NORLO_EXECUTABLE);
        return test::Process::run(words, env);
    }

    std::optional<test::Process> startApp() const {
        return test::Process::start({NORLO_EXECUTABLE}, env, dir.file("app"));
    }

    // Waits until the application answers on its control socket; false when it ends first or hangs.
    bool waitForApp(test::Process& app) const {
        bool answered = false;
        test::waitUntil([&] { return !app.running() || (answered = norlo({"status"}).status != 2); },
                        test::processHangGuard, 50ms);
        return answered;
    }

    std::string appErrors() const {
        std::ifstream in(dir.file("app.err"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(CommandLineTest, NothingRunning) {
    Sandbox box(true);
    auto r = box.norlo({"status"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "norlo: Norlo is not running\n  start it with: norlo &\n");
    for (const char* word : {"version", "VERSION"}) {
        auto v = box.norlo({word});
        EXPECT_EQ(v.status, 0) << word;
        EXPECT_EQ(v.out, std::string("v") + NORLO_VERSION + "\n") << word;
    }
    EXPECT_EQ(box.norlo({"HELP"}).status, 0);
    auto usage = box.norlo({"set"});
    EXPECT_EQ(usage.status, 1);
    // A URL the grammar refuses is answered at once, whether or not Norlo runs.
    for (const char* url : {"norlo://frobnicate", "norlo://boost?for=banana"}) {
        auto bad = box.norlo({url});
        EXPECT_EQ(bad.status, 1) << url;
        EXPECT_EQ(bad.err.rfind("norlo: ", 0), 0u) << url << ": " << bad.err;
        EXPECT_EQ(bad.out, "") << url;
    }
}

// The command-line roles must not need Qt: a script's `norlo status` would otherwise pay for loading it.
// The executable alone, without the application library beside it, still answers; the application
// itself says clearly what is missing.
TEST(CommandLineTest, CommandLineRunsWithoutTheApplicationLibrary) {
    Sandbox box(true);
    std::string alone = box.dir.file("alone");
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(NORLO_EXECUTABLE, alone + "/norlo");
    std::string exe = alone + "/norlo";

    auto needed = test::Process::run({"/usr/bin/ldd", exe}, box.env);
    ASSERT_EQ(needed.status, 0) << needed.err;
    EXPECT_EQ(needed.out.find("libQt"), std::string::npos) << needed.out;

    auto version = test::Process::run({exe, "version"}, box.env);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("v") + NORLO_VERSION + "\n");
    EXPECT_EQ(test::Process::run({exe, "status"}, box.env).status, 2);

    auto app = test::Process::run({exe}, box.env);
    EXPECT_EQ(app.status, 1);
    EXPECT_NE(app.err.find("norlo: cannot load the application library " + alone + "/libnorlo-app.so"),
              std::string::npos)
        << app.err;
}

// Without a display the application says so in one line and exits 1, instead of aborting inside Qt.
TEST(CommandLineTest, NoDisplayIsOneClearLine) {
    Sandbox box(true);
    auto env = box.env;
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    env.erase("QT_QPA_PLATFORM");
    auto r = test::Process::run({NORLO_EXECUTABLE}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
}

TEST(CommandLineTest, EveryVerbAgainstARunningApplication) {
    Sandbox box(true);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();

    auto status = box.norlo({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_FALSE(status.out.empty());

    auto json = box.norlo({"status", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    auto parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["fans"].size(), 2u);
    EXPECT_TRUE(parsed.contains("mode"));

    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;
    } cases[] = {
        {{"boost", "--for", "30s"}, 0, "Every fan to maximum, for 30s.\n"},
        {{"set", "--rpm", "3000", "--fan", "0"}, 0, "Holding Left fan at 3,000 RPM, for 1m.\n"},
        {{"set", "--rpm", "2500", "--hold"}, 0, "Holding every fan at 2,500 RPM, until told otherwise.\n"},
        {{"preset", "cool"}, 0, "Cool, for 1m.\n"},
        {{"auto"}, 0, "Every fan is back on the system.\n"},
        {{"set", "--rpm", "3000", "--fan", "7"}, 5, ""},
        {{"auto", "--fan", "7"}, 5, ""},
    };
    for (const auto& c : cases) {
        auto r = box.norlo(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.words[0];
    }
    // The refused fan numbers changed nothing: no lease is left over from them.
    auto after = nlohmann::json::parse(box.norlo({"status", "--json"}).out);
    EXPECT_FALSE(after.contains("lease"));

    // A second launch does not start a second application.
    auto second = test::Process::run({NORLO_EXECUTABLE}, box.env);
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(app->running());

    // A link that does not read is refused where it was typed, and the running copy applies nothing.
    auto bad = box.norlo({"norlo://boost?for=banana"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("norlo: \"banana\" is not a duration", 0), 0u) << bad.err;
    EXPECT_FALSE(nlohmann::json::parse(box.norlo({"status", "--json"}).out).contains("lease"));

    // A URL given as the argument reaches the running application and prints its answer as the verb
    // does (a boost long enough that a slow poll on a loaded machine still finds it).
    auto url = box.norlo({"norlo://boost?for=10m"});
    EXPECT_EQ(url.status, 0) << url.err;
    EXPECT_EQ(url.out, "Every fan to maximum, for 10m.\n");
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto s = nlohmann::json::parse(box.norlo({"status", "--json"}).out);
            return s.contains("lease") && s["lease"]["kind"] == "boost";
        },
        test::processHangGuard, 50ms));

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << box.appErrors();
}

// Each user session keeps its lock beside its sockets: two applications of the same user with their own
// runtime directories (two test runs, or a test run beside the user's own Norlo) both run and answer.
TEST(CommandLineTest, PrivateRuntimeDirectoriesKeepCopiesApart) {
    Sandbox first(true), second(true);
    auto a = first.startApp();
    auto b = second.startApp();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(first.waitForApp(*a)) << first.appErrors();
    ASSERT_TRUE(second.waitForApp(*b)) << second.appErrors();
    EXPECT_EQ(first.norlo({"status"}).status, 0);
    EXPECT_EQ(second.norlo({"status"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(first.dir.file("run/norlo.lock")));
    EXPECT_TRUE(std::filesystem::exists(second.dir.file("run/norlo.lock")));
    a->signal(SIGTERM);
    b->signal(SIGTERM);
    EXPECT_EQ(a->wait(), 0) << first.appErrors();
    EXPECT_EQ(b->wait(), 0) << second.appErrors();
}

// Commands keep arriving while the application quits: each gets an answer or finds Norlo gone, and the
// application ends cleanly (no command reaches a model being destroyed).
TEST(CommandLineTest, CommandsDuringAQuit) {
    Sandbox box(true);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();

    std::atomic<bool> sending = true;
    std::atomic<int> answered = 0;
    std::vector<int> odd;
    std::mutex oddLock;
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&, i] {
            while (sending) {
                auto r = box.norlo(i % 2 ? std::vector<std::string>{"status"}
                                         : std::vector<std::string>{"set", "--rpm", "3000", "--for", "30s"});
                if (r.status == 0) {
                    ++answered;
                } else if (r.status != 2 && r.status != 5) { // gone, or refused while shutting down
                    std::lock_guard guard(oddLock);
                    odd.push_back(r.status);
                }
            }
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return answered > 10; }, test::processHangGuard));
    app->signal(SIGTERM);
    auto status = app->wait();
    sending = false;
    for (auto& c : clients) {
        c.join();
    }
    EXPECT_EQ(status, 0) << box.appErrors();
    EXPECT_TRUE(odd.empty()) << odd.front();
}

// A hand edit of the settings file while Norlo runs takes effect and survives Norlo's next save.
TEST(CommandLineTest, AHandEditOfTheSettingsFileIsTakenIn) {
    Sandbox box(false);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();
    EXPECT_EQ(box.norlo({"status"}).status, 3);

    std::string file = box.dir.file("config/norlo/defaults.json");
    auto settings = nlohmann::json::parse(std::ifstream(file));
    settings["norlo.remoteControl"] = true;
    {
        // As an editor saves: a new file renamed over the old one.
        std::ofstream(file + ".new") << settings.dump(2);
        std::filesystem::rename(file + ".new", file);
    }
    EXPECT_TRUE(
        test::waitUntil([&] { return box.norlo({"status"}).status == 0; }, test::processHangGuard, 50ms))
        << box.appErrors();

    // A command makes Norlo save its applied configuration; the hand edit stays in the file.
    EXPECT_EQ(box.norlo({"boost", "--for", "5s"}).status, 0);
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << box.appErrors();
    auto after = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(after.value("norlo.remoteControl", false), true) << after.dump();
}

TEST(CommandLineTest, RefusedWhileControlFromOtherAppsIsOff) {
    Sandbox box(false);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();
    // The command line and links alike: what was refused and why, and where to turn it on.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"status"}, {"boost"}, {"auto"}, {"norlo://boost?for=5s"}}) {
        auto r = box.norlo(words);
        EXPECT_EQ(r.status, 3) << words[0];
        EXPECT_EQ(
            r.err.rfind("norlo: Control from other apps is turned off in Norlo\xE2\x80\x99s settings.\n", 0),
            0u)
            << r.err;
        EXPECT_NE(r.err.find("FROM OTHER APPS"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(box.dir.file("config/norlo/defaults.json")), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0);
}

// Ctrl-C ends Norlo as a log-out does: the exit is clean, the sockets are gone, and the settings changed
// just before are on disk.
TEST(CommandLineTest, AnInterruptEndsNorloCleanly) {
    Sandbox box(true);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();
    std::string file = box.dir.file("config/norlo/defaults.json");
    EXPECT_EQ(box.norlo({"preset", "cool", "--hold"}).status, 0);
    app->signal(SIGINT);
    EXPECT_EQ(app->wait(10s), 0) << box.appErrors();
    EXPECT_FALSE(std::filesystem::exists(box.dir.file("run/norlo-control.sock")));
    EXPECT_FALSE(std::filesystem::exists(box.dir.file("run/norlo-activate.sock")));
    // The applied configuration the command made Norlo save (within half a second, or at quit).
    auto saved = nlohmann::json::parse(std::ifstream(file));
    EXPECT_TRUE(saved.contains("norlo.saved.mode")) << saved.dump();
}

// On a loaded machine a quit can take many seconds. It still finishes: the settings changed just before are
// saved and the exit is clean. From the signal on, the application gets the processor only one
// millisecond in every 300, so its quit takes seconds.
TEST(CommandLineTest, ASlowQuitFinishesAndSaves) {
    Sandbox box(true);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();
    // Its writer thread would save the change within half a second; the process is stopped at once, so
    // the quit's own flush is what saves it.
    EXPECT_EQ(box.norlo({"preset", "cool", "--hold"}).status, 0);
    const pid_t pid = app->pid();
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGTERM);
    bool ended = test::waitUntil(
        [&] {
            ::kill(pid, SIGCONT);
            std::this_thread::sleep_for(1ms);
            ::kill(pid, SIGSTOP);
            std::this_thread::sleep_for(300ms);
            return !app->running();
        },
        test::processHangGuard, 0ms);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ended) << box.appErrors();
    EXPECT_EQ(app->wait(), 0) << box.appErrors();
    auto saved = nlohmann::json::parse(std::ifstream(box.dir.file("config/norlo/defaults.json")));
    EXPECT_TRUE(saved.contains("norlo.saved.mode")) << saved.dump();
}

// A quit whose main thread hangs (here held where it stands, as a driver that never answers would hold
// it) still ends: once the main thread has done nothing for a while the process ends, says why, and
// exits 1.
TEST(CommandLineTest, AQuitWhoseMainThreadHangsStillEnds) {
    Sandbox box(true);
    auto app = box.startApp();
    ASSERT_TRUE(app);
    ASSERT_TRUE(box.waitForApp(*app)) << box.appErrors();
    const pid_t pid = app->pid();
    // Only the main thread stops (a traced thread stops alone); the signal goes to another thread.
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0) << std::strerror(errno);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, __WALL), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(pid, SIGTERM);
    // The main thread stays held: its stops are reported here and left as they are.
    std::optional<int> exit;
    test::waitUntil(
        [&] {
            pid_t r = ::waitpid(pid, &status, WNOHANG | __WALL);
            if (r == pid && WIFEXITED(status)) {
                exit = WEXITSTATUS(status);
            } else if (r == pid && WIFSIGNALED(status)) {
                exit = 128 + WTERMSIG(status);
            }
            return exit.has_value() || r < 0;
        },
        test::processHangGuard, 50ms);
    EXPECT_EQ(exit, 1) << box.appErrors();
    EXPECT_NE(box.appErrors().find("norlo: the quit is stuck"), std::string::npos) << box.appErrors();
}

// When the single-instance lock cannot be taken safely, Norlo says why in one line and does not start:
// running unlocked would let two copies drive the fans.
TEST(CommandLineTest, NoStartWithoutASafeLock) {
    struct Case {
        const char* name;
        std::function<void(Sandbox&)> spoil;
        const char* said;
    } cases[] = {
        {"lock is a folder",
         [](Sandbox& box) { std::filesystem::create_directory(box.dir.file("run/norlo.lock")); },
         "single-instance lock"},
        {"lock is a link",
         [](Sandbox& box) {
             std::filesystem::create_symlink(box.dir.file("elsewhere"), box.dir.file("run/norlo.lock"));
         },
         "single-instance lock"},
        {"runtime folder missing", [](Sandbox& box) { std::filesystem::remove_all(box.dir.file("run")); },
         "private runtime directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box(true);
        c.spoil(box);
        auto app = box.startApp();
        ASSERT_TRUE(app);
        EXPECT_EQ(app->wait(20s), 1);
        std::string errors = box.appErrors();
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(box.dir.file("run/norlo-control.sock")));
    }
}

} // namespace
