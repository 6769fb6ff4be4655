#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/Theme.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/SensorSymbols.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Sparkline.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

constexpr double headerSide = 4;
constexpr double screenHeaderSpacing = 8;
constexpr double rowVertical = 11;
constexpr double rowSide = 20;
constexpr double rowSpacing = 14;
constexpr double sensorTileSize = 26;
constexpr double sensorTileRadius = 7;
constexpr double sensorKeyWidth = 64;
constexpr double sparkWidth = 120;
constexpr double sparkHeight = 18;
constexpr double valueWidth = 76;
constexpr double moreSide = 18;
constexpr double focusRingRadius = 6;

// Draws a symbol rotated about its centre.
void drawChevron(QPainter& p, const QRectF& box, double degrees, const QColor& ink) {
    p.save();
    p.translate(box.center());
    p.rotate(degrees);
    p.translate(-box.center());
    Symbols::draw(p, "chevron.down", box, ink);
    p.restore();
}

} // namespace

// --- header ---

SensorSectionHeader::SensorSectionHeader(SensorsWindowScreen& screen,
                                         const SensorsScreenRules::Section& section)
    : QAbstractButton(nullptr), screen_(screen), hottest_(new RollingFigures(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(fixedHeight));
    connect(this, &QAbstractButton::clicked, this,
            [this] { screen_.toggleFold(section_.group, section_.folded); });
    setSection(section);
}

void SensorSectionHeader::setSection(const SensorsScreenRules::Section& section) {
    // The header shows the group, its count, the hottest reading as printed in its colour, and whether it is
    // folded.
    const QString hottestBefore = hottestText_;
    const auto colourBefore = SensorsScreenRules::temperatureColor(section_.hottest);
    const bool sameFrame = section.group == section_.group && section.primaryCount == section_.primaryCount &&
                           section.folded == section_.folded;
    section_ = section;
    // The texts are formatted here, when what they show may have changed (the unit among it: a new unit
    // sets the sections again), not at each of a roll's frames.
    countText_ = toQString(Lcount("%@ sensors", static_cast<long long>(section_.primaryCount)));
    hottestText_ = toQString(
        L("hottest %@", {formatTemperature(screen_.settings().temperatureUnit(), section_.hottest, 1)}));
    const bool shownAlike = sameFrame && hottestText_ == hottestBefore &&
                            SensorsScreenRules::temperatureColor(section_.hottest) == colourBefore;
    QString name = toQString(SensorGroups::label(section.group));
    setAccessibleName(name + ", " + countText_ + ", " + hottestText_);
    // A new hottest figure alone, in the same colour, repaints itself at the frames of its roll: drawn now,
    // it would show its old text again.
    const bool figureAlone = painted_ && sameFrame && hottestText_ != hottestBefore &&
                             SensorsScreenRules::temperatureColor(section_.hottest) == colourBefore &&
                             hottest_->isPlaced(0);
    if (figureAlone) {
        hottest_->setText(0, hottestText_);
        if (hottest_->isRolling(0)) {
            return;
        }
    }
    if (!shownAlike || !painted_) {
        painted_ = true;
        update();
    }
}

void SensorSectionHeader::setOverPlainCanvas(bool plain) {
    if (plain == overCanvas_ && opaquePaint(this) == plain) {
        return;
    }
    overCanvas_ = plain;
    setOpaquePaint(this, plain);
    update();
}

bool SensorSectionHeader::event(QEvent* event) {
    const bool done = QAbstractButton::event(event);
    if (event->type() == QEvent::Polish) {
        // The style's polish sets whether a button paints every pixel: it does here while over the canvas.
        setOpaquePaint(this, overCanvas_);
    }
    return done;
}

