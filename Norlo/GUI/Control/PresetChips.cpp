/*
 * Draws the preset chips, lays them out in a wrapping grid and keeps the highlighted one in step
 * with the model. A click only calls the model; the highlight moves when the model signals a
 * change of preset, which also covers changes made elsewhere. A change in the stored custom
 * presets replaces the whole set of chips, then marks the choice and places them again. The height
 * the grid asks for and the positions it gives out come from the same column calculation, so the
 * two agree.
 */
#include "Norlo/GUI/Control/PresetChips.h"

#include <cmath>

#include <QPainter>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QString chipAccessibleName(const QString& name, bool chosen) {
    const std::string n = name.toStdString();
    return QString::fromStdString(chosen ? L("%@ preset, selected", {n}) : L("%@ preset", {n}));
}

} // namespace

// Expects one of the two presets to be set, as rebuild() does. The curve and the name are copied
// out once here, so a changed custom preset needs a new chip.
PresetChip::PresetChip(std::optional<FanPreset> builtIn, std::optional<CustomPreset> custom,
                       const Theme& theme, bool darkScheme, QWidget* parent)
    : QAbstractButton(parent), builtIn_(builtIn), custom_(std::move(custom)), theme_(theme),
      dark_(darkScheme),
      chosenMotion_(new EasedAnimation(this, chosenSeconds, EasedAnimation::Curve::linear)) {
    connect(chosenMotion_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (builtIn_) {
        curve_ = presetPoints(*builtIn_);
        name_ = QString::fromStdString(displayName(*builtIn_));
    } else if (custom_) {
        // A custom preset without a curve of its own is drawn with its base preset's points.
        curve_ = custom_->curve ? *custom_->curve : presetPoints(custom_->base);
        name_ = QString::fromStdString(custom_->name); // a user's own name, shown as stored
    }
    setText(name_);
    setAccessibleName(chipAccessibleName(name_, false));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Fonts::system(11));
}

void PresetChip::setChosen(bool chosen) {
    // markChosen() calls this on every chip, so a chip whose state stays the same leaves early and
    // starts no animation.
    if (chosen == chosen_) {
        return;
    }
    chosen_ = chosen;
    setAccessibleName(chipAccessibleName(name_, chosen));
    // The grid changes its chosen chip linearly over 0.12 s.
    chosenMotion_->animateTo(chosen ? 1 : 0);
    update();
}

QSize PresetChip::sizeHint() const {
    return {static_cast<int>(PresetChipGeometry::minimumColumn),
            static_cast<int>(PresetChipGeometry::chipHeight)};
}

void PresetChip::paintEvent(QPaintEvent* /*event*/) {
    using G = PresetChipGeometry;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool isMax = builtIn_ == FanPreset::max;
    const double chosenness = chosenMotion_->value();
    // Both end looks are worked out and mixed by the animation's value, so a chip partway through
    // its change shows a look between the two.
    const ChipLook off = chipLook(isMax, false, dark_, theme_);
    const ChipLook on = chipLook(isMax, true, dark_, theme_);
    const ChipLook look{blendColour(off.tint, on.tint, chosenness),
                        blendColour(off.fill, on.fill, chosenness),
                        blendColour(off.outline, on.outline, chosenness)};
    // Half a pixel in on each side keeps the 1-pixel outline, which is centred on its path, inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath face = continuousRoundedRect(r, G::cornerRadius);
    p.fillPath(face, look.fill);
    if (look.outline.alpha() > 0) {
        p.setPen(QPen(look.outline, 1));
        p.drawPath(face);
    }
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), G::cornerRadius, theme_.accent);
    }

    // The mini curve, in a 44 × 20 frame vertically centred.
    const double frameTop = (height() - G::miniHeight) / 2;
    // The shift serves only the curve; restore() drops it before the name is placed in widget
    // coordinates.
    p.save();
    p.translate(G::paddingX, frameTop);
    QPen pen(look.tint, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(G::miniCurve(curve_));
    p.restore();

    // The name: a built-in name is never cut; a custom name is cut to the room left.
    const double textLeft = G::paddingX + G::miniWidth + G::rowSpacing;
    // The text starts at 12 + 44 + 8 = 64, so a chip 166 wide leaves 166 − 64 − 12 = 90 for it. A
    // chip too narrow gives 0 rather than a negative width.
    const QRectF textBox(textLeft, 0, std::max(0.0, width() - textLeft - G::paddingX), height());
    p.setFont(font());
    p.setPen(blendColour(theme_.textSecondary, theme_.textPrimary, chosenness));
    const QString shown = custom_ ? elidedRight(name_, font(), textBox.width()) : name_;
    p.drawText(builtIn_ ? QRectF(textLeft, 0, width(), height()) : textBox, Qt::AlignLeft | Qt::AlignVCenter,
               shown);
}

