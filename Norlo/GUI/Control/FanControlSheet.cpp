/*
 * Builds and paints a fan-control card around a SheetModel: a header, a mode picker, one pane for
 * the current mode and a footer with summary and buttons. The constructor lays out the parts that
 * stay and ends in refresh(), which runs again on both model signals. refresh() first lets
 * rebuildPane() replace the pane if the mode has changed, then writes the header, summary and
 * readout from the model. The buttons only call the model, so whatever they change comes back
 * through those signals. Model, settings and theme are held by reference and must outlive the
 * sheet.
 */
#include "Norlo/GUI/Control/FanControlSheet.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/AutoPane.h"
#include "Norlo/GUI/Control/ConstantPane.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/CurveEditor.h"
#include "Norlo/GUI/Control/ModePicker.h"
#include "Norlo/GUI/Control/PresetChips.h"
#include "Norlo/GUI/Kit/CardShadow.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

// The text is escaped so that a "<" or "&" in it is shown instead of being read as markup. Both
// values go into one arg() call, which fills them in a single pass, so a "%1" inside the text is
// left alone. HexRgb writes #rrggbb and drops the colour's alpha.
QString html(const QString& text, const QColor& color) {
    return QString("<span style=\"color:%1\">%2</span>")
        .arg(color.name(QColor::HexRgb), text.toHtmlEscaped());
}

// QLabel draws plain text in the palette's WindowText colour, so that role is the one replaced.
// The parent owns the label.
QLabel* label(QWidget* parent, const QFont& font, const QColor& color) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// The steering sensor's chip, shaped like a pop-up button without an action.
class SensorChip : public QWidget {
public:
    SensorChip(QString name, const Theme& theme, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), theme_(theme) {
        QFontMetricsF m(Fonts::system(13));
        QFontMetricsF a(Fonts::system(9));
        // Width is padding 12, name, gap 8, arrow, padding 12; paintEvent() places the text with
        // the same 12 and 8, so change them together. Rounding up keeps a fractional advance from
        // being cut off. The size is fixed here once, which works because the name never changes
        // afterwards.
        setFixedSize(int(std::ceil(12 + m.horizontalAdvance(name_) + 8 + a.horizontalAdvance("▾") + 12)),
                     int(std::ceil(m.height() + 14)));
        setAccessibleName(name_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(rect(), 8), theme_.chipBg);
        QFont f = Fonts::system(13);
        p.setFont(f);
        p.setPen(theme_.textPrimary);
        QFontMetricsF m(f);
        // One extra unit of width keeps rounding of the measured advance from clipping the last
        // letter.
        p.drawText(QRectF(12, 0, m.horizontalAdvance(name_) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   name_);
        p.setFont(Fonts::system(9));
        p.setPen(theme_.textSecondary);
        p.drawText(QRectF(12 + m.horizontalAdvance(name_) + 8, 0, 20, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, toQString(L("\xE2\x96\xBE")));
    }

private:
    QString name_;
    const Theme& theme_;
};

} // namespace

// The fan's name and key, then its speed range at the far end, all on the name's baseline.
class FanControlSheet::Header : public QWidget {
public:
    // The fonts are set by their member initialisers before this body runs, so the letter spacing
    // is in place before anything is measured. The height comes from the name's font alone, the
    // largest of the three; the smaller texts fit because they share its baseline.
    explicit Header(QWidget* parent) : QWidget(parent) {
        nameFont_.setLetterSpacing(QFont::AbsoluteSpacing, -0.17);
        keyFont_.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        const QFontMetricsF name(nameFont_);
        setFixedHeight(int(std::ceil(name.ascent() + name.descent())));
    }
    // Only a repaint is needed: the height is fixed and the positions are worked out from the
    // texts on each paint.
    void setTexts(QString name, QString key, QString range, QColor primary, QColor secondary) {
        name_ = std::move(name);
        key_ = std::move(key);
        range_ = std::move(range);
        primary_ = primary;
        secondary_ = secondary;
        setAccessibleName(name_ + " " + key_ + ", " + range_);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        static constexpr double spacing = 10;
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double baseline = QFontMetricsF(nameFont_).ascent();
        p.setFont(nameFont_);
        p.setPen(primary_);
        p.drawText(QPointF(0, baseline), name_);
        p.setFont(keyFont_);
        p.setPen(secondary_);
        p.drawText(QPointF(QFontMetricsF(nameFont_).horizontalAdvance(name_) + spacing, baseline), key_);
        p.setFont(rangeFont_);
        // Right-aligned by subtracting the text's own width from the widget's. It keeps the
        // secondary pen set for the key.
        p.drawText(QPointF(width() - QFontMetricsF(rangeFont_).horizontalAdvance(range_), baseline), range_);
    }

private:
    QFont nameFont_ = Fonts::system(17, QFont::DemiBold);
    QFont keyFont_ = Fonts::number(10);
    QFont rangeFont_ = Fonts::system(11);
    QString name_, key_, range_;
    QColor primary_, secondary_;
};

FanControlSheet::FanControlSheet(SheetModel& model, AppSettings& settings, const Theme& theme, bool bare,
                                 QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(theme), bare_(bare) {
    // Room for the shadow is added to both the width and the margins, so the content is 584 wide
    // either way: bare, 640 - 2 * 28; otherwise the widget is 688 wide with side margins of 52.
    const int room = bare_ ? 0 : int(shadowRoom);
    if (!bare_) {
        shadow_ = std::make_unique<CardShadow>(theme_.cardShadow, shadowBlur, QPointF(0, shadowDrop), radius);
    }
    setFixedWidth(sheetWidth + 2 * room);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28 + room, 24 + room, 28 + room, 20 + room);
    column->setSpacing(16);

    header_ = new Header(this);
    column->addWidget(header_);
    column->addWidget(new ModePicker(model_, theme_, this));

    paneHost_ = new QWidget(this);
    paneHost_->setMinimumHeight(paneMinHeight);
    paneLayout_ = new QVBoxLayout(paneHost_);
    paneLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(paneHost_);

    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 14, 0, 0);
    row->setSpacing(12);
    summary_ = wrappedLabel({}, Fonts::system(13), theme_.textSecondary, footer, sentenceLineSpacing);
    // Centred on the buttons while it is shorter than they are.
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch of 1 gives the summary all the width the two buttons leave over, which keeps
    // them at the right end.
    row->addWidget(summary_, 1);
    returnToAuto_ = new SheetButton(SheetButton::Look::plain, 32, 13, footer);
    returnToAuto_->setTextColor(&Theme::textSecondary);
    returnToAuto_->setWeight(QFont::Normal);
    returnToAuto_->setHorizontalPadding(10);
    returnToAuto_->setTheme(theme_);
    returnToAuto_->setText(toQString(L("Return to Auto")));
    apply_ = new SheetButton(SheetButton::Look::accent, 34, 13, footer);
    apply_->setTheme(theme_);
    apply_->setHorizontalPadding(18);
    apply_->setText(toQString(L("Apply")));
    row->addWidget(returnToAuto_);
    row->addWidget(apply_);
    column->addWidget(footer);