void SensorSectionHeader::paintEvent(QPaintEvent*) {
    const Theme& t = screen_.theme();
    // The picture leaves out the hottest figure, which changes with most readings: a new one draws no
    // picture (nor hands one to the pool), only the figure over it, rolling or at rest.
    Look look{t.textSecondary, t.accent,   int(section_.group),
              section_.folded, countText_, hasKeyboardFocus(this)};
    if (lookKey_.isEmpty() || !(look == look_)) {
        PaintKey key;
        key << look.ink << look.accent << look.group << look.folded << look.count << look.focused;
        look_ = std::move(look);
        lookKey_ = key.bytes();
    }
    QPainter p(this);
    if (overCanvas_) {
        p.fillRect(rect(), t.canvas);
    }
    picture_.paint(p, QPointF(0, 0), size(), lookKey_, [this](QPainter& painter) { draw(painter); });
    p.setFont(Fonts::number(11));
    p.setPen(t.*SensorsScreenRules::temperatureColor(section_.hottest));
    hottest_->paint(p, 0, QRectF(0, 0, width() - headerSide, fixedHeight), Qt::AlignVCenter | Qt::AlignRight,
                    hottestText_);
}

void SensorSectionHeader::draw(QPainter& p) const {
    const Theme& t = screen_.theme();
    p.setRenderHint(QPainter::Antialiasing);
    double x = headerSide;
    double cy = fixedHeight / 2;
    drawChevron(p, QRectF(x, cy - 4.5, 9, 9), section_.folded ? -90 : 0, t.textSecondary);
    x += 9 + screenHeaderSpacing;
    Symbols::draw(p, sensorGroupSymbol(section_.group), QRectF(x, cy - 5.5, 11, 11), t.textSecondary);
    x += 11 + screenHeaderSpacing;
    QFont name = Fonts::number(11);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    p.setFont(name);
    p.setPen(t.textSecondary);
    QString title = toQString(SensorGroups::label(section_.group)).toUpper();
    QFontMetricsF nm(name);
    p.drawText(QRectF(x, 0, nm.horizontalAdvance(title) + 2, fixedHeight), Qt::AlignVCenter | Qt::AlignLeft,
               title);
    x += nm.horizontalAdvance(title) + screenHeaderSpacing;
    QFont small = Fonts::system(11);
    p.setFont(small);
    p.setPen(withOpacity(t.textSecondary, 0.7));
    p.drawText(QRectF(x, 0, width() - x, fixedHeight), Qt::AlignVCenter | Qt::AlignLeft, countText_);
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), focusRingRadius, t.accent);
    }
}

// --- more-row ---

SensorMoreRow::SensorMoreRow(SensorsWindowScreen& screen, const SensorsScreenRules::Section& section,
                             QWidget* parent)
    : QAbstractButton(parent), screen_(screen) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this,
            [this] { screen_.toggleExpand(section_.group, section_.showingAll); });
    setSection(section);
}

void SensorMoreRow::setSection(const SensorsScreenRules::Section& section) {
    // Set again at every reading: repainted only when what it shows changes (it is seen through, so a
    // repaint reaches the card, the screen and the window beneath it).
    const bool shownAlike = section.showingAll == section_.showingAll && section.hidden == section_.hidden &&
                            !accessibleName().isEmpty();
    section_ = section;
    if (shownAlike) {
        return;
    }
    setAccessibleName(label());
    update();
}

QString SensorMoreRow::label() const {
    if (section_.showingAll) {
        return toQString(L("Show fewer"));
    }
    return toQString(
        Lcount("Show the %@ keys these readings come from", static_cast<long long>(section_.hidden)));
}

void SensorMoreRow::paintEvent(QPaintEvent*) {
    const Theme& t = screen_.theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width(), 1), t.divider);
    double cy = fixedHeight / 2;
    drawChevron(p, QRectF(moreSide, cy - 4.5, 9, 9), section_.showingAll ? 180 : 0, t.textSecondary);
    p.setFont(Fonts::system(12));
    p.setPen(t.textSecondary);
    double x = moreSide + 9 + 8;
    p.drawText(QRectF(x, 0, width() - x - moreSide, fixedHeight), Qt::AlignVCenter | Qt::AlignLeft, label());
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), focusRingRadius, t.accent);
    }
}

// --- card ---

SensorCard::SensorCard(SensorsWindowScreen& screen, const SensorsScreenRules::Section& section)
    : QWidget(nullptr), screen_(screen) {
    more_ = new SensorMoreRow(screen, section, this);
    installAccessibleReadouts();
    setSection(section);
}