PresetChips::PresetChips(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme,
                         bool compact, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(theme), dark_(darkScheme),
      compact_(compact) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The number of rows depends on the width, so a layout has to ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&model_, &SheetModel::presetChanged, this, &PresetChips::markChosen);
    connect(&model_, &SheetModel::customPresetChanged, this, &PresetChips::markChosen);
    connect(&settings_, &AppSettings::customPresetsChanged, this, &PresetChips::rebuild);
    rebuild();
}

void PresetChips::rebuild() {
    for (auto* chip : chips_) {
        // Deletion waits for the event loop; hiding takes the old chip off the grid at once.
        chip->hide();
        chip->deleteLater(); // a chip may be rebuilt from inside its own click
    }
    chips_.clear();
    for (FanPreset preset : allFanPresets) {
        chips_.push_back(new PresetChip(preset, std::nullopt, theme_, dark_, this));
    }
    if (!compact_) {
        for (const auto& custom : settings_.customPresets()) {
            chips_.push_back(new PresetChip(std::nullopt, custom, theme_, dark_, this));
        }
    }
    for (auto* chip : chips_) {
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            if (chip->builtIn()) {
                model_.applyPreset(*chip->builtIn());
            } else if (chip->custom()) {
                model_.applyCustomPreset(*chip->custom());
            }
        });
        // A child made after its parent is already visible stays hidden until it is shown itself.
        chip->show();
    }
    markChosen();
    updateGeometry();
    place();
}

void PresetChips::markChosen() {
    for (auto* chip : chips_) {
        // A custom chip holds its own copy of the preset, so it is matched by id and not by name
        // or content.
        const bool chosen = chip->builtIn() ? model_.preset() == chip->builtIn()
                                            : (model_.customPreset() && chip->custom() &&
                                               model_.customPreset()->id == chip->custom()->id);
        chip->setChosen(chosen);
    }
}

int PresetChips::heightForWidth(int width) const {
    using G = PresetChipGeometry;
    const auto columns = G::columns(width, compact_);
    const auto count = static_cast<int>(chips_.size());
    // Rounds up: 5 chips in 2 columns give (5 + 1) / 2 = 3 rows, and so a height of 3 · 36 + 2 · 8
    // = 124.
    const int rows = (count + columns.count - 1) / columns.count;
    return saturatingInt(rows * G::chipHeight + std::max(0, rows - 1) * G::spacing, Rounding::up);
}

QSize PresetChips::sizeHint() const {
    const int w = 340;
    return {w, heightForWidth(w)};
}

QSize PresetChips::minimumSizeHint() const {
    // The width of one compact column, but the height that the current width needs.
    return {static_cast<int>(PresetChipGeometry::compactMinimumColumn), heightForWidth(width())};
}

void PresetChips::place() {
    using G = PresetChipGeometry;
    const auto columns = G::columns(width(), compact_);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // Fills row by row: with 2 columns in a grid 340 wide, chip 3 goes to row 1, column 1, at
        // x = 166 + 8 = 174.
        const auto row = static_cast<int>(i) / columns.count;
        const auto col = static_cast<int>(i) % columns.count;
        const double x = col * (columns.width + G::spacing);
        const double y = row * (G::chipHeight + G::spacing);
        chips_[i]->setGeometry(QRectF(x, y, columns.width, G::chipHeight).toAlignedRect());
    }
}

void PresetChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

} // namespace norlo
