/*
 * Draws the icon on demand and keeps each finished size for as long as the engine lives. The
 * readings are fixed at construction, so a cached picture cannot go stale; new readings need a new
 * engine, which can be given the same plates and then renders just the content over them.
 */
#include "Norlo/GUI/Panel/TrayIconEngine.h"

#include <algorithm>

#include <QPainter>

#include "Norlo/GUI/Panel/MenuBarItemImage.h"

namespace norlo {

TrayIconEngine::TrayIconEngine(const MenuBarStripContent& content, std::shared_ptr<Plates> plates)
    : content_(content), plates_(plates ? std::move(plates) : std::make_shared<Plates>()) {}

// A request of 40 by 24 gives 24, one of 512 by 512 gives 256, and an empty one gives 1.
int TrayIconEngine::sizeFor(const QSize& requested) {
    return std::clamp(std::min(requested.width(), requested.height()), 1, largestDrawn);
}

const QPixmap& TrayIconEngine::drawnAt(int pixels) {
    auto it = drawn_.find(pixels);
    if (it == drawn_.end()) {
        // A reference into the shared map: a plate made here is there for the next engine. A size
        // not seen before starts as a null image.
        QImage& plate = (*plates_)[pixels];
        if (plate.isNull()) {
            plate = TrayIconImage::plate(pixels, 1);
        }
        it = drawn_.emplace(pixels, QPixmap::fromImage(TrayIconImage::render(content_, pixels, 1, &plate)))
                 .first;
    }
    return it->second;
}

QSize TrayIconEngine::actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const int px = sizeFor(size);
    QSize actual(px, px);
    // sizeFor() returns at least 1, so the square exceeds the request just when a side is below 1.
    if (actual.width() > size.width() || actual.height() > size.height()) {
        actual.scale(size, Qt::KeepAspectRatio);
    }
    return actual;
}

QPixmap TrayIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    if (size.isEmpty()) {
        return {};
    }
    const QPixmap& drawn = drawnAt(sizeFor(size));
    const QSize actual = actualSize(size, mode, state);
    return drawn.size() == actual ? drawn
                                  : drawn.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TrayIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    // As an icon of pictures paints: the picture for the rectangle in device pixels, over the rectangle
    // (which the icon has already fitted to the picture's size).
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1;
    // A rectangle of 22 on a screen with a scale of 2 asks for a picture of 44.
    painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state));
}

QList<QSize> TrayIconEngine::availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    QList<QSize> sizes;
    for (int px : pixelSizes) {
        sizes.append(QSize(px, px));
    }
    return sizes;
}

QIconEngine* TrayIconEngine::clone() const {
    // The copy shares the plates and starts with the pictures drawn so far; sizes drawn later are
    // kept separately.
    return new TrayIconEngine(*this);
}

QString TrayIconEngine::key() const {
    return QStringLiteral("NorloTrayIconEngine");
}

} // namespace norlo
