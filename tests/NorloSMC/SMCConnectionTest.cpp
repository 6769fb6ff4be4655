#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/SMCConnection.h"

using namespace norlo;

namespace {

struct DecodeCase {
    const char* type;
    std::vector<uint8_t> bytes;
    std::optional<double> value;
};

class ReadingDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReadingDecodeTest, DecodesByType) {
    const auto& c = GetParam();
    auto value = SMCConnection::Reading{c.type, c.bytes}.value();
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.type;
    if (c.value) {
        EXPECT_DOUBLE_EQ(*value, *c.value) << c.type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadingDecodeTest,
    ::testing::Values(DecodeCase{"flt ", {0x00, 0x00, 0x96, 0x44}, 1200.0},       // little-endian float
                      DecodeCase{"flt ", {0x00, 0x00, 0x96, 0x44, 0xFF}, 1200.0}, // extra bytes ignored
                      DecodeCase{"fpe2", {0x1E, 0x00}, 1920.0},                   // big-endian / 4
                      DecodeCase{"sp78", {0x2A, 0x80}, 42.5},                     // signed / 256
                      DecodeCase{"sp78", {0xFF, 0x00}, -1.0}, DecodeCase{"ui8 ", {0xC8}, 200.0},
                      DecodeCase{"ui16", {0x12, 0x34}, 4660.0},
                      DecodeCase{"ui32", {0x00, 0x00, 0x01, 0x02}, 258.0},
                      DecodeCase{"ui32", {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
                      DecodeCase{"flt ", {0x00, 0x00, 0x96}, std::nullopt}, // too few bytes
                      DecodeCase{"ui32", {0x00, 0x01}, std::nullopt}, DecodeCase{"ui8 ", {}, std::nullopt},
                      DecodeCase{"ui8", {0x01}, std::nullopt},  // trailing blank matters
                      DecodeCase{"flag", {0x01}, std::nullopt}, // outside the table
                      DecodeCase{"ch8*", {0x41, 0x42, 0x43, 0x44}, std::nullopt}));

TEST(SMCConnectionTest, FourCCPacksFirstByteHighestAndCutsLongKeys) {
    EXPECT_EQ(SMCConnection::fourCC("F0Ac"), 0x46304163u);
    EXPECT_EQ(SMCConnection::fourCC("TC10C"), SMCConnection::fourCC("TC10"));
    EXPECT_EQ(SMCConnection::fourCC("AB"), 0x4142u);
    EXPECT_EQ(SMCConnection::fourCCString(0x46304163u), "F0Ac");
    EXPECT_EQ(SMCConnection::fourCCString(0x80304163u), "");
}

// Passes every call on to a transport the fixture keeps: a failed open destroys the transport it was
// given, and the tests still look at what happened on it afterwards.
class KeptTransport : public SmcTransport {
public:
    explicit KeptTransport(std::shared_ptr<SmcTransport> inner) : inner_(std::move(inner)) {}
    uint32_t matchingService(std::string_view className) override {
        return inner_->matchingService(className);
    }
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override {
        return inner_->openService(service, type, connection);
    }
    void releaseObject(uint32_t object) override { inner_->releaseObject(object); }
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override {
        return inner_->callStructMethod(connection, selector, input, output);
    }
    void closeService(uint32_t connection) override { inner_->closeService(connection); }

private:
    std::shared_ptr<SmcTransport> inner_;
};

struct Fixture {
    std::shared_ptr<EmulatedSmc> smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    std::shared_ptr<EmulatedSmcTransport> kept;
    EmulatedSmcTransport* transport = nullptr;

    std::unique_ptr<SMCConnection> open(bool root = true) {
        kept = std::make_shared<EmulatedSmcTransport>(smc, root);
        transport = kept.get();
        return SMCConnection::open(std::make_unique<KeptTransport>(kept));
    }
    int commands(uint8_t command) const {
        int n = 0;
        for (const auto& call : smc->calls())
            n += call.command == command;
        return n;
    }
};

template <typename Kind> Kind thrownKind(const std::function<void()>& f) {
    try {
        f();
    } catch (const FanControlError& e) {
        if (auto k = std::get_if<Kind>(&e.kind()))
            return *k;
        ADD_FAILURE() << "other error: " << e.message();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

TEST(SMCConnectionTest, ReadsTypedKeysAndCachesKeyInfo) {
    Fixture f;
    auto smc = f.open();
    ASSERT_TRUE(smc);
    f.smc->clearCalls();
    auto speed = smc->read("F0Mn");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->dataType, "flt ");
    EXPECT_EQ(speed->value(), 1100.0);
    EXPECT_EQ(smc->read("TC0P")->value(), 42.5);
    smc->read("F0Mn");
    EXPECT_EQ(f.commands(SMCParamStruct::readKeyInfo), 2); // one per key, not per read
    EXPECT_EQ(f.commands(SMCParamStruct::readBytes), 3);
    // A five-character key is looked up by its first four.
    EXPECT_EQ(smc->read("F0MnX")->value(), 1100.0);
    EXPECT_FALSE(smc->read("ZZZZ"));
}

TEST(SMCConnectionTest, FailedKeyInfoIsNotCached) {
    Fixture f;
    auto smc = f.open();
    f.smc->failOn("F0Ac", SMCParamStruct::readKeyInfo, {std::nullopt, 0x84, 1});
    EXPECT_FALSE(smc->read("F0Ac"));
    EXPECT_EQ(smc->read("F0Ac")->value(), 1100.0);
}

TEST(SMCConnectionTest, WritesFloatsLittleEndianAndBytesAsGiven) {
    Fixture f;
    auto smc = f.open();
    smc->write("F0Tg", 2400.0f);
    EXPECT_EQ(f.smc->key("F0Tg")->bytes, (std::vector<uint8_t>{0x00, 0x00, 0x16, 0x45}));
    smc->write("F0Md", std::vector<uint8_t>{1});
    EXPECT_EQ(f.smc->value("F0Md"), 1.0);
}

TEST(SMCConnectionTest, WrongSizeUnknownKeyAndOversizedWritesNeverReachTheSmc) {
    Fixture f;
    auto smc = f.open();
    // A key larger than the block's 32 bytes: its whole size would overflow the block.
    f.smc->setKey({"BIGK", "ch8*", std::vector<uint8_t>(40, 0)});
    struct Case {
        const char* key;
        size_t bytes;
        const char* message;
    } cases[] = {{"F0Md", 4, "key F0Md not writable at 4 bytes"},
                 {"NOPE", 1, "key NOPE not writable at 1 bytes"},
                 {"BIGK", 40, "key BIGK not writable at 40 bytes"}};
    for (const auto& c : cases) {
        f.smc->clearCalls();
        auto error = thrownKind<FanControlError::SmcError>(
            [&] { smc->write(c.key, std::vector<uint8_t>(c.bytes, 1)); });
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(f.commands(SMCParamStruct::writeBytes), 0) << c.key;
    }
    EXPECT_EQ(f.smc->key("BIGK")->bytes, std::vector<uint8_t>(40, 0));
}

TEST(SMCConnectionTest, MapsWriteFailures) {
    Fixture f;
    auto smc = f.open();
    f.smc->failOn("F0Tg", SMCParamStruct::writeBytes, {std::nullopt, 0x86});
    auto refused = thrownKind<FanControlError::SmcRefused>([&] { smc->write("F0Tg", 2000.0f); });
    EXPECT_EQ(refused.key, "F0Tg");
    EXPECT_EQ(refused.result, 0x86);

    f.smc->failOn("F1Tg", SMCParamStruct::writeBytes, {IOKitReturn::error});
    auto ioKit = thrownKind<FanControlError::SmcError>([&] { smc->write("F1Tg", 2000.0f); });
    EXPECT_EQ(ioKit.message, "F1Tg IOKit 0xe00002bc");
    f.smc->failOn("F1Tg", SMCParamStruct::writeBytes, {0x10});
    EXPECT_EQ(thrownKind<FanControlError::SmcError>([&] { smc->write("F1Tg", 2000.0f); }).message,
              "F1Tg IOKit 0x10");

    f.smc->clearFailures();
    auto user = f.open(/*root=*/false);
    thrownKind<FanControlError::PermissionDenied>([&] { user->write("F0Tg", 2000.0f); });
    EXPECT_EQ(f.smc->value("F0Tg"), 0.0);
    // Reading needs no privilege.
    EXPECT_EQ(user->read("F0Mx")->value(), 5700.0);
}

TEST(SMCConnectionTest, OpensUnderTheSecondClassNameWhenTheFirstIsMissing) {
    Fixture f;
    f.smc->setClassNames({"AppleSMCKeysEndpoint"});
    auto smc = f.open();
    ASSERT_TRUE(smc);
    EXPECT_EQ(f.transport->lookups(), (std::vector<std::string>{"AppleSMC", "AppleSMCKeysEndpoint"}));
    f.smc->setClassNames({});
    EXPECT_FALSE(f.open());
}

TEST(SMCConnectionTest, UnreadableKeyCountFailsWithoutTryingTheSecondName) {
    Fixture f;
    f.smc->removeKey("#KEY");
    EXPECT_FALSE(f.open());
    EXPECT_EQ(f.transport->lookups(), std::vector<std::string>{"AppleSMC"});
    EXPECT_FALSE(f.transport->isOpen()); // the connection was closed again

    Fixture broken;
    broken.smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("broken"));
    EXPECT_FALSE(broken.open());
    EXPECT_FALSE(SMCConnection::open(nullptr));
}

TEST(SMCConnectionTest, ListsKeysInIndexOrderAndRefusesImplausibleCounts) {
    Fixture f;
    auto smc = f.open();
    auto keys = smc->allKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "#KEY");
    EXPECT_EQ(double(keys.size()), f.smc->value("#KEY"));
    EXPECT_EQ(keys[1], "FNum");

    // A failed index is skipped.
    f.smc->failOn("FNum", SMCParamStruct::keyAtIndex, {std::nullopt, 0x86});
    auto skipped = smc->allKeys();
    EXPECT_EQ(skipped.size(), keys.size() - 1);
    EXPECT_EQ(skipped[1], keys[2]);

    for (double count : {0.0, 9000.0}) {
        f.smc->setValue("#KEY", count);
        EXPECT_TRUE(smc->allKeys().empty()) << count;
    }
}

} // namespace

namespace {

// A device that can go away and come back, as the emulator does when it restarts: a connection opened
// before a restart answers nothing more, and while the device is away nothing can be opened.
class RestartingTransport : public SmcTransport {
public:
    explicit RestartingTransport(std::shared_ptr<SmcTransport> inner) : inner_(std::move(inner)) {}
    uint32_t matchingService(std::string_view className) override {
        ++lookups;
        return away ? 0 : inner_->matchingService(className);
    }
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override {
        int32_t rc = inner_->openService(service, type, innerConnection_);
        connection = generation;
        return rc;
    }
    void releaseObject(uint32_t object) override { inner_->releaseObject(object); }
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override {
        if (away || connection != generation)
            return IOKitReturn::notResponding;
        return inner_->callStructMethod(innerConnection_, selector, input, output);
    }
    void closeService(uint32_t connection) override {
        if (connection == generation)
            inner_->closeService(innerConnection_);
    }
    void restart() { ++generation; }

