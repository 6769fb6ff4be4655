/*
 * Measures text and makes it fit a width, by shrinking the font, cutting with an ellipsis or
 * wrapping. fitLine() combines the first two: fittedFont() shrinks as far as its floor allows, and
 * only a line still too wide is cut. Fonts sized in pixels and in points are both handled, each in
 * its own unit. A negative width counts as zero where text is cut or wrapped.
 */
#include "Norlo/GUI/Kit/TextFit.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QTextLayout>

namespace norlo {

namespace {

// pixelSize() is -1 for a font set in points, so a positive value tells which unit is in use.
qreal sizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

void setSize(QFont& font, qreal size, bool pixels) {
    if (pixels) {
        // Pixel sizes are whole numbers; rounding down turns 10.4 into 10 rather than a size that
        // might overflow.
        font.setPixelSize(std::max(1, int(std::floor(size))));
    } else {
        font.setPointSizeF(std::max<qreal>(0.5, size));
    }
}

} // namespace

qreal textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont fittedFont(QFont font, const QString& text, qreal width, qreal minimumScaleFactor) {
    qreal natural = textWidth(text, font);
    if (natural <= width || text.isEmpty() || !(natural > 0)) {
        return font;
    }
    bool pixels = font.pixelSize() > 0;
    qreal size = sizeOf(font);
    qreal floorScale = std::clamp(std::isfinite(minimumScaleFactor) ? minimumScaleFactor : 1.0, 0.01, 1.0);
    // A text 200 wide in 150 needs 0.75, but a minimum of 0.8 wins and the text still overflows.
    // With no width at all the minimum applies.
    qreal scale = std::max(floorScale, width > 0 ? width / natural : 0);
    setSize(font, size * scale, pixels);
    // Font sizes are not exactly linear: step down while it still overflows and room to shrink is left.
    while (textWidth(text, font) > width && sizeOf(font) - (pixels ? 1 : 0.5) >= size * floorScale) {
        setSize(font, sizeOf(font) - (pixels ? 1 : 0.5), pixels);
    }
    return font;
}

QString elidedRight(const QString& text, const QFont& font, qreal width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}

QString elidedMiddle(const QString& text, const QFont& font, qreal width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, std::max<qreal>(0, width));
}

FittedLine fitLine(const QString& text, const QFont& font, qreal width, qreal minimumScaleFactor,
                   Qt::TextElideMode cut) {
    FittedLine line{fittedFont(font, text, width, minimumScaleFactor), text};
    if (textWidth(text, line.font) > width) {
        line.text = QFontMetricsF(line.font).elidedText(text, cut, std::max<qreal>(0, width));
    }
    return line;
}

QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    if (maxLines <= 0 || text.isEmpty()) {
        return lines;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line's length is known only once it has a width, so this must come before
        // textLength() is read.
        line.setLineWidth(std::max<qreal>(0, width));
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes everything left, not just its own share, so the ellipsis
            // appears only if the remainder is too wide.
            lines << elidedRight(text.mid(line.textStart()).trimmed(), font, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace norlo
