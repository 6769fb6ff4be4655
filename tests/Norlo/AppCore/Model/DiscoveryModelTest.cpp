/*
 * Checks which sensors the discovery model picks, in what order, and how it reveals them. A stub
 * service hands out a list set by the test; the model's choice is readable before start(), and
 * step() is called by hand in place of a timer.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/DiscoveryModel.h"

using namespace norlo;

namespace {

class ListService : public FanService {
public:
    // Public, so that a test can fill or clear it between models sharing the service.
    std::vector<SensorReading> list;
    bool isSimulated() const override { return true; }
    std::vector<FanInfo> fans() const override { return {}; }
    std::string sensorName() const override { return "CPU die"; }
    std::optional<double> readRPM(int) override { return std::nullopt; }
    std::optional<double> readTemperature() override { return std::nullopt; }
    std::vector<SensorReading> sensors() override { return list; }
    void setTarget(int, double) override {}
    void setAuto(int) override {}
};

TEST(DiscoveryModelTest, KeepsTheEightHottestStablyAndRevealsOneByOne) {
    auto service = std::make_shared<ListService>();
    for (int i = 0; i < 10; ++i) {
        // i % 3 gives 2 for sensors 2, 5 and 8, 1 for 1, 4 and 7, and 0 for the other four, so
        // ties are plenty and two of the coldest do not fit.
        service->list.push_back(
            {"Sensor " + std::to_string(i), "T" + std::to_string(i), double(i % 3), true});
    }
    DiscoveryModel model(service, false);
    ASSERT_EQ(model.sensors().size(), 8u);
    EXPECT_EQ(model.sensors()[0].name, "Sensor 2"); // 2 before 5 and 8 at the same temperature
    EXPECT_EQ(model.sensors()[1].name, "Sensor 5");
    EXPECT_EQ(model.found(), 0);
    model.start();
    EXPECT_TRUE(model.isRunning());
    for (int i = 0; i < 8; ++i) {
        model.step();
    }
    EXPECT_EQ(model.found(), 8);
    model.step(); // the tick after the last one stops the reveal
    EXPECT_FALSE(model.isRunning());

    // With true as the second argument everything counts as found from the beginning, so start()
    // has nothing to run.
    DiscoveryModel all(service, true);
    EXPECT_EQ(all.found(), 8);
    all.start();
    EXPECT_FALSE(all.isRunning());

    service->list.clear();
    DiscoveryModel none(service, false);
    // With no sensors there is nothing to reveal, and start() must not leave the model running.
    none.start();
    EXPECT_FALSE(none.isRunning());
}

} // namespace

TEST(DiscoveryModelTest, ReadingsThatAreNotNumbersComeLast) {
    auto service = std::make_shared<ListService>();
    // Eight values, so the limit of eight drops none and the whole order can be compared. NaN
    // compares false with everything, which would break a plain sort by temperature.
    const double values[] = {NAN, 40, INFINITY, 70, NAN, 55, -INFINITY, 70};
    for (int i = 0; i < 8; ++i) {
        service->list.push_back({"Sensor " + std::to_string(i), "T" + std::to_string(i), values[i], true});
    }
    DiscoveryModel model(service, false);
    std::vector<std::string> names;
    for (const auto& s : model.sensors()) {
        names.push_back(s.name);
    }
    // The two 70s keep their list order, then come 55 and 40. Both infinities rank with the NaNs,
    // again in list order.
    EXPECT_EQ(names, (std::vector<std::string>{"Sensor 3", "Sensor 7", "Sensor 5", "Sensor 1", "Sensor 0",
                                               "Sensor 2", "Sensor 4", "Sensor 6"}));
}
