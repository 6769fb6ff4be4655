/*
 * Draws a row of readings, either as a strip or squeezed into a square tray icon. stripSize
 * measures the row and paint walks it with the same steps, so the two must change together; render
 * wraps them into an image. For the tray, shows picks between the whole strip scaled down, one
 * reading as text, or the mark, and render draws that choice over a dark plate. layoutLabel serves
 * both the shortening of the label and its drawing.
 */
#include "Norlo/GUI/Panel/MenuBarItemImage.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QScreen>

#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

namespace {

QFont stripFont() {
    return Fonts::mono(MenuBarItemImage::textSize, QFont::Medium);
}

// The tray label's type: bold, sized to the square.
QFont trayFont(double pixelSize) {
    QFont f;
    // Qt refuses a pixel size of zero or less, so 1 is the least. The size is cut to a whole
    // number: 12.5 gives the 12 pixel font.
    f.setPixelSize(std::max(1, int(std::floor(pixelSize))));
    f.setWeight(QFont::Bold);
    return f;
}

struct LabelLayout {
    double fontPixels = 0;
    double compression = 1;
};

double trayInset(int pixels) {
    return std::max(1.0, pixels * 0.08);
}

LabelLayout layoutLabel(const QString& label, int pixels) {
    const double available = pixels - 2 * trayInset(pixels);
    LabelLayout l;
    l.fontPixels = std::floor(pixels * 0.62);
    const double natural = QFontMetricsF(trayFont(l.fontPixels)).horizontalAdvance(label);
    // An empty label has no width: it keeps the full size, and the division below is never by
    // zero.
    if (natural <= available || natural <= 0) {
        return l;
    }
    // At 22 pixels the room is 18.48 and the type starts at 13: a label 24 wide is squeezed to
    // 0.77. Below minimumCompression the squeeze stops there and the type shrinks instead, ending
    // at 1 even if the label is still too wide.
    l.compression = available / natural;
    if (l.compression < TrayIconImage::minimumCompression) {
        l.compression = TrayIconImage::minimumCompression;
        // Shrink the type until the compressed text fits.
        while (l.fontPixels > 1 &&
               QFontMetricsF(trayFont(l.fontPixels)).horizontalAdvance(label) * l.compression > available) {
            l.fontPixels -= 0.5;
        }
    }
    return l;
}

} // namespace

void drawStatusMark(QPainter& p, const QRectF& box, MarkStyle style, bool colorful, const QColor& ink) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (colorful) {
        StyledColorMark{style}.paint(p, box);
    } else {
        StyledMark{style}.paint(p, box, ink);
    }
    p.restore();
}

void paintThermalRail(QPainter& p, const QRectF& box, double fraction, RailTint tint, bool dark,
                      const QColor& ink) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(box.left(), box.center().y() - ThermalRail::trackHeight / 2, ThermalRail::width,
                       ThermalRail::trackHeight);
    QLinearGradient ramp(track.topLeft(), track.topRight());
    const bool colorful = tint == RailTint::colorful;
    const QColor colorfulStops[] = {Theme::rgb(46, 155, 214), Theme::rgb(127, 184, 206),
                                    Theme::rgb(228, 179, 99), Theme::rgb(224, 138, 84),
                                    Theme::rgb(217, 88, 74)};
    const double monoOpacity[] = {0.25, 0.4, 0.6, 0.8, 1.0};
    for (int i = 0; i < 5; ++i) {
        QColor c = colorful ? colorfulStops[i] : ink;
        if (!colorful) {
            // The stop's opacity multiplies the ink's own: the ink for light panels, at 217 of
            // 255, starts the ramp at about 0.21.
            c.setAlphaF(float(ink.alphaF() * monoOpacity[i]));
        }
        ramp.setColorAt(i / 4.0, c);
    }
    p.setOpacity(colorful && dark ? ThermalRail::darkColorfulOpacity : 1.0);
    p.setBrush(ramp);
    p.drawRoundedRect(track, ThermalRail::radius, ThermalRail::radius);
    p.setOpacity(1.0);
    // Infinity goes to 0 like NaN, not to the right end; finite values are clamped, so 1.3 becomes
    // 1.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The knob is centred on its point of the track, so at 0 and at 1 half of it reaches past the
    // track's end.
    const QRectF knob(box.left() + f * ThermalRail::width - ThermalRail::knobWidth / 2,
                      box.center().y() - ThermalRail::height / 2, ThermalRail::knobWidth,
                      ThermalRail::height);
    p.setBrush(ink);
    p.drawRoundedRect(knob, ThermalRail::radius, ThermalRail::radius);
    p.restore();
}

