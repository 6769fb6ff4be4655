#include "Norlo/AppCore/Platform/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <pthread.h>

namespace norlo {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far longer than posting a handful of blocks takes, even on a loaded machine.
constexpr milliseconds postingMargin{1000};

TEST(SerialQueue, RunsBlocksOneAtATimeInOrderOnItsOwnThread) {
    SerialQueue queue("app.norlo.test", "norlo-test-q");
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    const auto caller = std::this_thread::get_id();
    bool sawCaller = false;
    for (int i = 0; i < 50; ++i) {
        queue.post([&, i] {
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            sawCaller = sawCaller || std::this_thread::get_id() == caller;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue.sync([] {});
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(sawCaller);
    EXPECT_EQ(queue.label(), "app.norlo.test");
}

TEST(SerialQueue, ThreadCarriesItsShortNameAndSurvivesThrowingBlocks) {
    SerialQueue queue("app.norlo.history", "norlo-history-with-a-long-tail");
    queue.post([] { throw std::runtime_error("dropped"); });
    std::string name;
    queue.sync([&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    EXPECT_EQ(name, "norlo-history-w"); // cut to 15 characters
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, DestructionRunsWhatIsStillQueued) {
    std::atomic<int> count{0};
    {
        SerialQueue queue("app.norlo.test", "norlo-test-q");
        for (int i = 0; i < 20; ++i) {
            queue.post([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++count;
            });
        }
    }
    EXPECT_EQ(count.load(), 20);
}

// Delayed blocks run by their times, not by when they were posted; blocks of one time in posting order;
// none before its time; and a block may post its own successor, as a rhythm kept by the queue does.
TEST(SerialQueue, DelayedBlocksRunInTheOrderOfTheirTimesAndNeverEarly) {
    SerialQueue queue("app.norlo.test", "norlo-test-q");
    struct Run {
        std::string name;
        Steady::time_point due, at;
    };
    std::vector<Run> runs; // written on the queue's thread only, read after `finished`
    std::promise<void> done;
    auto finished = done.get_future();
    // The delays count from a moment ahead, so that every block is posted before the first one is due
    // even when this thread is held up on a loaded machine.
    const auto origin = Steady::now() + postingMargin;
    auto record = [&](const std::string& name, Steady::time_point due) {
        return [&runs, name, due] { runs.push_back({name, due, Steady::now()}); };
    };
    struct Case {
        const char* name;
        int afterMs;
    };
    // Posted in this order; "now" goes ahead of the delayed blocks posted before it.
    const Case cases[] = {
        {"third", 300}, {"now", 0}, {"first", 100}, {"second", 200}, {"first, posted later", 100}};
    for (const auto& c : cases) {
        if (c.afterMs == 0) {
            queue.post(record(c.name, Steady::now()));
        } else {
            const auto due = origin + milliseconds(c.afterMs);
            queue.postAt(due, record(c.name, due));
        }
    }
    std::function<void(int)> again = [&](int left) {
        runs.push_back({"again", Steady::now(), Steady::now()});
        if (left == 0) {
            done.set_value();
            return;
        }
        const auto due = Steady::now() + milliseconds(30);
        queue.postAt(due, [&, left, due] {
            runs.push_back({"again due", due, Steady::now()});
            again(left - 1);
        });
    };
    queue.postAt(origin + milliseconds(350), [&] { again(2); });
    finished.wait();

    std::vector<std::string> order;
    for (const auto& run : runs) {
        order.push_back(run.name);
        EXPECT_GE(run.at, run.due) << run.name << " ran before its time";
    }
    EXPECT_EQ(order, (std::vector<std::string>{"now", "first", "first, posted later", "second", "third",
                                               "again", "again due", "again", "again due", "again"}));
    EXPECT_EQ(queue.delayedCount(), 0u);
}

TEST(SerialQueue, SyncWaitsForWhatIsDueButNotForABlockWhoseTimeHasNotCome) {
    SerialQueue queue("app.norlo.test", "norlo-test-q");
    std::atomic<bool> later{false}, past{false};
    EXPECT_EQ(queue.nextDue(), std::nullopt);
    const auto inAnHour = Steady::now() + std::chrono::hours(1);
    queue.postAt(inAnHour + std::chrono::hours(1), [] {});
    queue.postAt(inAnHour, [&] { later = true; });
    queue.postAt(Steady::now() - milliseconds(1), [&] { past = true; });
    queue.sync([] {}); // would hang for an hour if it waited for the delayed block
    EXPECT_TRUE(past.load()) << "a time already past is queued at once, ahead of the sync";
    EXPECT_FALSE(later.load());
    EXPECT_EQ(queue.delayedCount(), 2u);
    EXPECT_EQ(queue.nextDue(), inAnHour) << "the earliest of the blocks still waiting";
}

// Shutting down runs what is queued and drops a pending delayed block without waiting out its delay
// (the test would hang for an hour otherwise), releasing what the block holds.
TEST(SerialQueue, DestructionDropsDelayedBlocksWithoutWaitingForThem) {
    std::atomic<int> ran{0};
    std::atomic<bool> delayedRan{false};
    auto held = std::make_shared<int>(7);
    {
        SerialQueue queue("app.norlo.test", "norlo-test-q");
        queue.postAt(Steady::now() + std::chrono::hours(1), [&delayedRan, held] { delayedRan = true; });
        for (int i = 0; i < 5; ++i) {
            queue.post([&] {
                std::this_thread::sleep_for(milliseconds(1));
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran.load(), 5);
    EXPECT_FALSE(delayedRan.load());
    EXPECT_EQ(held.use_count(), 1) << "the dropped block is destroyed";
}

} // namespace norlo
