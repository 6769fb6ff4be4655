#pragma once
// Draws a chassis renderer the way the X-ray host does, layer by layer, and records the texts a layer
// draws (with their pen colour and where they land) for the renderers' tests.

#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayLanes.h"

namespace norlo::test {

inline XrayTelemetry telemetryAt(double soc, bool light, TemperatureUnit unit = TemperatureUnit::celsius) {
    XrayTelemetry telemetry;
    telemetry.soc = soc;
    telemetry.watts = XrayTelemetry::estimatedWatts(soc);
    telemetry.unit = unit;
    telemetry.ink = &XrayInk::of(light);
    return telemetry;
}

// The whole picture at one canvas unit per pixel: chassis, furniture and housings, lanes and blades,
// labels; the host's order.
inline QImage drawAsHost(const ChassisRenderer& r, const ChassisLayout& layout,
                         const XrayTelemetry& telemetry) {
    QImage image(int(layout.width), int(layout.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    r.drawChassis(p, layout, telemetry);
    r.drawFurniture(p, layout, telemetry);
    for (int i : layout.seatsBackToFront()) {
        XrayFan::housing(p, layout.seats[std::size_t(i)], 0, telemetry.palette());
    }
    std::vector<XrayLaneGroup> groups;
    for (int i = 0; i < int(layout.seats.size()); ++i) {
        groups.push_back({r.lanes(layout, i), 0, r.laneShading(layout, i, telemetry.palette())});
    }
    XrayLanes::draw(p, groups, r.fades(layout), telemetry.palette());
    for (int i : layout.seatsBackToFront()) {
        XrayFan::blades(p, layout.seats[std::size_t(i)], 0, telemetry.palette());
    }
    r.drawLabels(p, layout, telemetry);
    return image;
}

struct DrawnText {
    std::string text;
    QColor colour;
    QPointF at; // the baseline's start in canvas units
};

// A paint device that keeps the texts drawn on it and draws nothing else.
class TextRecorder : public QPaintDevice {
public:
    std::vector<DrawnText> texts;

    QPaintEngine* paintEngine() const override { return &engine_; }

    // The first text equal to `text`, or an empty record.
    DrawnText find(const std::string& text) const {
        for (const auto& t : texts) {
            if (t.text == text) {
                return t;
            }
        }
        return {};
    }
    bool has(const std::string& text) const { return !find(text).text.empty(); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 600;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& owner) : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & QPaintEngine::DirtyPen) {
                pen_ = state.pen();
            }
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            owner_.texts.push_back({item.text().toStdString(), pen_.color(), painter()->transform().map(p)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder& owner_;
        QPen pen_;
    };
    mutable Engine engine_{*this};
};

// The texts a renderer's label layer draws.
inline std::vector<DrawnText> labelTexts(const ChassisRenderer& r, const ChassisLayout& layout,
                                         const XrayTelemetry& telemetry, TextRecorder& recorder) {
    QPainter p(&recorder);
    r.drawLabels(p, layout, telemetry);
    return recorder.texts;
}

} // namespace norlo::test