QString SensorCard::accessibleReadoutLabel(int index) const {
    if (index < 0 || index >= accessibleReadoutCount()) {
        return {};
    }
    return toQString(SensorNaming::display(section_.rows[static_cast<std::size_t>(index)].reading.name));
}

QString SensorCard::accessibleReadoutValue(int index) const {
    if (index < 0 || index >= accessibleReadoutCount()) {
        return {};
    }
    return toQString(formatTemperature(screen_.settings().temperatureUnit(),
                                       section_.rows[static_cast<std::size_t>(index)].reading.temp, 1));
}

QRect SensorCard::accessibleReadoutRect(int index) const {
    return index >= 0 && index < accessibleReadoutCount()
               ? rowRect(static_cast<std::size_t>(index)).toAlignedRect()
               : QRect();
}

void SensorCard::setSection(const SensorsScreenRules::Section& section) {
    bool reshape =
        section.rows.size() != section_.rows.size() || (section.hidden > 0) != (section_.hidden > 0);
    const bool changed = section.rows != section_.rows;
    // A new reading changes a row's figure; the rest of the row only with its colour band.
    std::vector<std::size_t> changedFigures; // rows whose printed figure changed
    std::vector<std::size_t> recoloured; // rows whose colour band changed, and nothing else but the figure
    bool whole = reshape || sparks_.size() != section.rows.size();
    const Theme& t = screen_.theme();
    for (std::size_t i = 0; !whole && i < section.rows.size(); ++i) {
        const auto& before = section_.rows[i];
        const auto& after = section.rows[i];
        if (before == after) {
            continue;
        }
        SensorReading moved = before.reading;
        moved.temp = after.reading.temp;
        const bool sameColour = &(t.*SensorsScreenRules::temperatureColor(before.reading.temp)) ==
                                &(t.*SensorsScreenRules::temperatureColor(after.reading.temp));
        if (moved == after.reading && before.divided == after.divided) {
            if (!sameColour) {
                recoloured.push_back(i);
            } else if (valueText(before) != valueText(after)) {
                changedFigures.push_back(i);
            }
        } else {
            whole = true;
        }
    }
    if (values_ != nullptr) {
        const auto key = [](const SensorsScreenRules::Row& r) { return r.reading.key; };
        if (!std::equal(section.rows.begin(), section.rows.end(), section_.rows.begin(), section_.rows.end(),
                        [&](const auto& a, const auto& b) { return key(a) == key(b); })) {
            // Other sensors on the rows: their figures do not roll from what the rows showed before, and
            // the figures of sensors no longer shown are forgotten.
            values_->clear();
        }
    }
    section_ = section;
    // Each row's figure as printed, formatted once for its reading and unit, not at each frame of its roll.
    // A figure printed otherwise with the same reading (a new unit) is repainted too.
    std::vector<QString> texts;
    texts.reserve(section_.rows.size());
    for (const auto& r : section_.rows) {
        texts.push_back(valueText(r));
    }
    for (std::size_t i = 0; i < texts.size() && i < valueTexts_.size(); ++i) {
        if (texts[i] != valueTexts_[i] &&
            std::find(changedFigures.begin(), changedFigures.end(), i) == changedFigures.end()) {
            changedFigures.push_back(i);
        }
    }
    valueTexts_ = std::move(texts);
    if (changed) {
        announceReadouts(this);
    }
    more_->setSection(section);
    more_->setVisible(section.hidden > 0);
    if (reshape) {
        updateGeometry();
        more_->setGeometry(0, int(rowsHeight()), width(), int(SensorMoreRow::fixedHeight));
    }
    while (sparks_.size() < section_.rows.size()) {
        const std::size_t i = sparks_.size();
        auto* spark = new OpaqueSurface(this, [this, i](QPainter& p, const QRegion&) {
            if (i < section_.rows.size()) {
                const auto& r = section_.rows[i];
                Sparkline{screen_.sparks(r.reading.key), std::nullopt, std::nullopt,
                          screen_.theme().*SensorsScreenRules::temperatureColor(r.reading.temp)}
                    .paint(p, sparkRect(i));
            }
        });
        spark->show();
        sparks_.push_back(spark);
    }
    while (sparks_.size() > section_.rows.size()) {
        delete sparks_.back();
        sparks_.pop_back();
    }
    if (values_ == nullptr) {
        valueSurface_ =
            new OpaqueSurface(this, [this](QPainter& p, const QRegion& region) { paintValues(p, region); });
        // The surface owns the figures, so that a roll repaints the surface (a parent's repaint does not
        // reach an opaque child over it). A figure is known by its sensor's key: another sensor on a row
        // does not roll from the last one's figure.
        values_ = new RollingFigures(valueSurface_);
        valueSurface_->show();
    }
    placeSparks();
    if (whole || !painted_) {
        painted_ = true;
        update();
        valueSurface_->update();
        return;
    }
    // A row in a new colour repaints its tile, its sparkline and its figure (at once, in the new colour), not
    // the card: the card's picture shows no colour of a reading.
    for (std::size_t i : recoloured) {
        update(tileArea(i));
        sparks_[i]->update();
        valueSurface_->updateParentRect(figureRect(i).toAlignedRect());
    }
    // The figures of one reading repaint in one paint of the surface, each only over its own line. A figure
    // that rolls repaints itself at the frames of its roll: drawn now, it would show its old text again.
    for (std::size_t i : changedFigures) {
        if (std::find(recoloured.begin(), recoloured.end(), i) != recoloured.end()) {
            continue; // repainted at once above
        }
        const int figure = figureOf(section_.rows[i]);
        if (values_->isPlaced(figure)) {
            values_->setText(figure, valueTexts_[i]);
            if (values_->isRolling(figure)) {
                continue;
            }
        }
        valueSurface_->updateParentRect(figureRect(i).toAlignedRect());
    }
}

