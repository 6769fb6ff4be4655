/*
 * Paints the notice and its buttons, and slides it in and out over a host widget. The buttons
 * touch nothing but the model; what appears on screen follows from the model's visibility signal,
 * which makes the host object build the banner, run the animation and delete the banner once it
 * has faded out. One layout routine both measures and draws the sentence, so the height given to
 * the banner fits the lines painted in it. Each animation step, host resize and change in the
 * banner's height ends in place(), which sets position, height, opacity and mask together.
 */
#include "Norlo/GUI/Panel/RevertBanner.h"

#include <cmath>

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTextLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/Localization.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

// Measuring and painting both take this font, for the buttons and for the sentence; a different
// font in one of them would make text overflow its box. The size is in pixels, not points.
QFont textFont() {
    QFont f;
    f.setPixelSize(int(RevertBanner::textSize));
    return f;
}

// A banner button: its label with padding and, for the main action, a chip behind it.
class BannerButton : public QAbstractButton {
public:
    BannerButton(const QString& text, const QColor& ink, const std::optional<QColor>& chip,
                 const QColor& ring, int hPad, QWidget* parent)
        : QAbstractButton(parent), ink_(ink), chip_(chip), ring_(ring), hPad_(hPad) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a mouse click does not take the keyboard focus away from
        // where it was.
        setFocusPolicy(Qt::TabFocus);
        // The hint measures the label, so the text has to be set before this.
        resize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(textFont());
        // Fractional text sizes are rounded up so that the label is not cut: a label 40.3 wide
        // with a padding of 14 gives 41 + 28 = 69.
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 2 * hPad_,
                int(std::ceil(fm.height())) + 2 * vPad};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (chip_) {
            p.fillPath(continuousRoundedRect(QRectF(rect()), 8), *chip_);
        }
        QColor c = ink_;
        if (isDown()) {
            // Multiplying keeps an ink's own transparency: 0.5 becomes 0.3 while pressed. The chip
            // behind it does not change.
            c.setAlphaF(c.alphaF() * 0.6f);
        }
        p.setFont(textFont());
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasKeyboardFocus(this)) {
            drawFocusRing(p, QRectF(rect()), 8, ring_);
        }
    }

private:
    static constexpr int vPad = 8;
    QColor ink_;
    std::optional<QColor> chip_;
    QColor ring_;
    int hPad_;
};

} // namespace

RevertBanner::RevertBanner(SheetModel& model, bool opaque, double width, const Theme* theme,
                           AppSettings* settings, QWidget* parent)
    : QWidget(parent), model_(&model), opaque_(opaque), theme_(theme), settings_(settings) {
    setFixedWidth(int(width));
    setAccessibleName(sentence());
    // The parameter `theme` hides the method of that name, hence `this->`.
    const Theme& t = this->theme();
    reEnable_ =
        new BannerButton(QString::fromStdString(L("Re-enable")), t.textPrimary, t.chipBg, t.accent, 14, this);
    dismiss_ = new BannerButton(QString::fromStdString(L("Dismiss")), t.textSecondary, std::nullopt, t.accent,
                                6, this);
    connect(reEnable_, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            reEnable(*model_);
        }
    });
    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            dismiss(*model_);
        }
    });
    connect(&model, &SheetModel::changed, this, [this] {
        setAccessibleName(sentence());
        update();
        // The model rewrites its sentence as the revert ages ("now", then "7 seconds ago"): a longer one
        // may need another line, and the host places the banner again at its new height.
        if (heightForWidth(this->width()) != height()) {
            // The banner does not resize itself. This reaches the parent as a LayoutRequest, which
            // the host's event filter answers with place().
            updateGeometry();
        }
    });
    // The height is measured around both buttons, so they must exist by now. A hidden widget gets
    // its resize event when it is first shown, so the buttons are also placed directly here.
    resize(int(width), heightForWidth(int(width)));
    layoutButtons();
}

// A theme handed to the constructor wins; otherwise the current one is looked up at each call, so
// a repaint picks up a change.
const Theme& RevertBanner::theme() const {
    if (theme_) {
        return *theme_;
    }
    return Theme::current(settings_ ? *settings_ : AppSettings::shared());
}

std::optional<std::pair<int, int>> RevertBanner::temperatureRange(const QString& sentence,
                                                                  const QString& temperature) {
    // Searching for an empty string succeeds at position 0, which would pass for a match.
    if (temperature.isEmpty()) {
        return std::nullopt;
    }
    const int at = int(sentence.indexOf(temperature));
    if (at < 0) {
        return std::nullopt;
    }
    // Start and length, as the text layout's format ranges take them: "95 °C" in "Reverted at 95
    // °C" gives 12 and 5.
    return std::make_pair(at, int(temperature.size()));
}

