/*
 * Checks the emulated SMC both from outside, through an SMCConnection as a client would use it,
 * and from inside, by asking the emulator for its values. Most cases share one emulator between
 * the test and the connection: keys are written through the connection, emulated time is moved on
 * with advance, and the result is read back from the emulator. Nothing waits for real time, so
 * speeds and temperatures change only between explicit steps.
 */
#include <gtest/gtest.h>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/SMCConnection.h"

using namespace norlo;

namespace {

// The transport shares the emulator with the caller, so the test can go on steering it while the
// connection is open. The result is null when the connection cannot be opened, as with the broken
// profile.
std::unique_ptr<SMCConnection> connect(const std::shared_ptr<EmulatedSmc>& smc) {
    return SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
}

TEST(EmulatedSmcTest, EveryProfileLoadsAndOnlyTheBrokenOneLacksAKeyCount) {
    for (const auto& name : EmulatedSmc::profileNames()) {
        auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile(name));
        auto connection = connect(smc);
        EXPECT_EQ(connection == nullptr, name == "broken") << name;
        if (connection) {
            // The number of keys listed through the connection must equal the count the profile
            // itself gives under #KEY.
            EXPECT_EQ(double(connection->allKeys().size()), smc->value("#KEY")) << name;
        }
    }
    EXPECT_EQ(EmulatedSmc(EmulatedSmc::profile("nofans")).value("FNum"), 0.0);
    EXPECT_EQ(EmulatedSmc(EmulatedSmc::profile("mini1")).value("FNum"), 1.0);
    // A missing fan speed is absent, not zero; the parked profile below has a fan that really
    // reads 0.
    EXPECT_FALSE(EmulatedSmc(EmulatedSmc::profile("gap2")).value("F1Ac"));
    EXPECT_EQ(EmulatedSmc(EmulatedSmc::profile("parked")).value("F0Ac"), 0.0);
    EXPECT_THROW(EmulatedSmc::profile("desktop9"), EmulatedSmc::ProfileError);
}

