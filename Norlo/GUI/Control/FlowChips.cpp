/*
 * Shows the chips of an ordered choice and replaces them whenever their computed states change.
 * setItems has flowChipStates work out the new states, compares them with the current ones and
 * calls rebuild, which makes new FlowChip widgets and carries keyboard focus and old positions
 * over to them. A click only runs the owner's callback with the item's id; the row changes once
 * the owner calls setItems again. Chips are found by object name, which rebuild sets to the item's
 * id.
 */
#include "Norlo/GUI/Control/FlowChips.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "Norlo/GUI/Control/FlowLayout.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

std::vector<FlowChipState> flowChipStates(const std::vector<FlowChipItem>& items,
                                          const std::vector<std::string>& chosen, bool full, bool canMove) {
    std::vector<FlowChipState> out;
    // A single chosen chip has nowhere to move, so it gets no steppers. The count includes chosen
    // ids that have no item.
    const bool steppers = canMove && chosen.size() >= 2;
    // Marks items by index, so an id that is listed twice in chosen gives one chip.
    std::vector<bool> shown(items.size(), false);
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.id == chosen[c]; });
        if (found == items.end()) {
            continue; // still counts for positions, shows no chip
        }
        const auto index = static_cast<std::size_t>(found - items.begin());
        if (shown[index]) {
            continue;
        }
        shown[index] = true;
        FlowChipState s;
        s.item = *found;
        s.chosen = true;
        // The place is counted in chosen itself, not among the visible chips. With chosen a, x, b
        // and no item for x, b has position 2: it can move left, but not right, since 2 + 1 < 3 is
        // false.
        s.position =
            static_cast<std::size_t>(std::find(chosen.begin(), chosen.end(), found->id) - chosen.begin());
        s.steppers = steppers;
        s.canMoveLeft = steppers && s.position > 0;
        s.canMoveRight = steppers && s.position + 1 < chosen.size();
        out.push_back(s);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The second test catches a further item with the same id as a chosen one. Only the first
        // such item is marked in shown, and the other would otherwise appear as an unchosen chip.
        if (shown[i] || std::find(chosen.begin(), chosen.end(), items[i].id) != chosen.end()) {
            continue;
        }
        FlowChipState s;
        s.item = items[i];
        // A full choice disables only the unchosen chips; chosen ones stay enabled so that they
        // can still be toggled off.
        s.enabled = !full;
        out.push_back(s);
    }
    return out;
}

QString chipLabelText(const QString& text, const QFont& font, std::optional<double> limit, double offered) {
    // Without a limit the offered width is ignored, and the text may be wider than it.
    if (!limit) {
        return text;
    }
    // A limit of 120 with 90 offered leaves 90, and a limit of 80 with 90 offered leaves 80.
    const double room = std::min(*limit, offered);
    if (QFontMetricsF(font).horizontalAdvance(text) <= room) {
        return text;
    }
    return elidedMiddle(text, font, room);
}

