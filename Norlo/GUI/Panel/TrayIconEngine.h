#pragma once
// The tray icon for one set of readings, drawn only at the sizes the tray asks for. The icon changes at
// nearly every reading; drawn at each of the sizes offered, it cost six images a second (and the text
// shaping of each) where the tray shows one. The sizes offered and the choice among them are those of an
// icon holding a picture per size: the smallest offered size at least as large as the request, else the
// largest, scaled down to fit the request.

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

    // The offered size drawn for a request (the same choice as an icon holding a picture per size).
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