QColor MenuBarItemImage::ink(bool dark) {
    return dark ? QColor(255, 255, 255) : QColor(0, 0, 0, 217);
}

QSizeF MenuBarItemImage::stripSize(const MenuBarStripContent& content) {
    const QFontMetricsF fm(stripFont());
    double w = 2 * padding;
    double h = fm.height();
    // Returning here also keeps stats.size() - 1 below from wrapping around on an unsigned zero.
    if (content.stats.empty()) {
        return {w + markBox, markRect};
    }
    for (size_t i = 0; i < content.stats.size(); ++i) {
        switch (content.stats[i]) {
        case NotchStat::icon:
            w += markBox;
            h = std::max(h, markRect);
            break;
        case NotchStat::rail:
            w += ThermalRail::width;
            h = std::max(h, ThermalRail::height);
            break;
        default:
            // texts runs parallel to stats: entry i must exist for a stat drawn as text. The width
            // is rounded up as in paint, or the measured strip and the drawn one would drift
            // apart.
            w += std::ceil(fm.horizontalAdvance(QString::fromStdString(content.texts[i])));
            break;
        }
    }
    w += spacing * double(content.stats.size() - 1);
    return {w, std::ceil(h)};
}

void MenuBarItemImage::paint(QPainter& p, QPointF origin, const MenuBarStripContent& content, bool dark,
                             const QColor& ink) {
    const QSizeF size = stripSize(content);
    const double midY = origin.y() + size.height() / 2;
    double x = origin.x() + padding;
    auto mark = [&](double left) {
        const QRectF slot(left, midY - markBox / 2, markBox, markBox);
        const QRectF drawn(slot.center().x() - markRect / 2, midY - markRect / 2, markRect, markRect);
        drawStatusMark(p, drawn, content.markStyle, content.colorfulIcon, ink);
    };
    if (content.stats.empty()) {
        mark(x);
        return;
    }
    p.save();
    p.setFont(stripFont());
    const QFontMetricsF fm(p.font());
    for (size_t i = 0; i < content.stats.size(); ++i) {
        switch (content.stats[i]) {
        case NotchStat::icon:
            mark(x);
            x += markBox;
            break;
        case NotchStat::rail:
            paintThermalRail(
                p, QRectF(x, midY - ThermalRail::height / 2, ThermalRail::width, ThermalRail::height),
                content.railFraction, content.colorfulRail ? RailTint::colorful : RailTint::monochrome, dark,
                ink);
            x += ThermalRail::width;
            break;
        default: {
            const QString t = QString::fromStdString(content.texts[i]);
            const double w = std::ceil(fm.horizontalAdvance(t));
            p.setPen(ink);
            p.drawText(QRectF(x, origin.y(), w, size.height()), Qt::AlignCenter, t);
            x += w;
            break;
        }
        }
        x += spacing;
    }
    p.restore();
}

