#pragma once
// The application icon as windows carry it: the small sizes a window manager reads drawn once and kept,
// any other size drawn in its own tier when asked for and not kept. Every window hands its icon's listed
// sizes to the X server; listing 256 and 512 pixels too made that 1.4 MB a window, held by the application
// as well.

#include <array>
#include <map>
#include <memory>

#include <QIconEngine>
#include <QPixmap>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

namespace norlo {

class AppIconEngine final : public QIconEngine {
public:
    // The sides listed, and so handed to every window's frame.
    static constexpr std::array<int, 7> listedSides{16, 22, 24, 32, 48, 64, 128};

    explicit AppIconEngine(AppIconStyle style);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    // A square of the smaller side asked for, drawn at that side.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    AppIconStyle style_;
    // The listed sides' pictures, shared with the engine's copies.
    std::shared_ptr<const std::map<int, QPixmap>> kept_;
};

} // namespace norlo
