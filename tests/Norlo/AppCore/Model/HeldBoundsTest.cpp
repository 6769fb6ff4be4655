// The bounds the product promises, at the values it runs with: the other tests shorten them to stay quick,
// so a wrong default, or a bound the model no longer takes from where it is set, would pass them all.
#include <QTimer>

#include <gtest/gtest.h>

#include "NorloSMC/HelperServer.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;
using test::ModelHarness;

namespace {

// No reading for five seconds and the SMC counts as lost: the watch the running model sets, with no bound
// given, is five seconds.
TEST(HeldBounds, TheSmcCountsAsLostAfterFiveSecondsWithoutAReading) {
    ModelHarness h;
    auto model = h.make();
    model->start();
    auto* watch = model->findChild<QTimer*>(SheetModel::lostWatchName);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->interval(), 5000);
    EXPECT_TRUE(watch->isSingleShot());
}

// With no application watching, the helper looks at the heat every three seconds unless told otherwise.
TEST(HeldBounds, TheHelperLooksAtTheHeatEveryThreeSeconds) {
    EXPECT_EQ(HelperServer::Options{}.heatCheckSeconds, 3.0);
}

} // namespace
