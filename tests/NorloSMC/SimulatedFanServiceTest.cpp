/*
 * Checks the simulated fan service on a clock and a random source that the tests move by hand, so
 * that speeds and temperatures can be worked out beforehand. A World holds both and hands them to
 * the services it makes. Simulated time passes when a test calls advance(), and the service
 * catches up when it is next read, by half a second's worth of movement at most. Tests that need a
 * fan to arrive somewhere therefore advance in small steps and read after each one. The seed test
 * needs no World, and the last test runs two threads on the real clock.
 */
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <latch>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/SimulatedFanService.h"

using namespace norlo;

namespace {

using Sim = SimulatedFanService;

// A hand-driven clock and random source.
struct World {
    static constexpr double start = 1000;
    // Held by shared pointer because the services' callbacks keep a copy: one advance() moves the
    // time for each service made from this World.
    std::shared_ptr<double> now = std::make_shared<double>(start);
    std::shared_ptr<std::deque<double>> draws = std::make_shared<std::deque<double>>();
    double nextDraw = 0.5; // once the queued draws are used up: a target of 68.5 °C

    // The idle wobble is sin((now + offset) / 9): this offset makes it 0 at the start time.
    static constexpr double offset = -start;
    double sinceStart() const { return *now - start; }

    // The queue is shared with the service, so draws can still be added after this call. The
    // fallback is copied, so a later change to nextDraw reaches only services made afterwards.
    std::unique_ptr<Sim> make(int fans, bool dense = false, bool failed = false, bool parked = false) {
        auto t = now;
        auto queue = draws;
        double fallback = nextDraw;
        return std::make_unique<Sim>(
            fans, dense, failed, parked, [t] { return *t; },
            [queue, fallback] {
                if (queue->empty()) {
                    return fallback;
                }
                double d = queue->front();
                queue->pop_front();
                return d;
            },
            offset);
    }
    void advance(double seconds) { *now += seconds; }
};

// The speed of a fan under system control at a given time: 2180 at the start, and up to 60 above
// or below it as the sine swings.
double idleAt(double sinceStart) {
    return Sim::idleRPM + Sim::idleWobble * std::sin(sinceStart / Sim::idleWobbleDivisor);
}

TEST(SimulatedFanServiceTest, FansFromTheCount) {
    World w;
    auto none = w.make(0);
    EXPECT_TRUE(none->fans().empty());
    EXPECT_EQ(none->failedFanIndex(), std::nullopt);
    EXPECT_EQ(none->readRPM(0), std::nullopt);
    EXPECT_EQ(none->readTemperature(), 68.5); // the drawn target exactly: no fan cools
    EXPECT_TRUE(w.make(-3)->fans().empty());
    // Asking for a failed fan on a machine without fans yields no index, rather than one that
    // points at nothing.
    EXPECT_EQ(w.make(0, false, true)->failedFanIndex(), std::nullopt);

    auto two = w.make(2);
    EXPECT_TRUE(two->isSimulated());
    EXPECT_TRUE(two->canControl());
    EXPECT_EQ(two->sensorName(), "CPU die average");
    EXPECT_EQ(two->fans(), (std::vector<FanInfo>{{0, "Left fan", "F0Ac", 1200, 6200},
                                                 {1, "Right fan", "F1Ac", 1200, 6200}}));
    // The name depends on the count: a single fan is just "Fan", two are left and right, and a
    // third gets its number.
    EXPECT_EQ(w.make(1)->fans()[0].name, "Fan");
    auto three = w.make(3);
    EXPECT_EQ(three->fans()[2].name, "Fan 3");
    EXPECT_EQ(three->fans()[2].smcKey, "F2Ac");
    EXPECT_EQ(three->readRPM(-1), std::nullopt);
    EXPECT_EQ(three->readRPM(3), std::nullopt);
}

TEST(SimulatedFanServiceTest, SlewsAtTheRateWithACappedStep) {
    World w;
    auto sim = w.make(1);
    EXPECT_EQ(sim->readRPM(0), 2180);
    sim->setTarget(0, 4000);
    w.advance(0.1);
    // The rate is 900 rpm per second, so 0.1 s gives 90.
    EXPECT_NEAR(*sim->readRPM(0), 2180 + 90, 1e-6);
    w.advance(10); // a long gap moves only half a second's worth
    EXPECT_NEAR(*sim->readRPM(0), 2180 + 90 + 450, 1e-6);
    // 1280 rpm are left from 2720 to 4000. At 450 a step the third step arrives, and the fourth
    // shows that the fan does not overshoot.
    for (int i = 0; i < 4; ++i) {
        w.advance(0.5);
        sim->readRPM(0);
    }
    EXPECT_EQ(sim->readRPM(0), 4000);
    w.advance(5);
    EXPECT_EQ(sim->readRPM(0), 4000);

    // Down again, and then back to the idle wobble once under system control.
    sim->setTarget(0, 1000);
    w.advance(0.5);
    EXPECT_DOUBLE_EQ(*sim->readRPM(0), 3550);
    sim->setAuto(0);
    // Ten steps could cover 4500 rpm, far more than the way from 3550 back to idle. From then on
    // the fan follows the wobble exactly, which changes by under 7 rpm per second.
    for (int i = 0; i < 10; ++i) {
        w.advance(0.5);
        sim->readRPM(0);
    }
    w.advance(0.01);
    EXPECT_NEAR(*sim->readRPM(0), idleAt(w.sinceStart()), 1e-9);
}

TEST(SimulatedFanServiceTest, IdleFansWobbleAroundTheIdleSpeed) {
    World w;
    auto sim = w.make(2);
    double low = 1e9, high = 0;
    // 600 steps of 0.25 s make 150 s. One wobble lasts 2π × 9, about 56.5 s, so both extremes are
    // passed more than once.
    for (int i = 0; i < 600; ++i) {
        w.advance(0.25);
        double rpm = *sim->readRPM(1);
        EXPECT_NEAR(rpm, idleAt(w.sinceStart()), 1e-9);
        low = std::min(low, rpm);
        high = std::max(high, rpm);
    }
    EXPECT_NEAR(low, 2120, 1);
    EXPECT_NEAR(high, 2240, 1);
}

TEST(SimulatedFanServiceTest, TargetsAreStoredUnclampedAndBadOnesRefused) {
    World w;
    auto sim = w.make(1);
    sim->setTarget(0, 9000);
    // From 2180 to 9000 takes 16 steps of 450. The target lies above the fan's stated maximum of
    // 6200 and is reached all the same.
    for (int i = 0; i < 30; ++i) {
        w.advance(0.5);
        sim->readRPM(0);
    }
    EXPECT_EQ(sim->readRPM(0), 9000);
    // An index outside the fans is ignored without an error, unlike a target that is not finite.
    EXPECT_NO_THROW(sim->setTarget(5, 3000));
    EXPECT_NO_THROW(sim->setTarget(-1, 3000));
    EXPECT_NO_THROW(sim->setAuto(7));
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        try {
            sim->setTarget(0, bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const FanControlError& e) {
            EXPECT_TRUE(std::holds_alternative<FanControlError::SmcError>(e.kind()));
        }
    }
    w.advance(0.5);
    // The refused values left the earlier target of 9000 in place.
    EXPECT_EQ(sim->readRPM(0), 9000);
}

TEST(SimulatedFanServiceTest, FailedFanStaysStill) {
    World w;
    auto sim = w.make(2, false, true);
    EXPECT_EQ(sim->failedFanIndex(), 1);
    // The failed fan takes a target without complaint, so a caller can tell the failure only from
    // the speed that stays at 0.
    sim->setTarget(1, 5000);
    for (int i = 0; i < 20; ++i) {
        w.advance(0.5);
        EXPECT_EQ(sim->readRPM(1), 0);
        EXPECT_NEAR(*sim->readRPM(0), 2180, 60.0001);
    }
    sim->setAuto(1);
    w.advance(0.5);
    EXPECT_EQ(sim->readRPM(1), 0);
}

TEST(SimulatedFanServiceTest, ParkedMachineWakesAfterTheDelay) {
    World w;
    auto sim = w.make(2, false, false, true);
    EXPECT_EQ(sim->readRPM(0), 0);
    // The first target on a parked machine is refused, but it starts the wake.
    EXPECT_THROW(sim->setTarget(0, 3000), FanControlError);
    w.advance(3.9);
    try {
        // This early retry names the other fan and does not restart the delay: the wake belongs to
        // the machine and counts from the first attempt.
        sim->setTarget(1, 3000);
        ADD_FAILURE() << "woke early";
    } catch (const FanControlError& e) {
        EXPECT_TRUE(e.isWaking());
    }
    w.advance(0.1); // 4 s after the first attempt
    sim->setTarget(0, 3000);
    sim->setTarget(1, 3000);
    w.advance(0.5);
    EXPECT_EQ(sim->readRPM(0), 450);

    // One fan back under system control keeps the machine awake.
    sim->setAuto(0);
    EXPECT_NO_THROW(sim->setTarget(0, 2500));
    // Both back: parked again, and the next target starts a new wake.
    sim->setAuto(0);
    sim->setAuto(1);
    EXPECT_THROW(sim->setTarget(0, 3000), FanControlError);
    // These 5 s outlast the 4 s wake, yet the fans stay at 0: a refused target is not kept for
    // later, so the caller has to send it again.
    for (int i = 0; i < 10; ++i) {
        w.advance(0.5);
        sim->readRPM(0);
    }
    EXPECT_EQ(sim->readRPM(0), 0);
    EXPECT_EQ(sim->readRPM(1), 0);
    w.advance(4);
    EXPECT_NO_THROW(sim->setTarget(0, 3000));
}

TEST(SimulatedFanServiceTest, ParkedFailedFanDoesNotKeepTheMachineAwake) {
    World w;
    auto sim = w.make(2, false, true, true);
    EXPECT_THROW(sim->setTarget(0, 3000), FanControlError);
    w.advance(4);
    sim->setTarget(0, 3000);
    sim->setAuto(0); // the failed fan still holds its stored target
    EXPECT_THROW(sim->setTarget(0, 3000), FanControlError);
}

TEST(SimulatedFanServiceTest, TemperatureFollowsTheFans) {
    World w;
    auto working = w.make(2);
    EXPECT_DOUBLE_EQ(*working->readTemperature(), 68.5);
    working->setTarget(0, 6200);
    working->setTarget(1, 6200);
    // 20 steps of 0.25 s allow 4500 rpm, enough for the 4020 up to 6200. Reading fan 0 alone moves
    // both fans.
    for (int i = 0; i < 20; ++i) {
        w.advance(0.25); // within 2.4 s of a pick at most; the fixed draw keeps 68.5 anyway
        working->readRPM(0);
    }
    // Cooling is the mean speed above idle divided by 400: (6200 - 2180) / 400 = 10.05.
    EXPECT_DOUBLE_EQ(*working->readTemperature(), 68.5 - 10.05);

    auto parked = w.make(2, false, false, true);
    EXPECT_DOUBLE_EQ(*parked->readTemperature(), 68.5 + 4); // 5.45 of warming, clamped to 4

    auto failed = w.make(2, false, true);
    // Only the working fan counts: it idles at 2180, the failed one at 0 is not counted.
    EXPECT_DOUBLE_EQ(*failed->readTemperature(), 68.5);
}

TEST(SimulatedFanServiceTest, TemperatureTargetIsRedrawnEvery2Point4Seconds) {
    World w;
    *w.draws = {0.0, 1.0, 0.25, 7.0, -1.0};
    // With no fans nothing cools, so a reading is the bare target, 63 + 11 × draw: a draw of 0.25
    // gives 65.75.
    auto sim = w.make(0);
    EXPECT_EQ(sim->readTemperature(), 63); // the first read draws
    w.advance(2.4);
    EXPECT_EQ(sim->readTemperature(), 63); // not yet: strictly more than 2.4 s
    w.advance(0.01);
    EXPECT_EQ(sim->readTemperature(), 74);
    w.advance(2.5);
    EXPECT_EQ(sim->readTemperature(), 65.75);
    w.advance(2.5);
    // The draw of 7 counts as 1, and the -1 after it as 0.
    EXPECT_EQ(sim->readTemperature(), 74); // a source out of range is held to it
    w.advance(2.5);
    EXPECT_EQ(sim->readTemperature(), 63);
}

// Machines started with one seed draw the same temperatures, so that runs measured side by side see the
// same readings; another seed, or none, draws others.
TEST(SimulatedFanServiceTest, ASeedDrawsTheSameTemperatures) {
    // Builds a fresh source for each call, so equal lists come from the seed and not from a shared
    // state.
    auto draws = [](std::optional<std::uint64_t> seed) {
        auto random = Sim::seededRandom(seed);
        std::vector<double> out;
        for (int i = 0; i < 8; ++i) {
            out.push_back(random());
        }
        return out;
    };
    const std::vector<double> first = draws(7);
    EXPECT_EQ(draws(7), first);
    EXPECT_NE(draws(8), first);
    EXPECT_NE(draws(std::nullopt), draws(std::nullopt));
    for (double d : first) {
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 1);
    }
}