    connect(returnToAuto_, &QAbstractButton::clicked, this, [this] { model_.returnToAuto(); });
    connect(apply_, &QAbstractButton::clicked, this, [this] { model_.apply(); });
    connect(&model_, &SheetModel::changed, this, &FanControlSheet::refresh);
    connect(&model_, &SheetModel::displayChanged, this, &FanControlSheet::refresh);
    // Has to come last: refresh() writes to the header and summary and adds the first pane to
    // paneLayout_.
    refresh();
}

// Defined here, where CardShadow is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
FanControlSheet::~FanControlSheet() = default;

QRectF FanControlSheet::cardRect() const {
    const double room = bare_ ? 0 : shadowRoom;
    return QRectF(rect()).adjusted(room, room, -room, -room);
}

QSize FanControlSheet::sizeHint() const {
    // The layout's own hint is its narrowest comfortable width, not the sheet's fixed one.
    const int w = minimumWidth();
    // setFixedWidth() made the minimum width the sheet's real one. The wrapped summary can take
    // more lines at a given width, so the height is asked for that width when the layout supports
    // it.
    return {w, hasHeightForWidth() ? heightForWidth(w) : QWidget::sizeHint().height()};
}

// The readout as plain text, taken straight from the model, so it works in modes that have no
// readout label. refresh() builds the coloured version from the same values; keep the two in step.
QString FanControlSheet::readoutText() const {
    TemperatureUnit unit = settings_.temperatureUnit();
    double t = model_.displayTemp();
    return toQString(formatTemperature(unit, t, 1)) + " " + toQString(L("\xE2\x86\x92")) + " " +
           toQString(L("%@ RPM", {formatRPM(model_.curve().rpm(t))}));
}

