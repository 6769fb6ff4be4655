/*
 * Draws the fan mode choice as a row of buttons over a sliding highlight. A click only sets the
 * mode on the model; the model's modeChanged signal then runs follow, which updates the selected
 * button, the key handling and the slide. A mode changed elsewhere therefore takes the same path
 * as a click. Painting reads the animation's current value, and each step of the animation asks
 * for a repaint.
 */
#include "Norlo/GUI/Control/ModePicker.h"

#include <QPainter>

#include "NorloCore/Localization.h"

#include "Norlo/GUI/Control/ModePickerGeometry.h"
#include "Norlo/GUI/Kit/ChoiceKeys.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

ModePicker::ModePicker(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(ModePickerGeometry::height));
    SegmentButton::Look look;
    look.height = ModePickerGeometry::height - 2 * ModePickerGeometry::inset;
    look.fillsWhenSelected = false; // the sliding highlight is drawn behind them
    const auto modes = allModes();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Button i stands for modes[i], while follow compares i with the mode's integer value, so
        // allModes must list the modes in the order of their enum values.
        const auto mode = modes[i];
        buttons_[i] = new SegmentButton(QString::fromStdString(label(mode)), theme, look, this);
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, mode] { model_.setMode(mode); });
    }
    slide_ = new EasedAnimation(this, slideSeconds, EasedAnimation::Curve::easeOut);
    // Starts the highlight on the current mode, so that it does not slide in from another segment
    // when the picker first appears.
    slide_->jumpTo(static_cast<double>(model_.mode()));
    connect(slide_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &SheetModel::modeChanged, this, &ModePicker::follow);
    setAccessibleName(QString::fromStdString(L("Fan mode")));
    // Runs before keys_ is created, which is why follow checks it for null. The buttons are
    // already marked when ChoiceKeys receives them.
    follow();
    keys_ = new ChoiceKeys(this, std::vector<QAbstractButton*>(buttons_.begin(), buttons_.end()));
}

QSize ModePicker::sizeHint() const {
    return {308, static_cast<int>(ModePickerGeometry::height)};
}

double ModePicker::highlightIndex() const {
    return slide_->value();
}

void ModePicker::follow() {
    const int index = static_cast<int>(model_.mode());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(static_cast<int>(i) == index);
    }
    if (keys_ != nullptr) {
        keys_->follow();
    }
    // A repeated signal for the mode already being slid to leaves the running animation alone
    // instead of restarting it.
    if (slide_->target() != index || !slide_->isRunning()) {
        slide_->animateTo(index);
    }
    update();
}

void ModePicker::placeButtons() {
    // Takes the same width as paintEvent, so the buttons and the highlight behind them line up.
    const ModePickerGeometry g{static_cast<double>(width())};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(g.buttonRect(static_cast<int>(i)).toAlignedRect());
    }
}

void ModePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void ModePicker::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ModePickerGeometry g{static_cast<double>(width())};
    p.fillPath(continuousRoundedRect(rect(), ModePickerGeometry::trackRadius), theme_.well);
    // The index is fractional during a slide: 0.5 lies halfway between the first two segments. The
    // highlight is painted after the track, and the buttons, being children, appear above both.
    p.fillPath(continuousRoundedRect(g.highlightRect(highlightIndex()), ModePickerGeometry::highlightRadius),
               theme_.accentSoft);
}

} // namespace norlo