TEST(SimulatedFanServiceTest, SensorSets) {
    World w;
    auto plain = w.make(2);
    auto readings = plain->sensors();
    ASSERT_EQ(readings.size(), 8u);
    // A sensor reads its base value plus 0.28 times the draw, here 68 + 0.14.
    EXPECT_EQ(readings[0], (SensorReading{"CPU die average", "TC0D", 68 + 0.28 * 0.5, true}));
    EXPECT_EQ(readings[7].name, "Palm rest");
    EXPECT_DOUBLE_EQ(readings[7].temp, 29 + 0.28 * 0.5);

    auto dense = w.make(2, true)->sensors();
    // The 8 plain sensors come first, followed by the 31 dense extras.
    ASSERT_EQ(dense.size(), 39u);
    // Sets drop duplicates, so 39 entries in each prove that no key or name occurs twice.
    std::set<std::string> keys, names;
    for (const auto& r : dense) {
        keys.insert(r.key);
        names.insert(r.name);
        EXPECT_TRUE(r.isPrimary);
    }
    EXPECT_EQ(keys.size(), 39u);
    EXPECT_EQ(names.size(), 39u);
    EXPECT_EQ(dense[8].name, "CPU performance core 2");
    // Core 2 sits at index 8, so core 10 is at 16, where the key grows to five characters.
    EXPECT_EQ(dense[16].key, "TC10C");
    EXPECT_EQ(dense[17].key, "TC11C");
    EXPECT_DOUBLE_EQ(dense[17].temp, 73 + 0.28 * 0.5);
    EXPECT_EQ(dense[18], (SensorReading{"CPU efficiency core 1", "Tp01", 61 + 0.28 * 0.5, true}));
    EXPECT_EQ(dense[25].key, "Tg04");
    EXPECT_DOUBLE_EQ(dense[25].temp, 58 + 0.28 * 0.5);
    EXPECT_EQ(dense[38].name, "Wireless proximity");
    EXPECT_EQ(Sim::denseExtras().size(), 31u);
}