QImage MenuBarItemImage::render(const MenuBarStripContent& content, bool dark, double scale) {
    const QSizeF size = stripSize(content);
    const double s = scale > 0 ? scale : fallbackScale;
    // Rounded up so that no part of a pixel is cut off: 61.5 units at a scale of 1.5 are 92.25
    // pixels, so the image is 93 wide.
    QImage image(int(std::ceil(size.width() * s)), int(std::ceil(size.height() * s)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QPointF(0, 0), content, dark, ink(dark));
    return image;
}

TrayIconImage::Shows TrayIconImage::shows(const MenuBarStripContent& content, int pixels) {
    const QSizeF size = MenuBarItemImage::stripSize(content);
    // The longer side decides: a strip 88 by 22 in 22 pixels is scaled by 0.25, so its text would
    // be a quarter of textSize.
    const double scale = pixels / std::max(size.width(), size.height());
    bool fine = true;
    for (NotchStat s : content.stats) {
        // The rail is held to the text's limit too, while icons pass at any scale. With no stats
        // nothing fails, and the strip is the mark alone.
        fine = fine && (s == NotchStat::icon || scale * MenuBarItemImage::textSize >= minimumTextPixels);
    }
    if (fine) {
        return Shows::strip;
    }
    return text(content).empty() ? Shows::mark : Shows::text;
}

std::string TrayIconImage::text(const MenuBarStripContent& content) {
    // The first of these that the strip shows wins, even if its text is empty; shows then falls
    // back to the mark.
    for (NotchStat s : {NotchStat::temperature, NotchStat::fan0, NotchStat::fan1}) {
        if (content.shows(s)) {
            return content.text(s);
        }
    }
    return {};
}

QString TrayIconImage::fittedLabel(const std::string& text, int pixels) {
    QString label = QString::fromStdString(text);
    // A trailing unit letter ("°F", "°C") is the first thing to go; the tooltip keeps the whole reading.
    while (layoutLabel(label, pixels).fontPixels < minimumTextPixels && label.size() > 1 &&
           label.back().isLetter()) {
        // "72°F" loses its F and stops at the degree sign, which is no letter. The last character
        // is never removed, and a label still too long is returned as it is.
        label.chop(1);
    }
    return label;
}

QColor TrayIconImage::plateColor() {
    return QColor(24, 30, 36, 235);
}

QColor TrayIconImage::plateEdgeColor() {
    return QColor(255, 255, 255, 110);
}

QColor TrayIconImage::textColor() {
    return QColor(250, 252, 253);
}

namespace {

QImage trayCanvas(int pixels, double scale) {
    const double s = scale > 0 ? scale : MenuBarItemImage::fallbackScale;
    QImage image(int(std::ceil(pixels * s)), int(std::ceil(pixels * s)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    image.fill(Qt::transparent);
    return image;
}

// Light panels and dark panels both: everything stands on a dark plate edged in light.
void drawPlate(QPainter& p, int pixels) {
    const QRectF r(0, 0, pixels, pixels);
    const double radius = r.width() * TrayIconImage::plateRadiusFraction;
    p.setPen(QPen(TrayIconImage::plateEdgeColor(), 1));
    p.setBrush(TrayIconImage::plateColor());
    // The pen is 1 wide and centred on the outline: half a unit inwards keeps the whole edge on
    // the canvas.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// Uses the same canvas as render, so with equal pixels and scale the result can be handed to it as
// keptPlate.
QImage TrayIconImage::plate(int pixels, double scale) {
    QImage image = trayCanvas(pixels, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPlate(p, pixels);
    return image;
}

QImage TrayIconImage::render(const MenuBarStripContent& content, int pixels, double scale,
                             const QImage* keptPlate) {
    QImage image = trayCanvas(pixels, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, pixels, pixels);
    // Judged at designPixels, not at the size drawn, so the same content gets the same choice at
    // each size. The label is shortened on that basis too; its layout then uses the real size.
    const Shows what = shows(content, designPixels);

    auto plate = [&] {
        // Both must match: a plate of 44 pixels covers 22 units at a ratio of 2, but 44 at a ratio
        // of 1.
        if (keptPlate && keptPlate->size() == image.size() &&
            keptPlate->devicePixelRatio() == image.devicePixelRatio()) {
            p.drawImage(QPointF(0, 0), *keptPlate);
            p.setPen(QPen(plateEdgeColor(), 1)); // what drawing the plate leaves set, for what follows
            p.setBrush(plateColor());
        } else {
            drawPlate(p, pixels);
        }
    };

    if (what == Shows::text) {
        plate();
        const QString label = fittedLabel(text(content), designPixels);
        const LabelLayout l = layoutLabel(label, pixels);
        p.setFont(trayFont(l.fontPixels));
        p.setPen(textColor());
        p.translate(square.center());
        p.scale(l.compression, 1);
        // Only x is squeezed, so the box is widened to make up for it: at 0.8, 22 becomes 27.5,
        // which scales back to 22.
        const double w = pixels / l.compression;
        p.drawText(QRectF(-w / 2, -pixels / 2.0, w, pixels), Qt::AlignCenter, label);
        return image;
    }
    if (what == Shows::mark) {
        plate();
        const double inset = pixels * 0.12;
        drawStatusMark(p, square.adjusted(inset, inset, -inset, -inset), content.markStyle,
                       content.colorfulIcon, textColor());
        return image;
    }
    const QSizeF size = MenuBarItemImage::stripSize(content);
    const double fit = pixels / std::max(size.width(), size.height());
    const QSizeF drawn(size.width() * fit, size.height() * fit);
    const QRectF box(square.center().x() - drawn.width() / 2, square.center().y() - drawn.height() / 2,
                     drawn.width(), drawn.height());
    // The plate goes first, as the translation and scaling below would move and shrink it. It is
    // dark whatever the panel, so the strip is painted with dark set to true.
    plate();
    p.translate(box.topLeft());
    p.scale(fit, fit);
    MenuBarItemImage::paint(p, QPointF(0, 0), content, true, textColor());
    return image;
}

} // namespace norlo