TEST(EmulatedSmcTest, ProfileFilesAreCheckedLineByLine) {
    // The comment and the blank line give no keys, which leaves three. The word count is replaced
    // by that number, #KEY itself included, stored with the high byte first.
    auto profile =
        EmulatedSmc::parseProfile("# two keys\n\n#KEY ui32 count\nTC0P sp78 42.5 live\nBLOB ch8* 0x0102\n");
    ASSERT_EQ(profile.keys.size(), 3u);
    EXPECT_EQ(profile.keys[0].bytes, (std::vector<uint8_t>{0, 0, 0, 3}));
    // sp78 holds 256ths of a degree: 42.5 * 256 = 10880, which is 0x2A80.
    EXPECT_EQ(profile.keys[1], (EmulatedSmc::Key{"TC0P", "sp78", {0x2A, 0x80}, true}));
    EXPECT_EQ(profile.keys[2].bytes, (std::vector<uint8_t>{1, 2}));
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {{"FNum ui8 300\n", "line 1: value 300 does not fit type \"ui8 \""},
                 {"\nFNum ui8\n", "line 2: expected KEY TYPE VALUE [live]"},
                 {"FNumber ui8 1\n", "line 1: a key has four ASCII characters: FNumber"},
                 {"FNum ui8 1\nFNum ui8 2\n", "line 2: key FNum listed twice"},
                 {"TC0P sp78 1 dead\n", "line 1: expected KEY TYPE VALUE [live]"},
                 {"BLOB ch8* 0x123\n", "line 1: value 0x123 does not fit type \"ch8*\""}};
    for (const auto& c : cases) {
        try {
            EmulatedSmc::parseProfile(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EmulatedSmc::ProfileError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(EmulatedSmcTest, StoppedFanAnswersWakingUntilTheWakeSwitchIsOn) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("parked"));
    smc->setWakeDelay(2);
    auto connection = connect(smc);
    auto forceFan0 = [&] { connection->write("F0Md", std::vector<uint8_t>{1}); };
    try {
        forceFan0();
        FAIL() << "a stopped fan was forced";
    } catch (const FanControlError& e) {
        // Comparing the whole error pins the refused key and the result code, not just the fact of
        // a refusal.
        EXPECT_EQ(e, FanControlError::smcRefused("F0Md", EmulatedSmc::wakingResult));
    }
    connection->write("Ftst", std::vector<uint8_t>{1});
    EXPECT_THROW(forceFan0(), FanControlError); // still inside the wake delay
    // The delay of 2 has now fully passed since Ftst was written, and the same write that was
    // refused twice is taken.
    smc->advance(2);
    forceFan0();
    connection->write("F0Tg", 2000.0f);
    smc->advance(1);
    EXPECT_EQ(smc->value("F0Ac"), EmulatedSmc::slewRPMPerSecond);
    // Six seconds in all are more than the climb to 2000 needs, so this shows that the fan stops
    // at its target and does not overshoot.
    smc->advance(5);
    EXPECT_EQ(smc->value("F0Ac"), 2000.0);
    // Handed back, a parked machine's fan stops again; a fan that turns may be forced without waking.
    connection->write("F0Md", std::vector<uint8_t>{0});
    smc->advance(5);
    EXPECT_EQ(smc->value("F0Ac"), 0.0);
    EXPECT_EQ(smc->value("F1Ac"), 0.0);
}

TEST(EmulatedSmcTest, FansSlewAndTheTemperatureFollowsLoadAndCooling) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    auto connection = connect(smc);
    connection->write("F0Md", std::vector<uint8_t>{1}); // a turning fan is forced at once
    connection->write("F0Tg", 5000.0f);
    // Half a second at 1000 RPM per second adds 500 to the starting 1100.
    smc->advance(0.5);
    EXPECT_EQ(smc->value("F0Ac"), 1100.0 + 500);
    EXPECT_EQ(smc->value("F1Ac"), 1300.0); // idles at its minimum

    smc->setLoad(1);
    double before = *smc->value("TCMz");
    // Sixty emulated seconds in small steps let the temperature climb under full load.
    for (int i = 0; i < 600; ++i)
        smc->advance(0.1);
    double hot = *smc->value("TCMz");
    EXPECT_GT(hot, before + 10);
    // The other live sensors move with it, set-points do not.
    EXPECT_NEAR(*smc->value("TC0D") - hot, 3.0, 1e-3);
    EXPECT_EQ(smc->value("Tf04"), 40.0);

    // The load stays at 1 while both fans get higher targets, so the drop checked below can come
    // only from the added cooling.
    connection->write("F1Md", std::vector<uint8_t>{1});
    connection->write("F0Tg", 5700.0f);
    connection->write("F1Tg", 6500.0f);
    for (int i = 0; i < 600; ++i)
        smc->advance(0.1);
    EXPECT_LT(*smc->value("TCMz"), hot - 5);

    // A temperature set from outside stays where it was put.
    EXPECT_TRUE(smc->setText("TCMz", "96.5"));
    smc->advance(10);
    EXPECT_EQ(smc->value("TCMz"), 96.5);
    // Text that is no number and a key the profile lacks are both reported by false, without a
    // throw.
    EXPECT_FALSE(smc->setText("TCMz", "hot"));
    EXPECT_FALSE(smc->setText("NOPE", "1"));
}

TEST(EmulatedSmcTest, AnswersOnlyTheSmcSelector) {
    EmulatedSmc smc(EmulatedSmc::profile("laptop2"));
    SMCParamStruct in, out;
    in.setKeyCode(SMCConnection::fourCC("FNum"));
    in.setCommand(SMCParamStruct::readKeyInfo);
    // A call with another selector is turned down before it is recorded, so the list of calls
    // stays empty.
    EXPECT_EQ(smc.handle(3, in, out, true), IOKitReturn::badArgument);
    EXPECT_TRUE(smc.calls().empty());
    EXPECT_EQ(smc.handle(2, in, out, true), IOKitReturn::success);
    EXPECT_EQ(out.dataSize(), 1u);
    EXPECT_EQ(SMCConnection::fourCCString(out.dataType()), "ui8 ");
}

} // namespace
