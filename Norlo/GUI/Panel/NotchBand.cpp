/*
 * Measures and paints the readings that stand on either side of the notch. statWidth() sizes one
 * stat, shoulderWidth() adds padding and spacing around the row, and bandWidth() sets two
 * shoulders about the gap. paintShoulder() steps along the row with the same statWidth() values,
 * so measuring and painting agree as long as both see the same model and settings. Widths are
 * worked out afresh on each call and so follow the current readings.
 */
#include "Norlo/GUI/Panel/NotchBand.h"

#include <cmath>

#include <QFontMetricsF>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"
#include "Norlo/GUI/Panel/NotchMorph.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

// Shared by measuring and painting, so the letter's advance matches what is drawn. setPixelSize()
// takes whole pixels, hence the cast, which drops any fraction.
QFont letterFont() {
    QFont f;
    f.setPixelSize(int(NotchBand::letterSize));
    return f;
}

QString temperatureText(const SheetModel& model, const AppSettings& settings) {
    return QString::fromStdString(formatTemperature(settings.temperatureUnit(), model.displayTemp(), 0));
}

// The fonts, weights and strings here must match those in paintShoulder(). If one side changes
// alone, the text no longer fits its slot and can run into the next stat.
double statWidth(NotchStat stat, const SheetModel& model, const AppSettings& settings) {
    switch (stat) {
    case NotchStat::icon:
        return NotchBand::markSize;
    case NotchStat::rail:
        return ThermalRail::width;
    case NotchStat::temperature:
        // Rounded up to a whole unit, so an advance of 23.2 takes 24 and the text is never given
        // less than it measures.
        return std::ceil(QFontMetricsF(Fonts::mono(NotchBand::numberSize, QFont::Medium))
                             .horizontalAdvance(temperatureText(model, settings)));
    case NotchStat::fan0:
    case NotchStat::fan1: {
        const ShoulderFan fan = ShoulderFan::of(model, stat == NotchStat::fan0 ? 0 : 1);
        // Letter, gap and speed are added before rounding, so a fan is rounded up once and not
        // once per part.
        return std::ceil(QFontMetricsF(letterFont()).horizontalAdvance(QString::fromStdString(fan.letter)) +
                         NotchBand::fanSpacing +
                         QFontMetricsF(Fonts::mono(NotchBand::numberSize))
                             .horizontalAdvance(QString::fromStdString(fan.speed)));
    }
    }
    return 0;
}

} // namespace

double NotchBand::shoulderWidth(const std::vector<NotchStat>& stats, const SheetModel& model,
                                const AppSettings& settings) {
    // An empty side takes no room, not even its padding. The early return also keeps the unsigned
    // size() - 1 below from wrapping around.
    if (stats.empty()) {
        return 0;
    }
    // Padding stands at both ends and spacing only between neighbours, so three stats take two
    // paddings and two spacings besides their own widths.
    double w = 2 * padding + spacing * double(stats.size() - 1);
    for (NotchStat s : stats) {
        w += statWidth(s, model, settings);
    }
    return w;
}

double NotchBand::bandWidth(const NotchLayout::Shoulders& sides, double gap, const SheetModel& model,
                            const AppSettings& settings) {
    // Both sides get the wider shoulder's width, which keeps the gap in the middle: shoulders of
    // 40 and 90 about a gap of 200 give 2 * 90 + 200 = 380.
    const double side =
        std::max(shoulderWidth(sides.left, model, settings), shoulderWidth(sides.right, model, settings));
    return 2 * side + gap;
}

void NotchBand::paintShoulder(QPainter& painter, const QRectF& box, bool againstTrailing,
                              const std::vector<NotchStat>& stats, const SheetModel& model,
                              const AppSettings& settings, double p, bool viewDark) {
    if (stats.empty()) {
        return;
    }
    const double natural = shoulderWidth(stats, model, settings);
    // In a box from 0 to 100, a row 60 wide starts at 40 when set against the trailing edge and at
    // 0 otherwise, plus the padding. Nothing is scaled to fit, so a row wider than the box runs
    // past its opposite edge.
    double x = (againstTrailing ? box.right() - natural : box.left()) + padding;
    const double midY = box.center().y();
    // The hints, fonts and pens set below are undone by the restore() at the end, so a return
    // added in between would leave the caller's painter changed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (NotchStat s : stats) {
        const double w = statWidth(s, model, settings);
        switch (s) {
        case NotchStat::icon: {
            const bool colorful = settings.iconStyle() == MenuBarIconStyle::colorful;
            // The band always wears the blades: the mark-style choice is the status item's.
            drawStatusMark(painter, QRectF(x, midY - markSize / 2, markSize, markSize), MarkStyle::blades,
                           colorful, NotchMorph::mainInk(p, viewDark));
            break;
        }
        case NotchStat::rail: {
            // One flag picks both the rail's scheme and its ink, so the two cannot disagree
            // partway through the morph. The rail is colourful whatever the tint setting says, and
            // its fraction is used without the rounding the strip applies.
            const bool dark = NotchMorph::bandDrawsDark(p, viewDark);
            paintThermalRail(
                painter, QRectF(x, midY - ThermalRail::height / 2, ThermalRail::width, ThermalRail::height),
                ThermalRail::fraction(model.displayTemp()), RailTint::colorful, dark,
                dark ? QColor(255, 255, 255) : QColor(0, 0, 0, 217));
            break;
        }
        case NotchStat::temperature:
            painter.setFont(Fonts::mono(numberSize, QFont::Medium));
            painter.setPen(NotchMorph::mainInk(p, viewDark));
            // drawText() clips to its rectangle, so one extra unit leaves room at the last glyph's
            // edge. x still advances by w alone, so the next stat does not move.
            painter.drawText(QRectF(x, box.top(), w + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             temperatureText(model, settings));
            break;
        case NotchStat::fan0:
        case NotchStat::fan1: {
            const ShoulderFan fan = ShoulderFan::of(model, s == NotchStat::fan0 ? 0 : 1);
            const QString letter = QString::fromStdString(fan.letter);
            painter.setFont(letterFont());
            painter.setPen(NotchMorph::fanLetterInk(p, viewDark));
            // Left unrounded, as in statWidth(), so that letter, gap and speed together stay
            // within w.
            const double lw = QFontMetricsF(letterFont()).horizontalAdvance(letter);
            painter.drawText(QRectF(x, box.top(), lw + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             letter);
            painter.setFont(Fonts::mono(numberSize));
            painter.setPen(NotchMorph::fanSpeedInk(p, viewDark));
            // The rectangle is a full w wide though it starts partway into the slot; with left
            // alignment this only adds room on the right and does not shift the text.
            painter.drawText(QRectF(x + lw + fanSpacing, box.top(), w, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(fan.speed));
            break;
        }
        }
        // The breaks above leave only the switch, so every stat moves x on, whichever case drew
        // it.
        x += w + spacing;
    }
    painter.restore();
}

} // namespace norlo