void RevertBanner::reEnable(SheetModel& model) {
    // Held as a copy, so the calls below cannot change the mode under way. Without one the notice
    // also stays up.
    const auto mode = model.revertedMode();
    if (!mode) {
        return;
    }
    model.setMode(*mode);
    model.setRevertBannerVisible(false);
    model.apply();
}

void RevertBanner::dismiss(SheetModel& model) {
    model.setRevertBannerVisible(false);
}

QString RevertBanner::sentence() const {
    return model_ ? QString::fromStdString(model_->revertBannerText()) : QString();
}

// The temperature is formatted again here and searched for as text. It has to come out exactly as
// the model wrote it in the sentence; if it differs, no range is found and the whole sentence
// keeps the ordinary face.
std::optional<std::pair<int, int>> RevertBanner::monospacedRange() const {
    if (!model_) {
        return std::nullopt;
    }
    const TemperatureUnit unit = (settings_ ? *settings_ : AppSettings::shared()).temperatureUnit();
    return temperatureRange(sentence(),
                            QString::fromStdString(formatTemperature(unit, model_->revertTemp(), 0)));
}

double RevertBanner::layOutSentence(QTextLayout& layout, double width) const {
    layout.setText(sentence());
    layout.setFont(textFont());
    QList<QTextLayout::FormatRange> formats;
    if (auto r = monospacedRange()) {
        QTextLayout::FormatRange f;
        f.start = r->first;
        f.length = r->second;
        f.format.setFont(Fonts::mono(textSize));
        formats.append(f);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    double height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // A line needs a positive width, even when the banner is narrower than its buttons and
        // padding.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        // The height is taken before the gap is added, so no gap follows the last line: two lines
        // of 16 end at 16 and 36, and the result is 36, not 40.
        height = y + line.height();
        y = height + lineSpacing;
    }
    layout.endLayout();
    return std::ceil(height);
}

double RevertBanner::sentenceHeight(double width) const {
    QTextLayout layout;
    return layOutSentence(layout, width);
}

QRectF RevertBanner::sentenceRect(int width) const {
    // Two gaps: one between the sentence and the first button, one between the buttons. With
    // buttons of 90 and 60 in a width of 720, the sentence gets 720 - 28 - 178 = 514 and ends at
    // 528, one gap before the button at 542.
    const double buttons = reEnable_->sizeHint().width() + dismiss_->sizeHint().width() + 2.0 * spacing;
    const double w = std::max(1.0, width - 2.0 * padding - buttons);
    return {double(padding), double(padding), w, sentenceHeight(w)};
}

// The taller of sentence and button decides. Measuring one button is enough, since both have the
// same font and vertical padding. A sentence of 36 beside a button of 32 gives 36 + 28 = 64.
int RevertBanner::heightForWidth(int width) const {
    const double content = std::max(sentenceRect(width).height(), double(reEnable_->sizeHint().height()));
    return int(std::ceil(content)) + 2 * padding;
}

QSize RevertBanner::sizeHint() const {
    return {width(), heightForWidth(width())};
}

void RevertBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Works from the right edge inwards: the second button's place is computed from the first one's,
// so the order matters. Both stay at the top padding however many lines the sentence has.
void RevertBanner::layoutButtons() {
    const QSize d = dismiss_->sizeHint();
    const QSize r = reEnable_->sizeHint();
    dismiss_->setGeometry(width() - padding - d.width(), padding, d.width(), d.height());
    reEnable_->setGeometry(dismiss_->x() - spacing - r.width(), padding, r.width(), r.height());
}

void RevertBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& t = theme();
    // Half a pixel in, the one pixel edge line falls on whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, radius);
    // The tint below is nearly transparent; without this fill the host's content shows through the
    // banner.
    if (opaque_) {
        p.fillPath(shape, t.card);
    }
    QColor tint = t.wheat;
    tint.setAlphaF(0.08f);
    p.fillPath(shape, tint);
    QColor edge = t.wheat;
    edge.setAlphaF(0.55f);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // The same width as in heightForWidth(), so the lines break where they were measured.
    const QRectF area = sentenceRect(width());
    QTextLayout layout;
    layOutSentence(layout, area.width());
    // The sentence is drawn with the painter's pen, which still holds the edge colour at this
    // point.
    p.setPen(t.textPrimary);
    layout.draw(&p, area.topLeft());
}

