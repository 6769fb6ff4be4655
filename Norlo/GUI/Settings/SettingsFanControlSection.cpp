// The FAN CONTROL section: the privileged helper's row with its actions, and the three preferences that
// shape fan control.
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsTexts.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "NorloCore/Localization.h"
#include "NorloCore/RampSmoothing.h"

namespace norlo {

namespace {

constexpr int buttonHeight = 26;
constexpr int buttonSpacing = 8;
constexpr double buttonFontSize = 12;
constexpr double sectionButtonRadius = 7;
constexpr double outlineOpacity = 0.6;
constexpr double disabledOpacity = 0.45;
// Used as the gap above the failure text only while there is one; otherwise the stack's spacing is
// 0.
constexpr int failureSpacing = 6;
constexpr double failureFontSize = 11;
constexpr int failurePadX = 20;
constexpr int failurePadBottom = 8;

// The helper row's text buttons: the action, framed in the well colour, and the plain "Remove…".
class HelperButton : public QAbstractButton {
public:
    HelperButton(bool framed, QWidget* parent) : QAbstractButton(parent), framed_(framed) {
        QFont font;
        font.setPixelSize(int(buttonFontSize));
        font.setWeight(QFont::Medium);
        setFont(font);
        // Focus comes by Tab and not by a click, so pressing the button with the pointer leaves
        // the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Colours are pushed in from outside because the button holds no theme. Until the first call
    // they are default-constructed, invalid QColors, so a refresher has to run before the button
    // is painted properly.
    void setLook(const QColor& ink, const QColor& fill, const QColor& outline, const QColor& ring) {
        ink_ = ink;
        fill_ = fill;
        outline_ = outline;
        ring_ = ring;
        update();
    }
    QSize sizeHint() const override {
        // The padding is per side: a label 50 wide gives 50 + 28 = 78 when framed and 50 + 24 = 74
        // when plain. The height is the same for both, which keeps the pair level in their row.
        const int pad = framed_ ? 14 : 12;
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * pad, buttonHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            // Set before anything is drawn, so the frame, outline and label all fade together.
            p.setOpacity(disabledOpacity);
        }
        if (framed_) {
            // A one-pixel pen straddles its path, half on each side. With the half-pixel inset, an
            // 80-wide button has its path from 0.5 to 79.5 and the outline fills the pixels 0 to 1
            // and 79 to 80, with nothing clipped at the edge.
            const QPainterPath shape =
                continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), sectionButtonRadius);
            p.fillPath(shape, fill_);
            p.setPen(QPen(outline_, 1));
            p.drawPath(shape);
        }
        p.setPen(ink_);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (showsFocusRing(this)) {
            drawFocusRing(p, QRectF(rect()), sectionButtonRadius, ring_);
        }
    }

private:
    bool framed_;
    QColor ink_, fill_, outline_, ring_;
};

} // namespace

// Builds both buttons once and leaves title, colours, visibility and enabled state to the
// refresher added at the end. That refresher holds plain pointers to the buttons, so it must not
// be run after they are deleted.
QWidget* SettingsView::helperButtons() {
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(buttonSpacing);
    auto* action = new HelperButton(true, control);
    action->setObjectName("helperAction");
    auto* remove = new HelperButton(false, control);
    remove->setObjectName("helperRemove");
    remove->setText(toQString(L("Remove\u2026")));
    line->addWidget(action);
    line->addWidget(remove);
    // window() is looked up at the click, when the control already sits in its final window; the
    // password prompt, if one is needed, is opened over that window.
    connect(action, &QAbstractButton::clicked, this, [this] { helper_->install(window()); });
    connect(remove, &QAbstractButton::clicked, this, [this] { helper_->remove(window()); });
    refreshers_.push_back([this, action, remove](const Theme& t) {
        const HelperStatus status = helper_->status();
        const bool current = status == HelperStatus::current;
        QColor outline = t.accent;
        outline.setAlphaF(float(outlineOpacity));
        action->setText(toQString(SettingsTexts::helperActionTitle(status)));
        // With a current helper the action steps back to ordinary text and a hairline; in every
        // other status it takes the accent colour, to stand out as the thing to do.
        action->setLook(current ? t.textPrimary : t.accent, t.well, current ? t.hairline : outline, t.accent);
        // The fill and outline are never read here, since the unframed button skips that part of
        // its painting.
        remove->setLook(t.textSecondary, Qt::transparent, Qt::transparent, t.accent);
        remove->setVisible(SettingsTexts::offersRemove(status));
        // One privileged action at a time.
        action->setEnabled(!helper_->busy());
        remove->setEnabled(!helper_->busy());
        // The size policy is Fixed, so the width comes from sizeHint, which depends on the title
        // just set; this asks the layout to measure it again.
        action->updateGeometry();
    });
    return control;
}

