/*
 * Draws a fixed-width card that reveals a DiscoveryModel's sensors one by one under a title, a
 * count line and a button. The model's changed signal runs refresh(), which keeps one animation
 * per sensor key in rows_ and aims it at lit or dark. Each animation step asks for a repaint, and
 * paintEvent() turns its value into the row's opacity and drop. Sizes come from a few measuring
 * methods that sizeHint(), resizeEvent() and paintEvent() share, so a spacing changed in only one
 * of them would pull the painted text and the button apart.
 */
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <cmath>

#include <QPainter>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SchemeInk.h"
#include "Norlo/GUI/Kit/SensorSymbols.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/ThermalRamp.h"

namespace norlo {

namespace {

QFont discoveryTitleFont() {
    QFont f = Fonts::system(28, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.42);
    return f;
}

QFont keyFont() {
    QFont f = Fonts::number(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Rounded up, so a font height of 15.2 reserves 16 and a line is not cut by the box measured for
// it.
double discoveryLineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

constexpr double buttonPadV = 7;
constexpr double buttonPadH = 12;
constexpr double rowPadV = 7;
constexpr double rowPadH = 10;
constexpr double rowGap = 12;
constexpr double symbolWidth = 16;
// The key and temperature columns have fixed widths so they line up from row to row; the name gets
// what is left.
constexpr double discoveryKeyWidth = 48;
constexpr double tempWidth = 72;

} // namespace

std::string DiscoveryTexts::count(int found, std::size_t total) {
    return Lcount("%@ of %@ sensors", static_cast<long long>(total),
                  {std::to_string(found), std::to_string(total)});
}

// lit alone decides, not whether a reading is at hand: a row that goes dark shows the dash at once
// while it is still fading out.
std::string DiscoveryTexts::temperature(const SensorReading& reading, bool lit, TemperatureUnit unit) {
    return lit ? formatTemperature(unit, reading.temp, 1) : std::string("\xE2\x80\x94");
}

// --- button ---

DiscoverAgainButton::DiscoverAgainButton(const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
    setText(toQString(L("Discover again")));
    // The button is reached with Tab, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize DiscoverAgainButton::sizeHint() const {
    const QFont f = Fonts::system(11);
    return {int(std::ceil(buttonPadH * 2 + textWidth(text(), f))),
            int(buttonPadV * 2 + discoveryLineHeight(f))};
}

// Clicks in the corners outside the rounded shape are ignored. The radius has to match the one
// filled in paintEvent().
bool DiscoverAgainButton::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(rect(), 8).contains(pos);
}

void DiscoverAgainButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect(), 8), theme_.chipBg);
    p.setFont(Fonts::system(11));
    p.setPen(theme_.textPrimary);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(theme_.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // The ring lies 1 inside the chip with radius 7 instead of 8, so it runs parallel to the
        // edge and its 1.5 wide pen is not clipped.
        p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7));
    }
}

// --- pane ---

DiscoveryPane::DiscoveryPane(DiscoveryModel& discovery, const Theme& theme, const AppSettings* settings,
                             QWidget* parent)
    : QWidget(parent), discovery_(&discovery), theme_(theme), settings_(settings),
      button_(new DiscoverAgainButton(theme, this)) {
    // Lets what lies behind the pane show outside the card's rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // discovery_ is a QPointer and turns null when the model is destroyed, so the pane may
        // outlive its model.
        if (discovery_) {
            discovery_->rediscover();
        }
    });
    connect(&discovery, &DiscoveryModel::changed, this, &DiscoveryPane::refresh);
    // Fills rows_ first, so that the loop after it has animations to settle.
    refresh();
    // A pane built over a model that has lit rows already shows them in place.
    for (auto& [key, anim] : rows_) {
        anim->jumpTo(anim->target());
    }
    setFixedWidth(paneWidth);
    setFixedHeight(sizeHint().height());
}

QString DiscoveryPane::countText() const {
    if (!discovery_) {
        return {};
    }
    return toQString(DiscoveryTexts::count(discovery_->found(), discovery_->sensors().size()));
}

