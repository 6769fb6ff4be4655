// The zoom flight both X-ray views drive: the zoom handed to the scale and back, reduce motion, and a
// newer flight outranking an older one.
#include "Norlo/GUI/Xray/XrayFlight.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {
namespace {

// Counts the flight's signals.
struct FlightProbe {
    XrayFlight& flight;
    int moves = 0;
    int landings = 0;

    explicit FlightProbe(XrayFlight& f) : flight(f) {
        QObject::connect(&f, &XrayFlight::scaleChanged, [this] { ++moves; });
        QObject::connect(&f, &XrayFlight::landed, [this] { ++landings; });
    }
    void settle() {
        for (int i = 0; i < 600 && flight.isFlying(); ++i) {
            flight.spring().advance(1.0 / 60);
        }
    }
};

TEST(XrayFlightTest, UnderReduceMotionAFlightLandsAtOnce) {
    QWidget owner;
    owner.show();
    XrayFlight flight(&owner);
    FlightProbe probe(flight);
    EXPECT_TRUE(flight.fly(2.2));
    EXPECT_EQ(probe.landings, 1);
    EXPECT_FALSE(flight.isFlying());
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 2.2);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, 1);
    EXPECT_TRUE(flight.state().hiRes);
    EXPECT_TRUE(flight.fly(1));
    EXPECT_EQ(probe.landings, 2);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 1);
    EXPECT_FALSE(flight.state().hiRes);
}

TEST(XrayFlightTest, TheZoomMovesIntoTheScaleAndBackOnLanding) {
    const ReduceMotionOverride motion(false);
    QWidget owner;
    owner.show();
    XrayFlight flight(&owner);
    FlightProbe probe(flight);
    // In from 1: the drawing keeps zoom 1, the scale carries the flight.
    EXPECT_FALSE(flight.fly(2.2));
    EXPECT_TRUE(flight.isFlying());
    EXPECT_TRUE(flight.state().hiRes);
    flight.spring().advance(0.1);
    EXPECT_GT(probe.moves, 0);
    EXPECT_GT(flight.state().flightScale, 1);
    EXPECT_LT(flight.state().flightScale, 2.2);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 1);
    EXPECT_EQ(probe.landings, 0);
    probe.settle();
    EXPECT_EQ(probe.landings, 1);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 2.2);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, 1);

    // Out from 2.2: the zoom is handed from the drawing to the scale without a jump.
    EXPECT_TRUE(flight.fly(1));
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 1);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, 2.2);
    probe.settle();
    EXPECT_EQ(probe.landings, 2);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, 1);
    EXPECT_FALSE(flight.state().hiRes);

    // Off screen the spring does not run: the flight lands at once.
    owner.hide();
    EXPECT_TRUE(flight.fly(2.2));
    EXPECT_EQ(probe.landings, 3);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 2.2);
}

TEST(XrayFlightTest, AFlightBegunBeforeTheLastLandsOutranksIt) {
    const ReduceMotionOverride motion(false);
    QWidget owner;
    owner.show();
    XrayFlight flight(&owner);
    FlightProbe probe(flight);
    flight.fly(2.2); // A
    const int a = flight.state().generation;
    flight.spring().advance(0.1);
    const double between = flight.state().flightScale;
    flight.fly(1); // B, from where A had got to
    EXPECT_DOUBLE_EQ(flight.state().flightScale, between);
    // A's landing comes late: it changes nothing and announces nothing.
    flight.land(a, 2.2);
    EXPECT_EQ(probe.landings, 0);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 1);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, between);
    EXPECT_TRUE(flight.isFlying());
    probe.settle();
    EXPECT_EQ(probe.landings, 1);
    EXPECT_DOUBLE_EQ(flight.state().drawZoom, 1);
    EXPECT_DOUBLE_EQ(flight.state().flightScale, 1);
    EXPECT_FALSE(flight.state().hiRes);
}

} // namespace
} // namespace norlo
