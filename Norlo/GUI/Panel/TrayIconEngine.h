#pragma once
// The tray icon for one set of readings, drawn only at the sizes the tray asks for, each at exactly that
// size (a tray that paints the icon itself gets it drawn for its own square, never a neighbour size scaled).
// The icon changes at nearly every reading; drawn at each of the sizes offered, it cost six images a second
// (and the text shaping of each) where the tray shows one. A tray that is sent pictures (StatusNotifierItem)
// is offered the sizes below and may scale any of them to its own: every size carries the same design.

#include <array>
#include <map>
#include <memory>

#include <QIconEngine>
#include <QImage>
#include <QPixmap>

#include "Norlo/GUI/Panel/MenuBarStrip.h"

namespace norlo {

class TrayIconEngine final : public QIconEngine {
public:
    static constexpr std::array<int, 6> pixelSizes{16, 22, 24, 32, 48, 64};
    // The plates every form of the icon stands on, per size: kept across readings by the caller.
    using Plates = std::map<int, QImage>;

    TrayIconEngine(const MenuBarStripContent& content, std::shared_ptr<Plates> plates);

    // Beyond this a request is drawn at this size and scaled: no tray shows an icon larger.
    static constexpr int largestDrawn = 256;
    // The square side drawn for a request: the request's own (its shorter side), within the sizes drawn.
    static int sizeFor(const QSize& requested);
    // How many sizes were drawn so far.
    int drawn() const { return int(drawn_.size()); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override { return false; }

private:
    const QPixmap& drawnAt(int pixels);

    MenuBarStripContent content_;
    std::shared_ptr<Plates> plates_;
    std::map<int, QPixmap> drawn_;
};

} // namespace norlo