    bool away = false;
    uint32_t generation = 1;
    int lookups = 0;

private:
    std::shared_ptr<SmcTransport> inner_;
    uint32_t innerConnection_ = 0;
};

} // namespace

// A device that restarts is opened again at once and the call goes through; one that stays away makes
// every call fail as it is, and is looked for again only as often as the back-off allows.
TEST(SMCConnectionTest, OpensALostDeviceAgainWithABoundedBackOff) {
    auto device = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    auto restarting = new RestartingTransport(std::make_shared<EmulatedSmcTransport>(device));
    auto clock = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    auto smc = SMCConnection::open(std::unique_ptr<SmcTransport>(restarting), [&] { return clock; });
    ASSERT_TRUE(smc);

    restarting->restart();
    smc->write("F0Tg", 2400.0f);
    EXPECT_EQ(device->value("F0Tg"), 2400.0);
    EXPECT_EQ(smc->read("F0Mn")->value(), 1100.0);
    EXPECT_FALSE(smc->isLost());

    restarting->away = true;
    auto error = thrownKind<FanControlError::SmcError>([&] { smc->write("F0Tg", 3000.0f); });
    EXPECT_EQ(error.message, "F0Tg IOKit 0xe00002ed");
    EXPECT_FALSE(smc->read("F0Mn"));
    EXPECT_TRUE(smc->isLost());
    // Within the back-off nothing is looked up, however many calls come.
    int lookups = restarting->lookups;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(smc->read("F0Ac"));
    EXPECT_EQ(restarting->lookups, lookups);
    // The pauses between attempts grow, and stop growing at the ceiling.
    std::chrono::milliseconds waited{0};
    for (int attempt = 0; attempt < 12; ++attempt) {
        lookups = restarting->lookups;
        auto step = std::chrono::milliseconds(100);
        while (restarting->lookups == lookups) {
            clock += step;
            waited += step;
            smc->read("F0Ac");
        }
    }
    EXPECT_GE(waited, SMCConnection::maxReopenDelay * 4);
    EXPECT_LE(waited, SMCConnection::maxReopenDelay * 12);

    restarting->away = false;
    clock += SMCConnection::maxReopenDelay;
    EXPECT_EQ(smc->read("F0Mn")->value(), 1100.0);
    EXPECT_FALSE(smc->isLost());
    smc->write("F0Tg", 3000.0f);
    EXPECT_EQ(device->value("F0Tg"), 3000.0);
}

// A device that restarted has forgotten its fans' modes and targets: once it is opened again, each key
// written before that lost its value gets the last one back, in the order of those last writes, before the
// call that found it gone goes through. A fan handed back stays with the system.
TEST(SMCConnectionTest, ARestartedDeviceGetsWhatItWasToldAgain) {
    auto device = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    auto restarting = new RestartingTransport(std::make_shared<EmulatedSmcTransport>(device));
    auto clock = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    auto smc = SMCConnection::open(std::unique_ptr<SmcTransport>(restarting), [&] { return clock; });
    ASSERT_TRUE(smc);
    smc->write("F0Md", std::vector<uint8_t>{1});
    smc->write("F0Tg", 2400.0f);
    smc->write("F1Md", std::vector<uint8_t>{1});
    smc->write("F1Tg", 3000.0f);
    smc->write("F1Md", std::vector<uint8_t>{0}); // fan 1 handed back after its target
    smc->write("F0Tg", 2600.0f);

    auto forget = [&] {
        restarting->restart();
        for (const char* key : {"F0Md", "F1Md", "F0Tg", "F1Tg"})
            device->setValue(key, 0);
        device->clearCalls();
    };
    forget();
    EXPECT_EQ(smc->read("F0Ac").has_value(), true);
    EXPECT_EQ(device->value("F0Md"), 1.0);
    EXPECT_EQ(device->value("F0Tg"), 2600.0);
    EXPECT_EQ(device->value("F1Md"), 0.0);
    EXPECT_EQ(device->value("F1Tg"), 3000.0);
    std::vector<std::string> written;
    for (const auto& call : device->calls())
        if (call.command == SMCParamStruct::writeBytes)
            written.push_back(call.key);
    // F1Md still holds the 0 it was handed back with: only what was forgotten is written.
    EXPECT_EQ(written, (std::vector<std::string>{"F0Md", "F1Tg", "F0Tg"}));

    // A restart found by a write: the older keys come back first, then the write itself.
    forget();
    smc->write("F0Tg", 3100.0f);
    EXPECT_EQ(device->value("F0Md"), 1.0);
    EXPECT_EQ(device->value("F0Tg"), 3100.0);
    EXPECT_EQ(device->value("F1Tg"), 3000.0);

    // A device gone again during the replay is not hammered: the back-off holds, and the next opening
    // replays from the start.
    forget();
    restarting->away = true;
    EXPECT_FALSE(smc->read("F0Ac"));
    int lookups = restarting->lookups;
    EXPECT_FALSE(smc->read("F0Ac"));
    EXPECT_EQ(restarting->lookups, lookups);
    restarting->away = false;
    clock += SMCConnection::maxReopenDelay;
    EXPECT_TRUE(smc->read("F0Ac"));
    EXPECT_EQ(device->value("F0Md"), 1.0);
    EXPECT_EQ(device->value("F0Tg"), 3100.0);
}
