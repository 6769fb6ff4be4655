/*
 * A strip with one sentence and a button, shown while the tray is known to be missing and the user
 * has not dismissed it. Changes to the tray or the settings arrive as signals and end in
 * refresh(), which alone decides visibility, or in retranslate(), which renews the texts. The
 * button and the sentence share one row, so the button's width determines where the sentence wraps
 * and how tall the strip must be.
 */
#include "Norlo/GUI/Panel/TrayNotice.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimer>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/TrayHost.h"
#include "NorloCore/Localization.h"

namespace norlo {

TrayNotice::TrayNotice(const TrayHost& tray, AppSettings& settings, QWidget* parent)
    : QWidget(parent), tray_(tray), settings_(settings),
      dismiss_(new SheetButton(SheetButton::Look::plain, 24, fontSize, this)) {
    dismiss_->setTextColor(&Theme::accent);
    dismiss_->setWeight(QFont::DemiBold);
    // The click just stores the choice; the setting's own signal then hides the notice through
    // refresh().
    connect(dismiss_, &QAbstractButton::clicked, this, [this] { settings_.setTrayNoticeDismissed(true); });
    connect(&tray_, &TrayHost::changed, this, &TrayNotice::refresh);
    connect(&settings_, &AppSettings::trayNoticeDismissedChanged, this, &TrayNotice::refresh);
    connect(&settings_, &AppSettings::languageGenerationChanged, this, &TrayNotice::retranslate);
    connect(&settings_, &AppSettings::appearanceChanged, this, [this] {
        // The platform applies the new palette after the setting is stored.
        QTimer::singleShot(0, this, [this] {
            dismiss_->setTheme(theme());
            update();
        });
    });
    dismiss_->setTheme(theme());
    retranslate();
    refresh();
}

bool TrayNotice::shows(bool trayKnown, bool trayAvailable, bool dismissed) {
    // Waiting for the first answer keeps the notice from flashing up at start on a desktop that
    // does have a tray.
    return trayKnown && !trayAvailable && !dismissed;
}

QString TrayNotice::sentence() {
    return toQString(L("This desktop has no tray for Norlo's icon, so closing this window quits Norlo. On "
                       "GNOME, the AppIndicator extension adds one."));
}

const Theme& TrayNotice::theme() const {
    return Theme::current(settings_);
}

void TrayNotice::refresh() {
    const bool now = shows(tray_.known(), tray_.available(), settings_.trayNoticeDismissed());
    // Shown before it has its place in a window, it would be a window of its own: until then a notice with
    // something to say is left to show with the window.
    if (parentWidget() != nullptr || !now) {
        setVisible(now);
    }
}

void TrayNotice::retranslate() {
    dismiss_->setText(toQString(L("OK")));
    dismiss_->setAccessibleName(dismiss_->text());
    setAccessibleName(sentence());
    updateGeometry();
    // A new label changes the button's width while the strip may keep its size, in which case no
    // resize event comes. The null event marks this direct call and skips the base class.
    resizeEvent(nullptr);
    update();
}

// The height of a single row, the taller of text and button plus padding. heightForWidth() adds to
// it when the sentence wraps.
QSize TrayNotice::sizeHint() const {
    const QFontMetricsF m(Fonts::system(fontSize));
    const double h = std::max(m.height(), double(dismiss_->sizeHint().height())) + 2 * verticalPadding;
    return {600, int(std::ceil(h))};
}

QSize TrayNotice::minimumSizeHint() const {
    // No minimum width, so the notice does not keep its window from being narrowed.
    return {0, sizeHint().height()};
}

QRectF TrayNotice::sentenceRect(int width, int height) const {
    const double right = width - sidePadding - dismiss_->sizeHint().width() - spacing;
    // Clamped at zero, since a strip narrower than its button and paddings would give negative
    // sizes.
    return {sidePadding, verticalPadding, std::max(0.0, right - sidePadding),
            std::max(0.0, height - 2 * verticalPadding)};
}

int TrayNotice::heightForWidth(int width) const {
    const QFontMetricsF m(Fonts::system(fontSize));
    // Just the width of this box is used, so the height passed in does not matter.
    const QRectF box = sentenceRect(width, 0);
    // The box is far taller than any wrapped text, so the result is the full height of the lines.
    // Its width is at least 1 to leave something to wrap in.
    const QRectF lines = m.boundingRect(QRectF(0, 0, std::max(1.0, box.width()), 1e6),
                                        Qt::TextWordWrap | Qt::AlignLeft, sentence());
    return std::max(sizeHint().height(), int(std::ceil(lines.height() + 2 * verticalPadding)));
}

void TrayNotice::resizeEvent(QResizeEvent* event) {
    if (event) {
        QWidget::resizeEvent(event);
    }
    const QSize b = dismiss_->sizeHint();
    dismiss_->setGeometry(int(width() - sidePadding - b.width()), (height() - b.height()) / 2, b.width(),
                          b.height());
}

void TrayNotice::paintEvent(QPaintEvent*) {
    const Theme& t = theme();
    QPainter p(this);
    p.fillRect(rect(), t.card);
    // A line one pixel high along the bottom edge, over the card colour.
    p.fillRect(QRectF(0, height() - 1, width(), 1), t.hairline);
    const QFont f = Fonts::system(fontSize);
    p.setFont(f);
    p.setPen(t.textPrimary);
    const QRectF r = sentenceRect(width(), height());
    const QString text = sentence();
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               heightForWidth(width()) <= height() ? text : elidedRight(text, f, r.width()));
}

} // namespace norlo
