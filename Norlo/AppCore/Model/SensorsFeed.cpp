#include "Norlo/AppCore/Model/SensorsFeed.h"

#include <cmath>

namespace norlo {

SensorsFeed::SensorsFeed(QObject* parent) : QObject(parent) {}

void SensorsFeed::update(const std::vector<SensorReading>& readings,
                         const std::map<std::string, std::vector<double>>& sparks) {
    bool same = readings.size() == readings_.size();
    for (std::size_t i = 0; same && i < readings.size(); ++i) {
        // A NaN difference is not "within the tolerance": a reading that became unreadable is a change.
        same = readings[i].key == readings_[i].key &&
               std::fabs(readings[i].temp - readings_[i].temp) <= temperatureTolerance;
    }
    if (same) {
        return;
    }
    readings_ = readings;
    emit readingsChanged();
    sparks_ = sparks;
    emit sparksChanged();
}

} // namespace norlo