// --- host ---

RevertBannerHost::RevertBannerHost(QWidget* host, SheetModel& model, bool opaque, double width, double top,
                                   const Theme* theme)
    : QObject(host), host_(host), model_(&model), opaque_(opaque), width_(width), top_(top), theme_(theme) {
    animation_ = new EasedAnimation(host, seconds, EasedAnimation::Curve::easeOut);
    connect(animation_, &EasedAnimation::valueChanged, this, [this] { place(); });
    connect(animation_, &EasedAnimation::finished, this, [this] {
        // The animation finishes in both directions; at 1 the banner stays. Clearing the pointer
        // at once, ahead of the delayed deletion, lets the next sync() build a new banner instead
        // of reusing the dying one.
        if (animation_->value() <= 0 && banner_) {
            banner_->deleteLater();
            banner_ = nullptr;
        }
    });
    connect(&model, &SheetModel::revertBannerVisibleChanged, this, [this] { sync(true); });
    host->installEventFilter(this);
    // A flag already up shows the banner in place, without the slide. No condition can be set yet,
    // so one given later counts from the next sync().
    sync(false);
}

// The animation's raw value between 0 and 1, from which place() derives both offset and opacity:
// at 0.5 the banner is 70 above its place and half opaque.
double RevertBannerHost::progress() const {
    return animation_->value();
}

void RevertBannerHost::sync(bool animated) {
    if (!model_ || !host_) {
        return;
    }
    const bool visible = model_->revertBannerVisible() && (!condition_ || condition_());
    // A banner still fading out is kept and sent back in, so a flag that drops and rises quickly
    // does not stack two of them.
    if (visible && !banner_) {
        banner_ = new RevertBanner(*model_, opaque_, width_, theme_, nullptr, host_);
        // The banner owns the effect, so this pointer is valid just as long as the banner is;
        // place() checks the banner before using it.
        opacity_ = new QGraphicsOpacityEffect(banner_);
        banner_->setGraphicsEffect(opacity_);
        banner_->show();
        banner_->raise();
    }
    if (!banner_) {
        return;
    }
    const double target = visible ? 1 : 0;
    if (animated) {
        animation_->animateTo(target);
    } else {
        animation_->jumpTo(target);
        // A jump to hidden deletes the banner here, without relying on the animation to report its
        // end.
        if (!visible) {
            banner_->deleteLater();
            banner_ = nullptr;
            return;
        }
    }
    // A new banner has no position of its own yet, so it is placed before the first animation
    // step.
    place();
}

void RevertBannerHost::place() {
    if (!banner_ || !host_) {
        return;
    }
    const double p = animation_->value();
    // Measured again each time, so a sentence that gained or lost a line gets its new height here.
    const int h = banner_->heightForWidth(int(width_));
    // In a host 800 wide, a banner of 720 starts at x = 40. With a top of 12 and the animation at
    // 0.5, y is 12 - 70 = -58.
    banner_->setGeometry(int(std::round((host_->width() - width_) / 2)),
                         int(std::round(top_ - (1 - p) * slideDistance)), int(width_), h);
    opacity_->setOpacity(p);
    // The effect costs a layer of its own; it is on only while the banner is partly faded.
    opacity_->setEnabled(p < 1);
    if (clipShape_) {
        // Only a banner on its way in or out reaches past the outline.
        if (p < 1) {
            // A mask is in the banner's own coordinates, so the outline is shifted by the banner's
            // position. That position must already be the new one, hence after setGeometry().
            const QPolygon outline =
                clipShape_().translated(-QPointF(banner_->pos())).toFillPolygon().toPolygon();
            banner_->setMask(QRegion(outline).intersected(banner_->rect()));
        } else {
            // The mask from the last step was cut for another position and would clip the resting
            // banner.
            banner_->clearMask();
        }
    }
    // Widgets added to the host since the last call would otherwise cover the banner.
    banner_->raise();
}

bool RevertBannerHost::eventFilter(QObject* watched, QEvent* event) {
    // A new size of the host, or a new height of the banner (its sentence gained or lost a line).
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    // The host still has to handle the event itself.
    return false;
}

RevertBannerHost* installRevertBanner(QWidget* host, SheetModel& model, double width, double top, bool opaque,
                                      const Theme* theme) {
    // The host widget owns the returned object, so a caller need not keep it. The constructor
    // takes `opaque` before the width, unlike this function.
    return new RevertBannerHost(host, model, opaque, width, top, theme);
}

} // namespace norlo