void SensorCard::paintValues(QPainter& p, const QRegion& region) const {
    const Theme& t = screen_.theme();
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < section_.rows.size(); ++i) {
        // The hairline between two rows crosses the value column, as in the card's picture.
        if (section_.rows[i].divided) {
            const QRectF row = rowRect(i);
            const QRectF hairline(0, row.bottom(), row.width(), 1);
            if (region.intersects(hairline.toAlignedRect())) {
                p.fillRect(hairline, t.hairline);
            }
        }
        if (region.intersects(figureRect(i).toAlignedRect())) {
            paintFigure(p, i);
        }
    }
}

void SensorCard::paintFigure(QPainter& p, std::size_t i) const {
    if (i >= section_.rows.size() || i >= valueTexts_.size()) {
        return;
    }
    const auto& r = section_.rows[i];
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Fonts::number(13, QFont::Medium));
    p.setPen(screen_.theme().*SensorsScreenRules::temperatureColor(r.reading.temp));
    values_->paint(p, figureOf(r), valueRect(i), Qt::AlignVCenter | Qt::AlignRight, valueTexts_[i]);
}

RollingFigures* SensorCard::figures(std::size_t row) const {
    return row < section_.rows.size() ? values_ : nullptr;
}

void SensorCard::sparksChanged() {
    for (OpaqueSurface* spark : sparks_) {
        spark->update();
    }
}

void SensorCard::themeChanged() {
    placeSparks();
}

void SensorCard::placeSparks() {
    for (std::size_t i = 0; i < sparks_.size(); ++i) {
        // The stroke's antialiased edge reaches a little past the sparkline's box.
        sparks_[i]->setGeometry(sparkRect(i).adjusted(-2, -2, 2, 2).toAlignedRect());
        sparks_[i]->setFill(screen_.theme().card);
    }
    if (valueSurface_ != nullptr) {
        // From the first row's figure to the last one's.
        QRectF values;
        for (std::size_t i = 0; i < section_.rows.size(); ++i) {
            values |= figureRect(i);
        }
        valueSurface_->setGeometry(values.toAlignedRect());
        valueSurface_->setFill(screen_.theme().card);
    }
}