namespace {

constexpr double chipHeight = 32;
constexpr double spacing = 10;
constexpr double stepperRingRadius = 4;

// A chip: its capsule, the label button and the optional steppers.
class FlowChip : public QWidget {
public:
    FlowChip(const FlowChipState& s, const Theme& theme, const FlowChips::Toggle& toggle,
             const FlowChips::Move& move, QWidget* parent)
        : QWidget(parent), state_(s), theme_(theme) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(s.steppers ? 10 : 14, 0, s.steppers ? 10 : 14, 0);
        row->setSpacing(6);
        // A copy, because s refers to an element of states_, which setItems replaces, possibly
        // while a click on this very chip is still being handled. The lambdas hold their own
        // copies of the callbacks for the same reason.
        const auto id = s.item.id;
        if (s.steppers) {
            left_ = new SymbolButton("chevron.left", L("Move earlier"), theme, s.canMoveLeft, this);
            row->addWidget(left_);
            connect(left_, &QAbstractButton::clicked, this, [move, id] { move(id, -1); });
        }
        label_ = new ChipText(QString::fromStdString(s.item.label), s, theme, this);
        row->addWidget(label_);
        connect(label_, &QAbstractButton::clicked, this, [toggle, id] { toggle(id); });
        if (s.steppers) {
            right_ = new SymbolButton("chevron.right", L("Move later"), theme, s.canMoveRight, this);
            row->addWidget(right_);
            connect(right_, &QAbstractButton::clicked, this, [move, id] { move(id, +1); });
        }
        // Which chip a stepper moves: every chosen chip has a pair of the same name.
        for (QAbstractButton* stepper : {left_, right_}) {
            if (stepper != nullptr) {
                stepper->setAccessibleDescription(label_->text());
            }
        }
        setFixedHeight(saturatingInt(chipHeight));
    }
    QAbstractButton* label() const { return label_; }
    QAbstractButton* left() const { return left_; }
    QAbstractButton* right() const { return right_; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on pixel centres and keeps it from
        // being cut off at the widget's edge.
        const QPainterPath face = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (state_.chosen) {
            p.fillPath(face, theme_.accentSoft);
        }
        p.setPen(QPen(state_.chosen ? theme_.accent : theme_.hairline, 1));
        p.drawPath(face);
        // The label is the chip's Tab stop; its ring goes round the whole capsule.
        if (hasKeyboardFocus(label_)) {
            drawFocusRing(p, QRectF(rect()), chipHeight / 2, theme_.accent);
        }
    }

private:
    // The clickable text of a chip. It paints no background, because the capsule and the focus
    // ring belong to the FlowChip beneath it.
    class ChipText : public QAbstractButton {
    public:
        ChipText(const QString& text, const FlowChipState& s, const Theme& theme, QWidget* parent)
            : QAbstractButton(parent), state_(s), theme_(theme) {
            setText(text);
            setAccessibleName(text);
            // The chip's fill says it is chosen; a screen reader says so too, as for a chosen segment.
            setAccessibleDescription(s.chosen ? QString::fromStdString(L("selected")) : QString());
            setFont(Fonts::system(12, s.chosen ? QFont::DemiBold : QFont::Normal));
            setEnabled(s.enabled);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
        QSize sizeHint() const override {
            const QFontMetricsF fm(font());
            // The width is rounded up so that a fractional text width is not clipped: 40.2 becomes
            // 41. The height is that of the whole chip, so a click above or below the letters
            // counts too.
            return {saturatingInt(fm.horizontalAdvance(text()), Rounding::up), saturatingInt(chipHeight)};
        }

    protected:
        // The chip draws this label's ring: it has to hear of every change.
        void focusInEvent(QFocusEvent* event) override {
            QAbstractButton::focusInEvent(event);
            parentWidget()->update();
        }
        void focusOutEvent(QFocusEvent* event) override {
            QAbstractButton::focusOutEvent(event);
            parentWidget()->update();
        }
        void paintEvent(QPaintEvent* /*event*/) override {
            QPainter p(this);
            QColor ink = state_.chosen ? theme_.textPrimary : theme_.textSecondary;
            if (!state_.chosen && !state_.enabled) {
                ink = faded(ink, 0.5);
            }
            p.setFont(font());
            p.setPen(ink);
            p.drawText(rect(), Qt::AlignCenter, text());
        }

    private:
        FlowChipState state_;
        const Theme& theme_;
    };

    class SymbolButton : public QAbstractButton {
    public:
        // `name` is what a screen reader says: the symbol's own name means nothing to a listener.
        SymbolButton(const char* symbol, const std::string& name, const Theme& theme, bool enabled,
                     QWidget* parent)
            : QAbstractButton(parent), symbol_(symbol), theme_(theme) {
            // A stepper at the end of the order is disabled and drawn faint rather than left out,
            // so the chip keeps its width as it moves.
            setEnabled(enabled);
            setAccessibleName(QString::fromStdString(name));
            setFixedSize(12, 20);
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void paintEvent(QPaintEvent* /*event*/) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QColor ink = isEnabled() ? theme_.textSecondary : faded(theme_.textSecondary, 0.25);
            // The 8 by 8 symbol sits centred in the fixed 12 by 20 button, with 2 left at each
            // side and 6 above and below.
            Symbols::draw(p, symbol_, QRectF(2, 6, 8, 8), ink);
            if (hasKeyboardFocus(this)) {
                drawFocusRing(p, QRectF(rect()), stepperRingRadius, theme_.accent);
            }
        }

    private:
        // Only the pointer is kept, so the text must outlive the button; the callers here pass
        // string literals.
        const char* symbol_;
        const Theme& theme_;
    };

    FlowChipState state_;
    // Held by reference here and in the buttons, so the theme must outlive the whole row.
    const Theme& theme_;
    ChipText* label_ = nullptr;
    // Both steppers are null when the state asks for none; otherwise this widget owns them as
    // their parent.
    SymbolButton* left_ = nullptr;
    SymbolButton* right_ = nullptr;
};

} // namespace

