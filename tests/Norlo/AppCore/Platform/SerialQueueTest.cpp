#include "Norlo/AppCore/Platform/SerialQueue.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <pthread.h>

namespace norlo {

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

} // namespace norlo
