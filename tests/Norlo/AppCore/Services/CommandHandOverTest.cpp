// Commands from connection threads reach the owner's thread within a limit, and none runs once the
// hand-over is closed or after its submitter gave up.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/CommandHandOver.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

RemoteCommand boost() {
    RemoteCommand c;
    c.verb = RemoteVerb::boost;
    c.seconds = 5;
    return c;
}

struct Owner {
    std::atomic<int> wakes = 0;
    std::atomic<int> performed = 0;
    CommandHandOver handOver{[this] { ++wakes; }};
    CommandHandOver::Perform perform = [this](const RemoteCommand& c) {
        ++performed;
        return RemoteReply(true, std::nullopt, std::string(toString(c.verb)));
    };
};

TEST(CommandHandOverTest, ACommandRunsOnTheOwnersThreadAndItsReplyGoesBack) {
    Owner owner;
    std::optional<RemoteReply> reply;
    std::thread connection([&] { reply = owner.handOver.submit(boost(), 20s); });
    ASSERT_TRUE(test::waitUntil([&] { return owner.wakes > 0; }));
    owner.handOver.runPending(owner.perform);
    connection.join();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->message, "boost");
    EXPECT_EQ(owner.performed, 1);
}

TEST(CommandHandOverTest, ACommandNotTakenUpInTimeIsRefusedAndNeverRuns) {
    Owner owner;
    RemoteReply reply = owner.handOver.submit(boost(), 1ms); // the owner is busy elsewhere
    EXPECT_EQ(reply, CommandHandOver::timedOutReply());
    owner.handOver.runPending(owner.perform); // the owner comes round at last
    EXPECT_EQ(owner.performed, 0);
}

TEST(CommandHandOverTest, ClosingRefusesWaitingAndLaterCommandsAndWakesNoMore) {
    Owner owner;
    std::optional<RemoteReply> waiting;
    std::thread connection([&] { waiting = owner.handOver.submit(boost(), 1h); });
    ASSERT_TRUE(test::waitUntil([&] { return owner.wakes > 0; }));
    owner.handOver.close(); // the application quits before it takes the command up
    connection.join();
    EXPECT_EQ(waiting, CommandHandOver::closedReply());

    int wakesBefore = owner.wakes;
    EXPECT_EQ(owner.handOver.submit(boost(), 1h), CommandHandOver::closedReply());
    owner.handOver.runPending(owner.perform);
    EXPECT_EQ(owner.performed, 0);
    EXPECT_EQ(owner.wakes, wakesBefore);
}

} // namespace