FlowChips::FlowChips(const Theme& theme, Toggle toggle, Move move, QWidget* parent)
    : QWidget(parent), theme_(theme), toggle_(std::move(toggle)), move_(std::move(move)) {
    new FlowLayout(spacing, this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a surrounding layout ask how tall the wrapped rows are at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowChips::setItems(const std::vector<FlowChipItem>& items, const std::vector<std::string>& chosen,
                         bool full) {
    // Without a move callback no chip gets steppers, so the empty function is never called.
    auto next = flowChipStates(items, chosen, full, static_cast<bool>(move_));
    // Equal states keep the present widgets, along with their focus and any running glide.
    if (next == states_ && !chips_.empty()) {
        return;
    }
    states_ = std::move(next);
    rebuild();
}

// The order matters: old places and focus are read while the old chips are still in the layout,
// then the chips are swapped, then focus is restored, and the slide starts once the new chips can
// be matched with the old by name.
void FlowChips::rebuild() {
    // A chip that changes place glides there in the spring.
    const auto was = placesByName(layout());
    // The focus stays on the part that had it (a chip toggled or moved from the keyboard is rebuilt under
    // the key), or on its chip's label once that part is gone or disabled.
    std::optional<std::pair<std::string, int>> focused; // id, and −1, 0 or +1 for the part
    bool focusByKeys = false;
    for (QWidget* w : chips_) {
        // The cast holds because rebuild puts nothing but FlowChip widgets into chips_.
        auto* chip = static_cast<FlowChip*>(w);
        const std::pair<QAbstractButton*, int> parts[] = {
            {chip->label(), 0}, {chip->left(), -1}, {chip->right(), 1}};
        for (const auto& [part, step] : parts) {
            if (part != nullptr && part->hasFocus()) {
                // Kept as id and step rather than as a pointer, since the focused button is about
                // to be replaced.
                focused = std::pair{w->objectName().toStdString(), step};
                focusByKeys = hasKeyboardFocus(part);
            }
        }
    }
    for (QWidget* chip : chips_) {
        // Deletion waits for the event loop, so the old chip is hidden now; otherwise it would
        // show together with its replacement.
        chip->hide();
        layout()->removeWidget(chip);
        chip->deleteLater(); // the click that asked for the rebuild may still be running in it
    }
    chips_.clear();
    for (const auto& s : states_) {
        auto* chip = new FlowChip(s, theme_, toggle_, move_, this);
        // chip(), stepper() and the glide all find a chip by this name, so it must be exactly the
        // item's id.
        chip->setObjectName(QString::fromStdString(s.item.id));
        layout()->addWidget(chip);
        chips_.push_back(chip);
    }
    if (focused) {
        QAbstractButton* to = focused->second == 0 ? nullptr : stepper(focused->first, focused->second);
        // Moving the second chip to the front disables its left stepper, so focus goes to its
        // label instead of being lost.
        if (to == nullptr || !to->isEnabled()) {
            to = chip(focused->first);
        }
        // The label can be disabled as well, for an unchosen chip in a full row; focus is then not
        // restored.
        if (to != nullptr && to->isEnabled()) {
            // A hidden widget takes no focus: show its chip now rather than on the layout's next turn.
            if (isVisible()) {
                to->parentWidget()->show();
            }
            to->setFocus(focusByKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
    }
    // The new chips may wrap into a different number of rows, so the parent has to ask for the
    // height again.
    updateGeometry();
    slideFromPlaces(layout(), was, MotionTiming::standardSpring());
}

// Returns the label button inside the chip, not the capsule around it, and null for an id without
// a chip.
QAbstractButton* FlowChips::chip(const std::string& id) const {
    for (QWidget* w : chips_) {
        if (w->objectName() == QString::fromStdString(id)) {
            return static_cast<FlowChip*>(w)->label();
        }
    }
    return nullptr;
}

QAbstractButton* FlowChips::stepper(const std::string& id, int step) const {
    for (QWidget* w : chips_) {
        if (w->objectName() == QString::fromStdString(id)) {
            auto* chip = static_cast<FlowChip*>(w);
            // Only the sign of step counts, and 0 gives the right one. The result is null for a
            // chip drawn without steppers.
            return step < 0 ? chip->left() : chip->right();
        }
    }
    return nullptr;
}

} // namespace norlo
