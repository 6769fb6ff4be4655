// norlo-smc-emu as a separate process, reached through SocketSmcTransport.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SocketSmcTransport.h"
#include "SmcTestSupport.h"
#include "support/RootOnly.h"

using namespace norlo;

namespace {

// Opens a new connection over a transport of its own. The result is null if opening fails, so
// tests check it before they use it where that can matter.
std::unique_ptr<SMCConnection> connect(const EmulatorProcess& emu) {
    return SMCConnection::open(std::make_unique<SocketSmcTransport>(emu.socket()));
}

TEST(SmcEmulatorTest, ListsAndReadsKeysOverTheSocket) {
    EmulatorProcess emu("laptop2");
    ASSERT_TRUE(emu.ready());
    auto smc = connect(emu);
    ASSERT_TRUE(smc);
    auto keys = smc->allKeys();
    // The key count is itself a key, and the list has to agree with it.
    EXPECT_EQ(double(keys.size()), smc->read("#KEY")->value());
    for (const char* key : {"FNum", "F0Ac", "F1Mx", "Ftst", "TCMz", "Tp01"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_EQ(smc->read("FNum")->value(), 2.0);
    EXPECT_EQ(smc->read("F1Mx")->value(), 6500.0);
    EXPECT_EQ(smc->read("TC0P")->value(), 42.5);
    auto temperature = smc->read("TCMz")->value();
    ASSERT_TRUE(temperature);
    EXPECT_GT(*temperature, 20);
    EXPECT_FALSE(smc->read("NOPE"));
}

TEST(SmcEmulatorTest, RootPeerWritesAndTheFanFollows) {
    NORLO_REQUIRE_ROOT("writing through the emulator needs a root peer");
    EmulatorProcess emu("laptop2");
    ASSERT_TRUE(emu.ready());
    auto smc = connect(emu);
    ASSERT_TRUE(smc);
    smc->write("F0Md", std::vector<uint8_t>{1});
    smc->write("F0Tg", 2500.0f);
    // The target reads back at once, while the actual speed has to be waited for.
    EXPECT_EQ(smc->read("F0Tg")->value(), 2500.0);
    // The speed slews toward the target in the emulator's own time.
    EXPECT_TRUE(test::waitUntil([&] { return smc->read("F0Ac")->value() == 2500.0; }, processWaitGuard,
                                std::chrono::milliseconds(20)))
        << smc->read("F0Ac")->value().value_or(-1);
    // F0Md holds one byte, so a write of two is refused.
    EXPECT_THROW(smc->write("F0Md", std::vector<uint8_t>{1, 0}), FanControlError);
}

TEST(SmcEmulatorTest, NonRootPeerReadsButCannotWrite) {
    EmulatorProcess emu("laptop2");
    ASSERT_TRUE(emu.ready());
    // Outcome codes of the unprivileged side: 0 as expected, else which step went wrong.
    auto unprivileged = [&]() -> int {
        // The connection is opened in here so that it belongs to the process whose rights are
        // being tested, which is the child when the test runs as root.
        auto smc = connect(emu);
        if (!smc)
            return 10;
        if (smc->read("F0Mn")->value() != 1100.0)
            return 11;
        try {
            smc->write("F0Tg", 3000.0f);
            return 12;
        } catch (const FanControlError& e) {
            return e == FanControlError::permissionDenied() ? 0 : 13;
        }
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(unprivileged(), 0);
    } else {
        ::chmod(emu.dir().path().c_str(), 0755);
        // Root has to give up its rights for this test. A child does so, because the parent could
        // not get them back after setting all three ids.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first: once the user id is dropped, the process may no longer change
            // its group.
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(20);
            ::_exit(unprivileged());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // An exit status exists only if the child ended by itself and was not killed by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto smc = connect(emu);
    // The refused write left the target as it was.
    EXPECT_EQ(smc->read("F0Tg")->value(), 0.0);
}

TEST(SmcEmulatorTest, SetsAKeyFromOutsideWhileRunning) {
    EmulatorProcess emu("laptop2");
    ASSERT_TRUE(emu.ready());
    // The value is set from outside the connection, and a connection opened afterwards sees it.
    EXPECT_EQ(emu.set("TCMz=97.5"), 0);
    auto smc = connect(emu);
    EXPECT_EQ(smc->read("TCMz")->value(), 97.5);
    EXPECT_NE(emu.set("TCMz=hot"), 0);
    EXPECT_NE(emu.set("NOPE=1"), 0);
    EXPECT_EQ(runProgram({NORLO_SMC_EMU, "--socket", emu.socket(), "--set-load", "1"}), 0);
    // A new load does not move the temperature: a key set by hand keeps its value.
    EXPECT_EQ(smc->read("TCMz")->value(), 97.5);
}

TEST(SmcEmulatorTest, ProfilesShapeTheMachine) {
    EmulatorProcess broken("broken");
    // Checked first, so that the failed open below comes from the profile and not from an emulator
    // that never started.
    ASSERT_TRUE(broken.ready());
    EXPECT_FALSE(connect(broken));

    EmulatorProcess nofans("nofans");
    ASSERT_TRUE(nofans.ready());
    EXPECT_EQ(connect(nofans)->read("FNum")->value(), 0.0);

    TempDir dir;
    std::string file = dir.file("tiny.profile");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // emulator reads it. A line starting with "# " is a comment, while #KEY is a key.
    std::ofstream(file) << "# a tiny machine\n#KEY ui32 count\nFNum ui8 1\nF0Ac flt 900\nTCMz flt 40 live\n";
    EmulatorProcess tiny(file);
    ASSERT_TRUE(tiny.ready());
    auto smc = connect(tiny);
    ASSERT_TRUE(smc);
    EXPECT_EQ(smc->allKeys(), (std::vector<std::string>{"#KEY", "FNum", "F0Ac", "TCMz"}));
}

TEST(SmcEmulatorTest, DefaultTransportFollowsTheEnvironment) {
    EmulatorProcess emu("mini1");
    ASSERT_TRUE(emu.ready());
    ::setenv(SmcSocketFraming::socketVariable, emu.socket().c_str(), 1);
    // Without arguments, open() takes the socket from the environment. The variable is removed
    // before the check, which may leave the test early, so that later tests do not inherit it.
    auto smc = SMCConnection::open();
    ::unsetenv(SmcSocketFraming::socketVariable);
    ASSERT_TRUE(smc);
    EXPECT_EQ(smc->read("FNum")->value(), 1.0);
}

TEST(SmcEmulatorTest, RefusesBadArguments) {
    TempDir dir;
    std::string bad = dir.file("bad.profile");
    // 300 does not fit a ui8, which ends at 255.
    std::ofstream(bad) << "FNum ui8 300\n";
    EXPECT_EQ(runProgram({NORLO_SMC_EMU}), 2);
    EXPECT_EQ(runProgram({NORLO_SMC_EMU, "--socket", dir.file("s"), "--profile", "desktop9"}), 2);
    EXPECT_EQ(runProgram({NORLO_SMC_EMU, "--socket", dir.file("s"), "--profile", bad}), 2);
    EXPECT_EQ(runProgram({NORLO_SMC_EMU, "--socket", dir.file("s"), "--set", "TCMz=1"}), 2); // nobody listens
    // At 125 characters the path is longer than a Unix socket address can hold, which is 108 bytes
    // on Linux.
    EXPECT_EQ(runProgram({NORLO_SMC_EMU, "--socket", "/tmp/" + std::string(120, 'x')}), 2);
}

} // namespace
