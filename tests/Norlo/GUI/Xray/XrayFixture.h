#pragma once
// A model over a scripted fan service with a chosen number of fans, for the X-ray views' tests.

#include <memory>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Xray/XraySchematicFrame.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/support/ImageDifference.h"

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

// The overview's colours for the frame around a drawing: the chassis, the card and the edge of a scheme.
inline void colourAsTheOverview(XraySchematicFrame& frame, bool light) {
    frame.setColours(light ? QColor(226, 232, 237) : QColor(44, 46, 50),
                     light ? QColor(250, 250, 252) : QColor(30, 31, 34),
                     light ? QColor(0, 0, 0, 30) : QColor(255, 255, 255, 40));
}

// How far the part `part` of a view, repainted alone, lies from that part of the whole view's paint (its
// children left out), in levels; and, in `drawn`, how far the whole lies from black.
inline int partRepaintedAloneApart(QWidget& view, QRect part, int* drawn = nullptr) {
    QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::black);
    view.render(&whole, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QImage partly = whole.copy();
    {
        QPainter p(&partly);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(part, Qt::black);
    }
    view.render(&partly, part.topLeft(), QRegion(part), QWidget::DrawWindowBackground);
    if (drawn != nullptr) {
        QImage black(whole.size(), whole.format());
        black.fill(Qt::black);
        *drawn = largestDifference(whole, black);
    }
    return largestDifference(whole, partly);
}

} // namespace norlo::test
