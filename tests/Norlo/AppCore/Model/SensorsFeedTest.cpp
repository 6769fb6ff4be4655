#include "Norlo/AppCore/Model/SensorsFeed.h"

#include <gtest/gtest.h>

namespace norlo {

namespace {

struct FeedSpy {
    explicit FeedSpy(SensorsFeed& feed) {
        QObject::connect(&feed, &SensorsFeed::readingsChanged, [this] { events.push_back("readings"); });
        QObject::connect(&feed, &SensorsFeed::sparksChanged, [this] { events.push_back("sparks"); });
    }
    std::vector<std::string> events;
};

SensorReading reading(const std::string& key, double temp) {
    return {"Sensor " + key, key, temp, true};
}

} // namespace

TEST(SensorsFeed, PublishesReadingsThenSparksOnlyWhenSomethingVisibleChanged) {
    SensorsFeed feed;
    FeedSpy spy(feed);
    std::map<std::string, std::vector<double>> sparks{{"TC0D", {60.0}}};
    feed.update({reading("TC0D", 60.0), reading("TG0D", 50.0)}, sparks);
    EXPECT_EQ(spy.events, (std::vector<std::string>{"readings", "sparks"}));

    // Only the third decimal moved, and a name and primary flag changed: nothing is published, and the
    // sparks keep their published values even though the caller's map moved on.
    spy.events.clear();
    auto renamed = reading("TG0D", 50.004);
    renamed.name = "Other";
    renamed.isPrimary = false;
    feed.update({reading("TC0D", 60.05), renamed}, {{"TC0D", {60.0, 60.05}}});
    EXPECT_TRUE(spy.events.empty());
    EXPECT_EQ(feed.sparks(), sparks);
    EXPECT_EQ(feed.readings()[1].name, "Sensor TG0D");

    // Swapped places publish even with equal temperatures.
    feed.update({reading("TG0D", 50.0), reading("TC0D", 60.0)}, sparks);
    EXPECT_EQ(spy.events.size(), 2u);

    // A changed count publishes both.
    spy.events.clear();
    feed.update({reading("TG0D", 50.0)}, {});
    EXPECT_EQ(spy.events, (std::vector<std::string>{"readings", "sparks"}));
    EXPECT_TRUE(feed.sparks().empty());

    // More than 0.05 °C is a change.
    spy.events.clear();
    feed.update({reading("TG0D", 50.06)}, {});
    EXPECT_EQ(spy.events.size(), 2u);
}

} // namespace norlo
