#pragma once
// A window over a scripted model: the model harness, a language, and helpers to show a widget, let its
// events settle and probe its pixels.

#include <memory>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"
#include "support/ColourProbe.h"
#include "support/LanguageGuard.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo::test {

struct WindowFixture {
    LanguageGuard english{"en"};
    ModelHarness harness;
    std::unique_ptr<SheetModel> model;

    explicit WindowFixture(std::shared_ptr<FakeFanService> service = std::make_shared<FakeFanService>())
        : harness(std::move(service)) {
        model = harness.make();
    }

    // Delivers what is pending, and what that posts in turn.
    static void settle() { deliverPending(); }

    // Shows a window at the main window's opening size as the active one, so that key presses reach its
    // focus; false when it did not become active.
    static bool showActive(QWidget& window) {
        window.resize(1200, 820);
        window.show();
        QApplication::setActiveWindow(&window);
        const bool active = QTest::qWaitForWindowActive(&window);
        settle();
        return active;
    }
};

// A pixel of a widget's rendering at device pixel ratio 1.
inline QColor pixel(QWidget& w, QPointF at) {
    QImage image = w.grab().toImage();
    return image.pixelColor(at.toPoint());
}

// Whether any pixel of a rectangle of the rendering is near a colour.
inline bool contains(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 12) {
    QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace norlo::test