QRectF SensorCard::figureRect(std::size_t i) const {
    // The figure's line and a little more (a rolling glyph is clipped to its line), clear of the card's
    // edge and the hairlines between rows.
    const QRectF value = valueRect(i);
    const double half = QFontMetricsF(Fonts::number(13, QFont::Medium)).height() / 2 + 2;
    const double cy = value.center().y();
    return {value.left(), cy - half, value.width(), 2 * half};
}

QRectF SensorCard::valueRect(std::size_t i) const {
    const QRectF row = rowRect(i);
    return {row.width() - rowSide - valueWidth, row.top(), valueWidth, rowHeight};
}

QRectF SensorCard::sparkRect(std::size_t i) const {
    const QRectF value = valueRect(i);
    const double cy = value.top() + rowHeight / 2;
    return {value.left() - rowSpacing - sparkWidth, cy - sparkHeight / 2, sparkWidth, sparkHeight};
}

double SensorCard::rowsHeight() const {
    double h = 0;
    for (const auto& r : section_.rows) {
        h += rowHeight + (r.divided ? 1 : 0);
    }
    return h;
}

QSize SensorCard::sizeHint() const {
    double h = rowsHeight() + (section_.hidden > 0 ? SensorMoreRow::fixedHeight : 0);
    return {600, int(std::ceil(h))};
}

QRectF SensorCard::rowRect(std::size_t i) const {
    double y = 0;
    for (std::size_t k = 0; k < i && k < section_.rows.size(); ++k) {
        y += rowHeight + (section_.rows[k].divided ? 1 : 0);
    }
    return {0, y, double(width()), rowHeight};
}

void SensorCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSparks();
    more_->setGeometry(0, int(rowsHeight()), width(), int(SensorMoreRow::fixedHeight));
}

QByteArray SensorCard::pictureKey() const {
    const Theme& t = screen_.theme();
    PaintKey key;
    key << t.card << t.well << t.hairline << t.textPrimary << t.textSecondary
        << int(screen_.settings().temperatureUnit());
    for (const auto& r : section_.rows) {
        // The figure is printed by a surface of its own and the symbol drawn in its tile over the picture: a
        // new reading does not draw the picture again.
        key << toQString(r.reading.name) << toQString(r.reading.key) << r.divided;
    }
    return key.bytes();
}

int SensorCard::figureOf(const SensorsScreenRules::Row& row) {
    return int(qHash(toQString(row.reading.key)));
}

QString SensorCard::valueText(const SensorsScreenRules::Row& row) const {
    return toQString(formatTemperature(screen_.settings().temperatureUnit(), row.reading.temp, 1));
}

void SensorCard::fitRowTexts() {
    bool same = rowTextsWidth_ == width() && rowTexts_.size() == section_.rows.size();
    for (std::size_t i = 0; same && i < rowTexts_.size(); ++i) {
        same = rowTexts_[i].name == section_.rows[i].reading.name &&
               rowTexts_[i].key == section_.rows[i].reading.key;
    }
    if (same) {
        return;
    }
    rowTextsWidth_ = width();
    rowTexts_.resize(section_.rows.size());
    const QFont nameFont = Fonts::system(13);
    const QFont keyFont = Fonts::number(11);
    for (std::size_t i = 0; i < section_.rows.size(); ++i) {
        const auto& r = section_.rows[i];
        RowTexts& texts = rowTexts_[i];
        texts.name = r.reading.name;
        texts.key = r.reading.key;
        const RowPlaces places = rowPlaces(i);
        texts.shownName =
            elidedRight(toQString(SensorNaming::display(r.reading.name)), nameFont, places.name.width());
        texts.shownKey = elidedRight(toQString(r.reading.shownKey()), keyFont, places.key.width());
    }
}

void SensorCard::paintEvent(QPaintEvent* event) {
    fitRowTexts();
    QPainter p(this);
    picture_.paint(p, QPointF(0, 0), size(), pictureKey(), [this](QPainter& painter) { drawCard(painter); });
    if (tiles_.size() != section_.rows.size()) {
        tiles_.assign(section_.rows.size(), PaintCache(PaintCache::Drawn::inPlace));
    }
    const Theme& t = screen_.theme();
    for (std::size_t i = 0; i < section_.rows.size(); ++i) {
        const QRect area = tileArea(i);
        if (!event->region().intersects(area)) {
            continue;
        }
        const auto& r = section_.rows[i];
        PaintKey key;
        key << t.card << t.well << t.*SensorsScreenRules::temperatureColor(r.reading.temp)
            << toQString(r.reading.key);
        tiles_[i].paint(p, area.topLeft(), area.size(), key.bytes(),
                        [this, i](QPainter& q) { drawTile(q, i); });
    }
}

