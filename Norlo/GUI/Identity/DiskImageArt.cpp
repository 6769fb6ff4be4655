/*
 * Paints the disk image window's background and writes it at two scales beside a layout file. The
 * picture and the layout file take the window size and well centres from the same constants, so
 * icons placed by the file land on the painted wells. Painting runs back to front in window
 * points: field, sheen, vignette, faint mark, wells, arrow, name.
 */
#include "Norlo/GUI/Identity/DiskImageArt.h"

#include <cstdio>

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Norlo/GUI/Identity/ArtworkWriter.h"
#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Identity/Wordmark.h"
#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

namespace {

QColor atOpacity(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

QByteArray DiskImageArt::layoutFile() {
    auto line = [](const char* key, double value) {
        // The cast drops any fraction, so a width of 640.0 gives DMG_WIDTH=640.
        return QByteArray(key) + '=' + QByteArray::number(qint64(value));
    };
    return QByteArrayList{line("DMG_WIDTH", size().width()),
                          line("DMG_HEIGHT", size().height()),
                          line("DMG_ICON_SIZE", iconSize),
                          line("DMG_APP_X", appWell().x()),
                          line("DMG_APP_Y", appWell().y()),
                          line("DMG_APPLICATIONS_X", applicationsWell().x()),
                          line("DMG_APPLICATIONS_Y", applicationsWell().y())}
        .join('\n');
}

void DiskImageBackdrop::paintArrow(QPainter& painter, double w, double h) const {
    painter.save();
    QPen shaft(atOpacity(rime, 0.6), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(shaft);
    painter.drawLine(QPointF(0, h / 2), QPointF(w - 2, h / 2));
    QPen head(wheat, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(head);
    // In the 112 × 28 box used below, the shaft ends at (110, 14) and the head runs (93, 4), (110,
    // 14), (93, 24), so both meet at the tip.
    const QPointF points[] = {{w - 19, h / 2 - 10}, {w - 2, h / 2}, {w - 19, h / 2 + 10}};
    painter.drawPolyline(points, 3);
    painter.restore();
}

void DiskImageBackdrop::paint(QPainter& painter) const {
    const double w = DiskImageArt::size().width();
    const double h = DiskImageArt::size().height();
    const QRectF all(0, 0, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    QLinearGradient field(0, 0, 0, h);
    field.setColorAt(0, fieldTop);
    field.setColorAt(1, fieldBottom);
    painter.fillRect(all, field);

    QLinearGradient sheen(0, 0, w, h);
    sheen.setColorAt(0, Qt::transparent);
    sheen.setColorAt(0.42, atOpacity(rime, 0.07));
    sheen.setColorAt(0.85, Qt::transparent);
    sheen.setColorAt(1, Qt::transparent);
    painter.fillRect(all, sheen);

    // A radial gradient from 0.28 h to 0.72 w: clear inside the start radius.
    const double start = 0.28 * h;
    // With 640 × 400 the radii are 112 and 460.8, so darkening starts at stop 0.243. The corners
    // lie about 377 from the centre and reach an opacity near 0.12, not the full 0.16.
    const double end = 0.72 * w;
    QRadialGradient vignette(all.center(), end);
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(start / end, Qt::transparent);
    vignette.setColorAt(1, atOpacity(Qt::black, 0.16));
    painter.fillRect(all, vignette);

    // The box runs from (524, 288) to (632, 396), inside the lower right corner.
    QRectF markBox(w - 62 - 54, h - 58 - 54, 108, 108);
    painter.fillPath(MarkShape{MarkGeometry::bladeWeight}.path(markBox), atOpacity(rime, 0.1));

    // Wells are 150 wide around a 128 icon, which leaves 11 points on each side.
    const double well = DiskImageArt::iconSize + 22;
    for (QPointF centre : {DiskImageArt::appWell(), DiskImageArt::applicationsWell()}) {
        QRectF box(centre.x() - well / 2, centre.y() - well / 2, well, well);
        painter.fillPath(continuousRoundedRect(box, 28), atOpacity(rime, 0.06));
        // The border lies inside the edge: stroke a shape inset by half the line width.
        painter.strokePath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 27.5),
                           QPen(atOpacity(rime, 0.1), 1));
    }

    painter.save();
    // The arrow spans 264 to 376 across, 21 points from each well (243 and 397), with its shaft at
    // the wells' height of 208. Changing the well size or centres means checking this gap.
    painter.translate(w / 2 - 56, DiskImageArt::appWell().y() - 14);
    paintArrow(painter, 112, 28);
    painter.restore();

    // The Latin product name, drawn whole: its second letter is no dotted i.
    Wordmark name;
    name.name = QStringLiteral("Norlo");
    name.size = 32;
    name.ink = rime;
    name.dot = wheat;
    name.paint(painter, QPointF(42, 34));
    painter.restore();
}

QImage DiskImageBackdrop::render(int scale) const {
    // The painter is already scaled, so paint() uses the same coordinates at every scale; scale 2
    // gives 1280 × 800 pixels.
    return paintedImage(DiskImageArt::size(), scale, [this](QPainter& painter) { paint(painter); });
}

bool DiskImageArt::exportTo(const std::string& path) {
    ArtworkWriter out(ArtworkWriter::folderOf(path));
    DiskImageBackdrop backdrop;
    // The results of the three writes are not checked one by one: the writer counts failures, the
    // remaining files are still tried, and complete() gives the verdict after the summary line,
    // which is printed either way.
    out.writePng(backdrop.render(1), QStringLiteral("dmg-background.png"));
    out.writePng(backdrop.render(2), QStringLiteral("dmg-background@2x.png"));
    out.writeBytes(layoutFile(), QStringLiteral("dmg-layout.sh"), true);
    std::printf("disk image art written to %s\n", out.shownFolder().toLocal8Bit().constData());
    std::fflush(stdout);
    return out.complete();
}

} // namespace norlo
