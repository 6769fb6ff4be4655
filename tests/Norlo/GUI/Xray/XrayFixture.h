#pragma once
// A model over a scripted fan service with a chosen number of fans, for the X-ray views' tests.

#include <memory>

#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo::test {

inline std::vector<FanInfo> fansOf(int count) {
    std::vector<FanInfo> fans;
    const auto two = twoFans();
    for (int i = 0; i < count; ++i) {
        FanInfo f = two[static_cast<std::size_t>(i % 2)];
        if (i >= 2) {
            f.name = "Fan " + std::to_string(i + 1);
        }
        fans.push_back(f);
    }
    return fans;
}

struct XrayFixture {
    ModelHarness harness;
    std::unique_ptr<SheetModel> model;

    explicit XrayFixture(int fanCount) : harness(std::make_shared<FakeFanService>(fansOf(fanCount))) {
        model = harness.make();
    }
    AppSettings& settings() { return *harness.settings; }
};

} // namespace norlo::test