TEST(SimulatedFanServiceTest, ReadsAndWritesFromTwoThreads) {
    // On the real clock: the poll thread reads while the main thread commands, both at once.
    SimulatedFanService sim(2, true, false, false);
    // Holds both threads until the other has arrived, so that neither runs through its work alone.
    std::latch start(2);
    std::atomic<int> pollsLeft = 3000;
    std::atomic<int> bad = 0;
    std::thread poll([&] {
        start.arrive_and_wait();
        for (; pollsLeft > 0; --pollsLeft) {
            for (int i = 0; i < 2; ++i) {
                auto rpm = sim.readRPM(i);
                // The targets below run from 1200 to 6100 and idling stays near 2180, so a speed
                // outside 0 to 6200 points to a torn or mixed-up state.
                if (!rpm || !std::isfinite(*rpm) || *rpm < 0 || *rpm > 6200) {
                    ++bad;
                }
            }
            auto t = sim.readTemperature();
            if (!t || !std::isfinite(*t)) {
                ++bad;
            }
            if (sim.sensors().size() != 39) {
                ++bad;
            }
        }
    });
    start.arrive_and_wait();
    // Runs until the poll thread has counted down to 0, so commands keep coming for as long as
    // there are reads.
    for (int i = 0; pollsLeft > 0; ++i) {
        sim.setTarget(i % 2, 1200 + (i % 50) * 100);
        if (i % 7 == 0) {
            sim.setAuto(i % 2);
        }
    }
    poll.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