QRect SensorCard::tileArea(std::size_t i) const {
    return rowPlaces(i).tile.adjusted(-1, -1, 1, 1).toAlignedRect();
}

void SensorCard::drawTile(QPainter& p, std::size_t i) const {
    const Theme& t = screen_.theme();
    const QRect area = tileArea(i);
    // Over the card's fill, as in the card's picture beneath it.
    p.fillRect(QRect(QPoint(0, 0), area.size()), t.card);
    p.translate(-area.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const RowPlaces places = rowPlaces(i);
    const auto& r = section_.rows[i];
    p.fillPath(continuousRoundedRect(places.tile, sensorTileRadius), t.well);
    Symbols::draw(p, sensorSymbol(r.reading.key, r.reading.name),
                  QRectF(places.tile.center() - QPointF(6, 6), QSizeF(12, 12)),
                  t.*SensorsScreenRules::temperatureColor(r.reading.temp));
}

SensorCard::RowPlaces SensorCard::rowPlaces(std::size_t i) const {
    const QRectF row = rowRect(i);
    const double cy = row.top() + rowHeight / 2;
    RowPlaces places;
    places.tile = QRectF(rowSide, cy - sensorTileSize / 2, sensorTileSize, sensorTileSize);
    const double x = rowSide + sensorTileSize + rowSpacing;
    const double right = row.width() - rowSide;
    const QRectF value(right - valueWidth, row.top(), valueWidth, rowHeight);
    const QRectF spark(value.left() - rowSpacing - sparkWidth, cy - sparkHeight / 2, sparkWidth, sparkHeight);
    places.key = QRectF(spark.left() - rowSpacing - sensorKeyWidth, row.top(), sensorKeyWidth, rowHeight);
    places.name = QRectF(x, row.top(), std::max(0.0, places.key.left() - rowSpacing - x), rowHeight);
    return places;
}

void SensorCard::drawCard(QPainter& p) const {
    const Theme& t = screen_.theme();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape = continuousRoundedRect(rect(), radius);
    p.fillPath(shape, t.card);
    p.setClipPath(shape);
    const QFont nameFont = Fonts::system(13);
    const QFont keyFont = Fonts::number(11);
    for (std::size_t i = 0; i < section_.rows.size() && i < rowTexts_.size(); ++i) {
        const QRectF row = rowRect(i);
        const auto& r = section_.rows[i];
        const RowPlaces places = rowPlaces(i);
        // The symbol's tile is drawn over the picture, in the reading's colour.
        p.setFont(nameFont);
        p.setPen(t.textPrimary);
        p.drawText(places.name, Qt::AlignVCenter | Qt::AlignLeft, rowTexts_[i].shownName);
        p.setFont(keyFont);
        p.setPen(t.textSecondary);
        p.drawText(places.key, Qt::AlignVCenter | Qt::AlignLeft, rowTexts_[i].shownKey);
        // The sparkline and the figure are drawn by surfaces of their own over the picture.
        if (r.divided) {
            p.fillRect(QRectF(0, row.bottom(), row.width(), 1), t.hairline);
        }
    }
    p.setClipping(false);
    p.setPen(QPen(t.hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape); // clipped to the card, so only the inner half shows
}

// --- screen ---

SensorsWindowScreen::SensorsWindowScreen(SheetModel& model, AppSettings& settings,
                                         const ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent), model_(model), feed_(model.sensorsFeed()), settings_(settings),
      environment_(environment), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(sectionSpacing);
    layout_->addStretch(1);
    connect(&feed_, &SensorsFeed::readingsChanged, this, &SensorsWindowScreen::rebuild);
    connect(&feed_, &SensorsFeed::sparksChanged, this, [this] {
        for (auto& part : parts_) {
            part.card->sparksChanged();
        }
    });
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, &SensorsWindowScreen::rebuild);
    connect(&environment_, &ScreenEnvironment::themeChanged, this, [this] {
        for (auto& part : parts_) {
            part.card->themeChanged();
        }
        for (auto* w : findChildren<QWidget*>()) {
            w->update();
        }
    });
    rebuild();
}

void SensorsWindowScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (scroller_ == nullptr) {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                scroller_ = area->verticalScrollBar();
                connect(scroller_, &QScrollBar::valueChanged, this,
                        &SensorsWindowScreen::placeHeadersOverCanvas);
                break;
            }
        }
    }
    placeHeadersOverCanvas();
}

void SensorsWindowScreen::placeHeadersOverCanvas() {
    const bool plain = scroller_ == nullptr || scroller_->value() == 0;
    for (auto& part : parts_) {
        part.header->setOverPlainCanvas(plain);
    }
}

const Theme& SensorsWindowScreen::theme() const {
    return environment_.theme();
}

const std::vector<double>& SensorsWindowScreen::sparks(const std::string& key) const {
    static const std::vector<double> none;
    auto it = feed_.sparks().find(key);
    return it == feed_.sparks().end() ? none : it->second;
}

SensorSectionHeader* SensorsWindowScreen::header(SensorGroup group) const {
    for (const auto& part : parts_) {
        if (part.group == group) {
            return part.header;
        }
    }
    return nullptr;
}

SensorCard* SensorsWindowScreen::card(SensorGroup group) const {
    for (const auto& part : parts_) {
        if (part.group == group) {
            return part.card;
        }
    }
    return nullptr;
}

void SensorsWindowScreen::toggleFold(SensorGroup group, bool wasFolded) {
    if (wasFolded) {
        collapsed_.erase(group);
    } else {
        collapsed_.insert(group);
    }
    // The section takes its new height in the spring; the card fades out or in meanwhile.
    const auto fade = PresenceTransition::fade();
    const auto spring = MotionTiming::standardSpring();
    SensorCard* folding = wasFolded ? nullptr : card(group);
    if (folding != nullptr && folding->isVisible()) {
        transitionOut(folding, fade, spring);
    }
    changeInsideSpring(section(group), [this] { rebuild(); });
    if (SensorCard* unfolded = wasFolded ? card(group) : nullptr) {
        transitionIn(unfolded, fade, spring);
    }
}

void SensorsWindowScreen::toggleExpand(SensorGroup group, bool wasShowingAll) {
    if (wasShowingAll) {
        expanded_.erase(group);
    } else {
        expanded_.insert(group);
    }
    changeInsideSpring(section(group), [this] { rebuild(); });
}

QWidget* SensorsWindowScreen::section(SensorGroup group) const {
    for (const auto& part : parts_) {
        if (part.group == group) {
            return part.section;
        }
    }
    return nullptr;
}

void SensorsWindowScreen::rebuild() {
    sections_ = SensorsScreenRules::sections(feed_.readings(), collapsed_, expanded_);
    bool same = sections_.size() == parts_.size();
    for (std::size_t i = 0; same && i < sections_.size(); ++i) {
        same = sections_[i].group == parts_[i].group;
    }
    if (!same) {
        for (auto& part : parts_) {
            layout_->removeWidget(part.section);
            delete part.section;
        }
        parts_.clear();
        for (const auto& s : sections_) {
            auto* section = new QWidget(this);
            auto* column = new QVBoxLayout(section);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(screenHeaderSpacing);
            auto* header = new SensorSectionHeader(*this, s);
            auto* card = new SensorCard(*this, s);
            column->addWidget(header);
            column->addWidget(card);
            layout_->insertWidget(layout_->count() - 1, section);
            parts_.push_back({s.group, section, header, card});
        }
        placeHeadersOverCanvas();
    }
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        parts_[i].header->setSection(sections_[i]);
        parts_[i].card->setSection(sections_[i]);
        parts_[i].card->setVisible(!sections_[i].folded);
    }
}

} // namespace norlo
