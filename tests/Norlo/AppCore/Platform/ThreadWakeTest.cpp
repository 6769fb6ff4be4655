#include "Norlo/AppCore/Platform/ThreadWake.h"

#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using norlo::ThreadWake;

// Wakes sent from another thread run the callback on the thread that made the wake, folded into one
// run when several arrive before it runs, and a later wake runs it again.
TEST(ThreadWakeTest, WakesFromAnotherThreadRunOnTheOwnerFoldedTogether) {
    int runs = 0;
    bool onOwner = true;
    ThreadWake wake([&] {
        ++runs;
        onOwner = onOwner && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    std::thread([&] {
        for (int i = 0; i < 5; ++i) {
            wake.notify();
        }
    }).join();
    EXPECT_EQ(runs, 0) << "nothing runs before the owner's event loop does";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1) << "the folded wakes are spent";

    std::thread([&] { wake.notify(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(onOwner);
}
