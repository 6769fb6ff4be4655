/*
 * Shows a sentence about fan control beside one button, and opens the helper sheet from it. The
 * model's signal leads to refresh, which updates the button and the accessible name, lays the
 * button out and asks for a repaint. Painting and measuring call text() afresh and share
 * sentenceRect, so both wrap the same words at the same width. At most one sheet is held at a
 * time, and closeSheet is where it is let go.
 */
#include "Norlo/GUI/Kit/ControlStatusBand.h"

#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"

namespace norlo {

ControlStatusBand::ControlStatusBand(SheetModel& model, const Theme& theme, bool inPanel, QWidget* parent,
                                     EnableControlSheet::Services services)
    : QWidget(parent), model_(model), theme_(&theme), inPanel_(inPanel), services_(std::move(services)),
      action_(new SheetButton(SheetButton::Look::plain, 24, 13, this)) {
    action_->setTextColor(&Theme::accent);
    action_->setWeight(QFont::DemiBold);
    action_->setTheme(theme);
    connect(action_, &QAbstractButton::clicked, this, &ControlStatusBand::press);
    connect(&model_, &SheetModel::controlAvailabilityChanged, this, &ControlStatusBand::refresh);
    refresh();
}

// Starts from the availability's sentence and action, then lets the model override. A problem wins
// over a note and leaves the action alone; a note can also remove the action.
ControlBandText ControlStatusBand::text() const {
    ControlBandText t = ControlStatusRules::band(availability());
    if (auto problem = model_.controlProblem()) {
        t.sentence = *problem;
    } else if (auto note = model_.controlNote()) {
        t.sentence = *note;
        if (availability() == ControlAvailability::available) {
            t.action.clear(); // fans can be commanded: there is nothing to set up
        }
    }
    return t;
}

ControlAvailability ControlStatusBand::availability() const {
    return model_.controlAvailability();
}

void ControlStatusBand::setTheme(const Theme& theme) {
    // Only the address is kept, so the theme must outlive the band or be replaced through here
    // first.
    theme_ = &theme;
    action_->setTheme(theme);
    update();
}

void ControlStatusBand::setInPanel(bool inPanel) {
    if (inPanel == inPanel_) {
        return;
    }
    inPanel_ = inPanel;
    closeSheet();
}

void ControlStatusBand::closeSheet() {
    if (sheet_) {
        sheet_->hide();
        // The sheet is given this method as its callback and may still be running when it gets
        // here, so deletion waits for the event loop. Clearing the pointer at once makes
        // isExplaining() false without that wait.
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
}

void ControlStatusBand::press() {
    if (inPanel_) {
        AppEvents::shared().post(AppEvents::showSettingsName);
        return;
    }
    if (sheet_) {
        sheet_->raise();
        return;
    }
    // The helper's status is read off the main thread when the sheet appears; until then the band's own
    // state stands in for it.
    sheet_ = new EnableControlSheet(
        model_, *theme_, EnableControlSheet::statusFor(availability()), [this] { closeSheet(); }, window(),
        services_);
    // closeSheet deletes the sheet, so Qt must not also do so when it closes.
    sheet_->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet_->open();
}

void ControlStatusBand::refresh() {
    ControlBandText t = text();
    action_->setText(QString::fromStdString(t.action));
    action_->setAccessibleName(action_->text());
    // An empty action hides the button, and sentenceRect then gives its space to the sentence.
    action_->setVisible(!t.action.empty());
    setAccessibleName(QString::fromStdString(t.sentence));
    action_->updateGeometry();
    // A new title can change the button's width while the band keeps its size, so Qt may send no
    // resize; the null event asks for the layout alone.
    resizeEvent(nullptr);
    update();
}

QSize ControlStatusBand::sizeHint() const {
    QFontMetricsF m(Fonts::system(13));
    double h = std::max(m.height(), double(action_->sizeHint().height())) + 2 * verticalPadding;
    return {600, int(std::ceil(h))};
}

QSize ControlStatusBand::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

QRectF ControlStatusBand::sentenceRect(int width, int height) const {
    // isVisibleTo ignores whether the band itself is on screen yet, so measuring before the first
    // show still counts the button. At width 600 with a button 80 wide, the sentence gets 600 - 24
    // - 92 - 24 = 460.
    const double action = action_->isVisibleTo(this) ? action_->sizeHint().width() + spacing : 0;
    const double right = width - sidePadding - action;
    return {sidePadding, verticalPadding, std::max(0.0, right - sidePadding),
            std::max(0.0, height - 2 * verticalPadding)};
}

int ControlStatusBand::heightForWidth(int width) const {
    const QFontMetricsF m(Fonts::system(13));
    const QRectF box = sentenceRect(width, 0);
    // The box is far taller than any sentence needs, so only its width shapes the lines; a width
    // of at least 1 keeps it valid in a very narrow host.
    const QRectF lines =
        m.boundingRect(QRectF(0, 0, std::max(1.0, box.width()), 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                       QString::fromStdString(text().sentence));
    // A short sentence never makes the band lower than its button and padding need.
    return std::max(sizeHint().height(), int(std::ceil(lines.height() + 2 * verticalPadding)));
}

void ControlStatusBand::resizeEvent(QResizeEvent* event) {
    if (event) {
        QWidget::resizeEvent(event);
    }
    QSize b = action_->sizeHint();
    action_->setGeometry(int(width() - sidePadding - b.width()), (height() - b.height()) / 2, b.width(),
                         b.height());
}

void ControlStatusBand::paintEvent(QPaintEvent*) {
    const Theme& t = *theme_;
    QPainter p(this);
    p.fillRect(rect(), t.card);
    p.fillRect(QRectF(0, 0, width(), 1), t.hairline);
    QFont f = Fonts::system(13);
    p.setFont(f);
    p.setPen(t.textSecondary);
    const QRectF r = sentenceRect(width(), height());
    const QString sentence = QString::fromStdString(text().sentence);
    // One line where it fits; otherwise wrapped, and cut only if the host gives less height than asked.
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               heightForWidth(width()) <= height() ? sentence : elidedRight(sentence, f, r.width()));
}

} // namespace norlo
