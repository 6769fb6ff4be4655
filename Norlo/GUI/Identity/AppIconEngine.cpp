/*
 * Answers Qt's requests for one style's icon. Painting turns its rectangle into device pixels and
 * goes through pixmap(), which looks in a map filled at construction and renders on a miss. Mode
 * and state are ignored, so a disabled icon looks like an enabled one.
 */
#include "Norlo/GUI/Identity/AppIconEngine.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>

#include "Norlo/GUI/Identity/IconRenderer.h"

namespace norlo {

namespace {

std::shared_ptr<const std::map<int, QPixmap>> keptSides(AppIconStyle style) {
    auto kept = std::make_shared<std::map<int, QPixmap>>();
    for (const int side : AppIconEngine::listedSides) {
        kept->emplace(side, QPixmap::fromImage(IconRenderer::render(side, 1, style)));
    }
    return kept;
}

} // namespace

AppIconEngine::AppIconEngine(AppIconStyle style) : style_(style), kept_(keptSides(style)) {}

void AppIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    // Asking in device pixels keeps the icon sharp: 32 points at a ratio of 1.5 fetch the kept
    // 48-pixel picture, drawn into the 32-point square centred in the rectangle.
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    const int pixels = std::max(1, qRound(side * ratio));
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                       side);
    painter->drawPixmap(square, pixmap(QSize(pixels, pixels), mode, state));
}

QPixmap AppIconEngine::pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const int side = std::min(size.width(), size.height());
    if (side <= 0) {
        return {};
    }
    // Only an exact side matches: 40 is rendered afresh on each request, not scaled from 48.
    if (const auto found = kept_->find(side); found != kept_->end()) {
        return found->second;
    }
    return QPixmap::fromImage(IconRenderer::render(side, 1, style_));
}

QSize AppIconEngine::actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const int side = std::max(0, std::min(size.width(), size.height()));
    return {side, side};
}

QList<QSize> AppIconEngine::availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    QList<QSize> sizes;
    for (const int side : listedSides) {
        sizes.append(QSize(side, side));
    }
    return sizes;
}

QIconEngine* AppIconEngine::clone() const {
    // The copy shares the map, which is const once built, so cloning renders nothing.
    return new AppIconEngine(*this);
}

QString AppIconEngine::key() const {
    return QStringLiteral("NorloAppIconEngine");
}

} // namespace norlo