QString FanControlSheet::summaryText() const {
    return toQString(model_.summary());
}

void FanControlSheet::rebuildPane() {
    int mode = int(model_.mode());
    // paneMode_ starts at -1, which matches no mode, so the first call builds a pane. Later calls
    // in the same mode leave it alone, and a curve editor in use survives the frequent refreshes.
    if (mode == paneMode_) {
        return;
    }
    paneMode_ = mode;
    // Deleting the holder also deletes the widgets inside it and takes it out of paneLayout_. The
    // QPointers to the pane, editor and readout become null by themselves.
    delete pane_;
    // Compares addresses, not colours: a copy of the dark theme would count as light.
    bool dark = &theme_ == &Theme::dark();
    switch (model_.mode()) {
    case SheetModel::Mode::automatic:
    case SheetModel::Mode::constant: {
        // Left-aligned and centred vertically in the pane's height.
        auto* holder = new QWidget(paneHost_);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // Equal stretches above and below centre the pane within the holder's minimum height of
        // 396.
        layout->addStretch(1);
        if (model_.mode() == SheetModel::Mode::automatic) {
            layout->addWidget(new AutoPane(model_, theme_, holder));
        } else {
            layout->addWidget(new ConstantPane(model_, theme_, dark, holder));
        }
        layout->addStretch(1);
        holder->setMinimumHeight(paneMinHeight);
        pane_ = holder;
        editor_ = nullptr;
        readout_ = nullptr;
        break;
    }
    case SheetModel::Mode::sensor: {
        auto* holder = new QWidget(paneHost_);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* top = new QHBoxLayout();
        top->setSpacing(12);
        top->addWidget(
            new SensorChip(toQString(SensorNaming::display(model_.service().sensorName())), theme_, holder));
        top->addStretch(1);
        // Left empty here; refresh() fills it right after rebuildPane() returns. Rich text is
        // needed because the arrow has a different colour from the values.
        readout_ = label(holder, Fonts::number(13, QFont::Medium), theme_.textPrimary);
        readout_->setTextFormat(Qt::RichText);
        top->addWidget(readout_);
        layout->addLayout(top);
        editor_ = new CurveEditor(model_, theme_, holder);
        layout->addWidget(editor_);
        layout->addWidget(new PresetChips(model_, settings_, theme_, dark, false, holder));
        layout->addStretch(1);
        pane_ = holder;
        break;
    }
    }
    paneLayout_->addWidget(pane_);
}

void FanControlSheet::refresh() {
    // Must run first, since it decides whether there is a readout label to fill below.
    rebuildPane();
    const FanInfo& fan = model_.fan();
    header_->setTexts(toQString(SensorNaming::display(fan.name)), toQString(fan.smcKey).toUpper(),
                      toQString(L("%@ \xE2\x80\x93 %@ RPM",
                                  {formatRPM(model_.grid().hardwareMin), formatRPM(model_.grid().rpmMax)})),
                      theme_.textPrimary, theme_.textSecondary);
    summary_->setText(summaryText());
    // Null except in sensor mode. The RPM shown is the curve's value at the displayed temperature,
    // not a measured fan speed.
    if (readout_) {
        double t = model_.displayTemp();
        readout_->setText(
            html(toQString(formatTemperature(settings_.temperatureUnit(), t, 1)), theme_.textPrimary) +
            "&nbsp;&nbsp;" + html(toQString(L("\xE2\x86\x92")), theme_.textSecondary) + "&nbsp;&nbsp;" +
            html(toQString(L("%@ RPM", {formatRPM(model_.curve().rpm(t))})), theme_.textPrimary));
    }
}

void FanControlSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A bare sheet paints no shadow or face of its own and has no shadow_ to use, so its parent
    // shows through behind the controls.
    if (!bare_) {
        shadow_->paint(p, card, devicePixelRatioF());
        p.fillPath(continuousRoundedRect(card, radius), theme_.card);
    }
    // The rule over the footer, at the top of its 14-point padding.
    QWidget* footer = summary_->parentWidget();
    // The footer is a direct child of the sheet, so its y() is already in the sheet's coordinates.
    // The inset of 28 on each side matches the content margins, giving a 584-wide line.
    p.fillRect(QRectF(card.left() + 28, footer->y(), card.width() - 56, 1), theme_.hairline);
}

} // namespace norlo
