/*
 * Sets the icon and the wordmark side by side and exports the pair in two inks at two scales. The
 * icon side drives the layout: padding, gap and text size are fractions of it. exportTo calls
 * render for each variant, which sizes an image by size and fills it through paint, so size and
 * paint must use the same padding and gap.
 */
#include "Norlo/GUI/Identity/Lockup.h"

#include <cmath>
#include <cstdio>

#include <QPainter>

#include "Norlo/GUI/Identity/ArtworkWriter.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/Fonts.h"

namespace norlo {

Wordmark Lockup::wordmark() const {
    Wordmark mark;
    mark.name = QStringLiteral("Norlo");
    mark.size = 0.72 * icon;
    mark.ink = ink;
    mark.dot = MarkColors::wheat();
    return mark;
}

// For an icon of 76 the padding is 9.12 and the gap 19.76, so the width is 114 plus the text's
// width. The height follows the taller of icon and text, at least 94.24.
QSizeF Lockup::size() const {
    QSizeF text = wordmark().extent();
    double pad = 0.12 * icon;
    return {pad + icon + 0.26 * icon + text.width() + pad, pad + std::max(icon, text.height()) + pad};
}

void Lockup::paint(QPainter& painter) const {
    QSizeF whole = size();
    double pad = 0.12 * icon;
    double middle = whole.height() / 2;
    // The icon is rendered at twice its side, 152 pixels for 76, and drawn into a 76-unit square
    // to keep detail at double scale. The cast drops any fraction of the side.
    QImage image = IconRenderer::render(int(icon), 2, AppIconStyle::classic);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(pad, middle - icon / 2, icon, icon), image);
    Wordmark mark = wordmark();
    QSizeF text = mark.extent();
    // Icon and text are each centred on the same middle line, whichever is taller.
    mark.paint(painter, QPointF(pad + icon + 0.26 * icon, middle - text.height() / 2));
    painter.restore();
}

QImage Lockup::render(int scale) const {
    return paintedImage(size(), scale, [this](QPainter& painter) { paint(painter); });
}

QString LockupArt::summary(const QString& folder) {
    const auto& family = Fonts::displayFamily();
    return QStringLiteral("lockup written to %1, set in %2")
        .arg(folder, family
                         ? *family
                         : QStringLiteral(
                               "the system face \u2014 neither e-Ukraine Head nor Inter Tight is installed"));
}

bool LockupArt::exportTo(const std::string& path) {
    ArtworkWriter out(ArtworkWriter::folderOf(path));
    // Two inks by two scales make four files; scale 1 has no suffix and scale 2 gets "@2x".
    for (auto [variant, ink] : {std::pair{"light", lightInk()}, {"dark", darkInk()}}) {
        for (int scale : {1, 2}) {
            QString name =
                QStringLiteral("norlo-lockup-%1%2.png")
                    .arg(QLatin1String(variant), scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale));
            out.writePng(Lockup{ink, iconSide}.render(scale), name);
        }
    }
    // The summary is printed whether or not each file was written; the return value carries that
    // result.
    std::printf("%s\n", summary(out.shownFolder()).toLocal8Bit().constData());
    std::fflush(stdout);
    return out.complete();
}

} // namespace norlo
