// The fan service as the main thread meets it: a write that hangs is never waited for long, never lands
// unobserved, and hand-backs always get through once the hardware answers again.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/GuardedFanService.h"
#include "support/WaitUntil.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;

namespace {

// Writes that sleep until let go: the driver hangs.
struct HangingWrites {
    std::mutex mutex;
    std::condition_variable wake;
    bool hanging = false;
    int waiting = 0; // writes asleep now

    void hang() {
        std::lock_guard lock(mutex);
        hanging = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            hanging = false;
        }
        wake.notify_all();
    }
    void write() {
        std::unique_lock lock(mutex);
        ++waiting;
        wake.wait(lock, [this] { return !hanging; });
        --waiting;
    }
    int asleep() {
        std::lock_guard lock(mutex);
        return waiting;
    }
};

FanControlError failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FanControlError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return FanControlError::waking();
}

} // namespace

TEST(GuardedFanServiceTest, WritesPassThroughWithTheirOutcome) {
    auto fake = std::make_shared<FakeFanService>();
    GuardedFanService guarded(fake);
    guarded.setTarget(0, 3000);
    guarded.setAuto(1);
    EXPECT_EQ(fake->calls(), (std::vector<FanCall>{test::target(0, 3000), test::toAuto(1)}));
    fake->failWith = [](const FanCall&) -> std::optional<FanControlError> {
        return FanControlError::smcRefused("F0Md", 132);
    };
    EXPECT_EQ(failureOf([&] { guarded.setTarget(0, 2000); }), FanControlError::smcRefused("F0Md", 132));
    EXPECT_EQ(failureOf([&] { guarded.setAuto(0); }), FanControlError::smcRefused("F0Md", 132));
    EXPECT_FALSE(guarded.isStuck());
}

// What the service knows of the machine from the start passes through: a fan it leaves to the system is
// never commanded, and the machine's note is shown.
TEST(GuardedFanServiceTest, TheMachinesFixedFactsPassThrough) {
    auto fake = std::make_shared<FakeFanService>();
    fake->leftToSystem = {{1, "its minimum reads 0"}};
    fake->note = "The kernel's SMC driver is not loaded.";
    GuardedFanService guarded(fake);
    EXPECT_EQ(guarded.fansLeftToSystem(), fake->leftToSystem);
    EXPECT_EQ(guarded.machineNote(), fake->note);
}

// A target write that hangs counts as refused once the wait is over, and its fan is handed back behind
// it; while it hangs, targets are refused at once and hand-backs queue, once per fan, counting as done.
TEST(GuardedFanServiceTest, AWriteThatHangsIsRefusedAndItsFanHandedBackBehindIt) {
    auto writes = std::make_shared<HangingWrites>();
    auto fake = std::make_shared<FakeFanService>();
    fake->failWith = [writes](const FanCall& call) -> std::optional<FanControlError> {
        if (call.kind == FanCall::Kind::setTarget && call.fanIndex == 0) {
            writes->write();
        }
        return std::nullopt;
    };
    GuardedFanService guarded(fake, {}, std::chrono::milliseconds(50));
    writes->hang();
    EXPECT_EQ(failureOf([&] { guarded.setTarget(0, 3000); }),
              FanControlError::smcError(GuardedFanService::notAnswering));
    EXPECT_TRUE(guarded.isStuck());
    // Refused at once, never queued behind the one that hangs.
    EXPECT_EQ(failureOf([&] { guarded.setTarget(1, 3000); }),
              FanControlError::smcError(GuardedFanService::notAnswering));
    guarded.setAuto(1);
    guarded.setAuto(1);
    guarded.setAuto(0); // already on its way behind the target
    EXPECT_EQ(writes->asleep(), 1);

    writes->release();
    ASSERT_TRUE(test::waitUntil([&] { return fake->calls().size() >= 3 && !guarded.isStuck(); }));
    // The target landed late, and its fan went back right behind it.
    EXPECT_EQ(fake->calls(), (std::vector<FanCall>{test::target(0, 3000), test::toAuto(0), test::toAuto(1)}));
    guarded.setTarget(1, 2500);
    EXPECT_EQ(fake->calls().back(), test::target(1, 2500));
}

// Whether fans can be controlled comes from the last look, taken away from the caller: a change is seen
// by a later question, and announced.
TEST(GuardedFanServiceTest, ControlIsAnsweredFromTheLastLook) {
    auto fake = std::make_shared<FakeFanService>();
    fake->unavailableReason = "keeps the fans";
    std::mutex mutex;
    int changes = 0;
    GuardedFanService guarded(fake, [&] {
        std::lock_guard lock(mutex);
        ++changes;
    });
    EXPECT_EQ(guarded.controlUnavailableReason(), "keeps the fans"); // the first look is waited for
    EXPECT_TRUE(guarded.canControl());
    fake->setUnavailableReason(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !guarded.controlUnavailableReason(); }));
    std::lock_guard lock(mutex);
    EXPECT_GE(changes, 1);
}

} // namespace norlo