// A key without a row counts as fully dark.
double DiscoveryPane::rowProgress(const std::string& key) const {
    auto it = rows_.find(key);
    return it == rows_.end() ? 0 : it->second->value();
}

// Builds the new row map by moving known animations out of rows_ and creating the missing ones.
// Whatever is left in rows_ after the loop belongs to sensors that are gone.
void DiscoveryPane::refresh() {
    if (!discovery_) {
        return;
    }
    const auto& sensors = discovery_->sensors();
    // Rows are known by their key: a fresh snapshot in another order moves rows, not their state.
    std::map<std::string, EasedAnimation*> next;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        // Refers into the model's list, not into rows_, so it stays valid after the erase below.
        const std::string& key = sensors[i].key;
        EasedAnimation* anim = nullptr;
        if (auto it = rows_.find(key); it != rows_.end()) {
            anim = it->second;
            rows_.erase(it);
        } else if (!next.contains(key)) {
            // Only the first row of a repeated key gets here; a later one finds the key in next
            // already and is skipped, so no second animation is made for it.
            anim = new EasedAnimation(this, rowSeconds, EasedAnimation::Curve::easeOut);
            // The signal's value is dropped: paintEvent() reads it again through rowProgress().
            connect(anim, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        } else {
            continue;
        }
        // The first found() sensors are lit: with 3 found, indexes 0 to 2 move to 1 and index 3
        // moves to 0.
        anim->animateTo(int(i) < discovery_->found() ? 1 : 0);
        next.emplace(key, anim);
    }
    for (auto& [key, gone] : rows_) {
        gone->deleteLater();
    }
    rows_ = std::move(next);
    // The count is only painted, so assistive tools get it through the button's description.
    button_->setAccessibleDescription(countText());
    update();
}

double DiscoveryPane::titleHeight() const {
    return discoveryLineHeight(discoveryTitleFont());
}

// Example: with a button 28 high and a title 14 high with ascent 11, the title's baseline is (28 -
// 14) / 2 + 11 = 18. A count font with ascent 13 then starts at 5 and the button at 0. The larger
// baseline wins, so neither top is negative.
DiscoveryPane::CountRow DiscoveryPane::countRow() const {
    // The count line and the button's title share their first baseline (the button centres its title).
    const QFontMetricsF count(Fonts::system(13));
    const QFontMetricsF title(Fonts::system(11));
    const double buttonHeight = button_->sizeHint().height();
    const double titleBaseline = (buttonHeight - title.height()) / 2 + title.ascent();
    const double baseline = std::max(count.ascent(), titleBaseline);
    CountRow row;
    row.countTop = baseline - count.ascent();
    row.buttonTop = baseline - titleBaseline;
    row.height =
        std::max(row.countTop + discoveryLineHeight(Fonts::system(13)), row.buttonTop + buttonHeight);
    return row;
}

double DiscoveryPane::countRowHeight() const {
    return countRow().height;
}

double DiscoveryPane::rowHeight() const {
    return rowPadV * 2 + std::max(discoveryLineHeight(Fonts::system(13)),
                                  discoveryLineHeight(Fonts::number(13, QFont::Medium)));
}

QRectF DiscoveryPane::listRect() const {
    const double top = paddingV + titleHeight() + spacing + countRowHeight() + spacing;
    const std::size_t n = discovery_ ? discovery_->sensors().size() : 0;
    // The gap count is guarded because n is unsigned and n - 1 would wrap for an empty list. With
    // rows 30 high, 8 of them need 240 + 14 = 254 and get the minimum of 296, while 10 need 300 +
    // 18 = 318.
    const double rows = double(n) * rowHeight() + double(n > 0 ? n - 1 : 0) * rowSpacing;
    return {double(paddingH), top, double(paneWidth - 2 * paddingH), std::max(double(listMinimum), rows)};
}

QSize DiscoveryPane::sizeHint() const {
    return {paneWidth, int(std::ceil(listRect().bottom() + paddingV))};
}

void DiscoveryPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize b = button_->sizeHint();
    const double rowTop = paddingV + titleHeight() + spacing;
    // Widgets sit on whole pixels, so the top is rounded here; paintEvent() repeats this rounding
    // for the count line.
    button_->setGeometry(int(width() - paddingH - b.width()), int(std::lround(rowTop + countRow().buttonTop)),
                         b.width(), b.height());
}

void DiscoveryPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillPath(continuousRoundedRect(rect(), radius), theme_.card);
    const double inner = width() - 2.0 * paddingH;
    p.setFont(discoveryTitleFont());
    p.setPen(theme_.textPrimary);
    p.drawText(QRectF(paddingH, paddingV, inner, titleHeight()), Qt::AlignLeft | Qt::AlignVCenter,
               toQString(L("This is your Mac right now.")));
    const double rowTop = paddingV + titleHeight() + spacing;
    p.setFont(Fonts::system(13));
    p.setPen(theme_.textSecondary);
    // Placed on the same whole-pixel grid as the button, so the two baselines stay one.
    const double countTop =
        std::lround(rowTop + countRow().buttonTop) - countRow().buttonTop + countRow().countTop;
    p.drawText(QRectF(paddingH, countTop, inner - button_->width() - 10, QFontMetricsF(p.font()).height()),
               Qt::AlignLeft | Qt::AlignTop, countText());
    if (!discovery_) {
        return;
    }
    // Settings are optional; without them temperatures show in Celsius.
    const TemperatureUnit unit = settings_ ? settings_->temperatureUnit() : TemperatureUnit::celsius;
    const QRectF list = listRect();
    const double h = rowHeight();
    const auto& sensors = discovery_->sensors();
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SensorReading& reading = sensors[i];
        const bool lit = int(i) < discovery_->found();
        const double v = std::clamp(rowProgress(reading.key), 0.0, 1.0);
        // A dark row is not painted but keeps its slot, since the position below comes from the
        // index.
        if (v <= 0) {
            continue;
        }
        p.save();
        p.setOpacity(v);
        // A row rises into place as it lights: at v = 0.5 it is half opaque and 3 below its slot.
        const QRectF row(list.left(), list.top() + double(i) * (h + rowSpacing) + (1 - v) * rowDrop,
                         list.width(), h);
        if (lit) {
            p.fillPath(continuousRoundedRect(row, rowRadius), schemeInk(theme_, litOpacity));
        }
        const QRectF content = row.adjusted(rowPadH, rowPadV, -rowPadH, -rowPadV);
        double x = content.left();
        const QRectF symbol(x, content.top(), symbolWidth, content.height());
        Symbols::draw(p, sensorSymbol(reading.key, reading.name),
                      QRectF(symbol.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), theme_.textSecondary);
        x += symbolWidth + rowGap;
        const double tempLeft = content.right() - tempWidth;
        // Columns are laid out from the right. In a list 584 wide the temperature starts at 574 -
        // 72 = 502, the key at 502 - 12 - 48 = 442, and the name runs from 38 to 430.
        const double keyLeft = tempLeft - rowGap - discoveryKeyWidth;
        const QFont nameFont = Fonts::system(13);
        const double nameWidth = std::max(0.0, keyLeft - rowGap - x);
        p.setFont(nameFont);
        p.setPen(theme_.textPrimary);
        p.drawText(QRectF(x, content.top(), nameWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   elidedRight(toQString(SensorNaming::display(reading.name)), nameFont, nameWidth));
        p.setFont(keyFont());
        p.setPen(theme_.textSecondary);
        p.drawText(QRectF(keyLeft, content.top(), discoveryKeyWidth, content.height()),
                   Qt::AlignRight | Qt::AlignVCenter, toQString(reading.shownKey()));
        p.setFont(Fonts::number(13, QFont::Medium));
        if (lit) {
            // The colour follows the raw reading, so the chosen unit does not change it.
            const RGB c = ThermalRamp::color(reading.temp);
            p.setPen(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)));
        } else {
            p.setPen(theme_.textSecondary);
        }
        p.drawText(QRectF(tempLeft, content.top(), tempWidth, content.height()),
                   Qt::AlignRight | Qt::AlignVCenter,
                   toQString(DiscoveryTexts::temperature(reading, lit, unit)));
        p.restore();
    }
}

} // namespace norlo
