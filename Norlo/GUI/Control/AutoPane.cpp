/*
 * Builds the pane shown while the system runs the fan, and a small note about the release band
 * under a curve. The pane stacks sentences, a painted read-out and a button. The read-out asks the
 * model for the automatic speed at each paint, so displayChanged only has to trigger a repaint.
 * The button writes nothing but a mode to the model. The note keeps no number of its own: setRpm
 * turns the speed into a sentence, and the label holds that.
 */
#include "Norlo/GUI/Control/AutoPane.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

namespace {

// The live automatic speed and "RPM now", on one baseline.
class AutoSpeed : public QWidget {
public:
    AutoSpeed(SheetModel& model, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(model), theme_(theme) {
        // Comes to 38. paintEvent starts its text from the same 4, so change the two together.
        setFixedHeight(22 + 2 * 4 + 8);
        connect(&model_, &SheetModel::displayChanged, this, qOverload<>(&QWidget::update));
    }
    QString speed() const { return QString::fromStdString(formatRPM(model_.autoRpm())); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const QFont big = Fonts::number(22, QFont::Medium);
        const QFontMetricsF bm(big);
        // drawText at a point takes the baseline, not the top, so the ascent is added to the 4 of
        // room above.
        const double baseline = 4 + bm.ascent();
        p.setFont(big);
        p.setPen(theme_.textPrimary);
        p.drawText(QPointF(0, baseline), speed());
        p.setFont(Fonts::system(11));
        p.setPen(theme_.textSecondary);
        // Starts 8 past the measured figure, so the caption shifts as the number gets wider or
        // narrower.
        p.drawText(QPointF(bm.horizontalAdvance(speed()) + 8, baseline),
                   QString::fromStdString(L("RPM now")));
    }

private:
    // Kept for later paints, so the model and the theme must outlive the widget.
    SheetModel& model_;
    const Theme& theme_;
};

} // namespace

AutoPane::AutoPane(SheetModel& model, const Theme& theme, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 24);
    layout->setSpacing(14);
    auto* title = wrappedLabel(L("The system is controlling this fan"), Fonts::system(17, QFont::DemiBold),
                               theme.textPrimary, this);
    auto* explanation = wrappedLabel(L("Speed follows Apple\u2019s built-in thermal management. Norlo reads "
                                       "the sensors and changes nothing."),
                                     Fonts::system(13), theme.textSecondary, this, sentenceLineSpacing);
    explanation->setMaximumWidth(430);
    auto* warning =
        wrappedLabel(L("Taking control lets you set the speed yourself. This can make your Mac run "
                       "hotter than Apple intends."),
                     Fonts::system(13), theme.textSecondary, this, sentenceLineSpacing);
    warning->setMaximumWidth(430);
    takeControl_ =
        new AccentButton(QString::fromStdString(L("Take control")), theme, 16, 9 * 2 + 16, 8, this);
    // Take control only chooses the mode: the host applies it as it does any mode change.
    connect(takeControl_, &QAbstractButton::clicked, this,
            [this] { model_.setMode(SheetModel::Mode::sensor); });
    layout->addWidget(title);
    layout->addWidget(explanation);
    layout->addWidget(new AutoSpeed(model, theme, this));
    layout->addWidget(warning);
    layout->addSpacing(6);
    // Without the alignment the layout could stretch the button across the whole column.
    layout->addWidget(takeControl_, 0, Qt::AlignLeft);
}

QString AutoPane::speedText() const {
    return QString::fromStdString(formatRPM(model_.autoRpm()));
}

ReleaseBandNote::ReleaseBandNote(double rpm, const Theme& theme, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Fonts::system(11));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A fresh policy has height-for-width off; the layout needs it on to give wrapped lines their
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setLabelColour(this, theme.textSecondary);
    setRpm(rpm);
}

void ReleaseBandNote::setRpm(double rpm) {
    setText(QString::fromStdString(text(rpm)));
}

std::string ReleaseBandNote::text(double rpm) {
    return L("In the grey band under %@ RPM Norlo lets the system decide \u2014 the Mac may stop the fan "
             "until the "
             "curve rises.",
             {formatRPM(rpm)});
}

} // namespace norlo