void SettingsView::buildFanControl() {
    // The lambdas below capture the settings object that s refers to, not a copy, so it has to
    // outlive the rows and refreshers built here.
    AppSettings& s = *settings_;
    auto* section = group(toQString(L("FAN CONTROL")));

    // The helper row and its failure text share one widget, so the section receives them as a
    // single row.
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* helperRow = rowShell(toQString(L("Privileged helper")), QString(), true, helperButtons());
    stack->addWidget(helperRow);
    auto* failure = new QLabel(block);
    failure->setObjectName("helperFailure");
    // Failure texts can carry messages from exceptions, so they are shown literally; a "<" in one
    // is not taken for markup.
    failure->setTextFormat(Qt::PlainText);
    failure->setWordWrap(true);
    failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont failureFont;
    failureFont.setPixelSize(int(failureFontSize));
    failure->setFont(failureFont);
    failure->setContentsMargins(failurePadX, 0, failurePadX, failurePadBottom);
    stack->addWidget(failure);
    section->addRow(block);
    refreshers_.push_back([this, helperRow, failure, stack](const Theme& t) {
        const HelperStatus status = helper_->status();
        const bool simulated = environment_.simulatedFans;
        helperRow->setNote(toQString(SettingsTexts::helperNote(status, simulated)));
        auto badge = SettingsTexts::helperBadge(status, simulated);
        helperRow->setBadge(badge ? std::optional<QString>(toQString(*badge)) : std::nullopt);
        helperRow->setAttention(SettingsTexts::helperNeedsAttention(status, simulated));
        // A failure given in initialFailure_ wins over the one helper_ reports, and keeps winning
        // for as long as it is set.
        std::optional<QString> text = initialFailure_;
        if (!text && helper_->failure()) {
            text = toQString(*helper_->failure());
        }
        failure->setText(text.value_or(QString()));
        failure->setVisible(text.has_value());
        // A hidden label takes no space in the layout, and the spacing is dropped along with it,
        // so the row looks the same as if the label did not exist.
        stack->setSpacing(text ? failureSpacing : 0);
        setLabelColor(failure, t.hot);
    });

    section->addRow(toggleRow(
        toQString(L("Restore my speeds at login")), toQString(L("Otherwise every session starts on Auto.")),
        [&s] { return s.restoreAtLogin(); }, [&s](bool on) { s.setRestoreAtLogin(on); }, true));
    auto* safety = toggleRow(
        toQString(L("Safety cutoff")), QString(), [&s] { return s.safetyCutoff(); },
        [&s](bool on) { s.setSafetyCutoff(on); }, true);
    // The note depends on the temperature unit, so the row is made with an empty one and the text
    // is worked out again at each refresh.
    refreshers_.push_back([&s, safety](const Theme&) {
        safety->setNote(toQString(SettingsTexts::safetyNote(s.temperatureUnit())));
    });
    section->addRow(safety);

    section->addRow(segRow(
        toQString(L("Ramp smoothing")),
        toQString(
            L("How hard Norlo resists chasing the sensor: it steers on the controlling temperature averaged "
              "over 5, "
              "10 or 20 seconds, and never writes a speed that barely moved.")),
        {toQString(L("Off")), toQString(L("Gentle")), toQString(L("Heavy"))}, 62,
        [&s] {
            // The control works with positions and the setting with values. The position is an
            // index into allCases, so the labels above must stay in the same order as that list.
            const auto& smoothings = RampSmoothings::allCases;
            for (std::size_t i = 0; i < smoothings.size(); ++i) {
                if (smoothings[i] == s.rampSmoothing()) {
                    return int(i);
                }
            }
            // No case matches the stored value, so there is no position to report.
            return -1;
        },
        false,
        [&s](int i) {
            const auto& smoothings = RampSmoothings::allCases;
            // The position is clamped before indexing: with three cases, 5 becomes 2 and -1
            // becomes 0.
            s.setRampSmoothing(smoothings[std::size_t(std::clamp(i, 0, int(smoothings.size()) - 1))]);
        }));
}

} // namespace norlo
