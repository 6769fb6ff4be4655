#pragma once
// The sensor screens' own feed: republishes the sensor list and sparklines at most every other second,
// and only when something visible changed, so those screens do not redraw with every model frame.

#include <map>
#include <string>
#include <vector>

#include <QObject>

#include "NorloSMC/FanService.h"

namespace norlo {

class SensorsFeed : public QObject {
    Q_OBJECT
public:
    // Temperatures closer than this count as unchanged.
    static constexpr double temperatureTolerance = 0.05;

    explicit SensorsFeed(QObject* parent = nullptr);

    const std::vector<SensorReading>& readings() const { return readings_; }
    const std::map<std::string, std::vector<double>>& sparks() const { return sparks_; }

    // Publishes both when the list differs in length, in a key at some position, or in a temperature by
    // more than the tolerance; otherwise publishes nothing (the sparks keep their old values too).
    void update(const std::vector<SensorReading>& readings,
                const std::map<std::string, std::vector<double>>& sparks);

signals:
    void readingsChanged();
    void sparksChanged();

private:
    std::vector<SensorReading> readings_;
    std::map<std::string, std::vector<double>> sparks_;
};

} // namespace norlo
