/*
 * Draws the parts of the fan control card and wires them to one shared SheetModel. A click calls a
 * setter on the model, the model's signals then run a widget's follow(), and that brings the
 * widget into line with the model. Most text is painted by hand, so those widgets keep the last
 * printed text in shown_ and repaint only when a new one differs. The panes read the fan list
 * once, in their constructors, and a change in the number of fans shows only in a newly built
 * pane. The widgets hold the model, settings and theme by reference, so these must outlive them.
 */
#include "Norlo/GUI/Control/FansScreenParts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/AutoPane.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/CurvePlot.h"
#include "Norlo/GUI/Control/CurvePlotFrame.h"
#include "Norlo/GUI/Control/FanCard.h"
#include "Norlo/GUI/Control/FansScreenRules.h"
#include "Norlo/GUI/Control/PresetChips.h"
#include "Norlo/GUI/Identity/LiveImpeller.h"
#include "Norlo/GUI/Kit/ChoiceKeys.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

using Mode = SheetModel::Mode;

// The list of eased speeds can be shorter than the index asks for; such a fan reads as 0 instead
// of reaching past the end of the list.
double displayAt(const SheetModel& model, std::size_t index) {
    const auto& d = model.fanDisplayRpms();
    return index < d.size() ? d[index] : 0;
}

// drawText() with a point takes the text's baseline, not its top. With ascent 12, descent 4 and
// midY 9 the baseline is 13, so the text reaches from 1 to 17 and its middle is 9.
double baselineCentred(const QFontMetricsF& fm, double midY) {
    return midY + (fm.ascent() - fm.descent()) / 2;
}

} // namespace

// --- count line ---

FansCountLine::FansCountLine(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The line mixes two sources, the service's fan list and the model's eased speeds, so it
    // listens to both signals. follow() drops the calls that change nothing in print.
    connect(&model_, &SheetModel::changed, this, &FansCountLine::follow);
    connect(&model_, &SheetModel::displayChanged, this, &FansCountLine::follow);
}

// Makes the text that follow() compares; it is never painted as it stands. The "!" is there for
// the warning colour and uses the same test as paintEvent(): with 1 of 2 fans responding it is
// added, with no fans at all 0 < 0 fails and there is no warning.
QString FansCountLine::shownText() const {
    const auto fans = model_.service().fans();
    const std::size_t responding = respondingCount(model_);
    const double sum =
        FansScreenRules::summedSpeed(model_.fanDisplayRpms(), FansScreenRules::fanMeta(fans).size());
    return QString::fromStdString(respondingText(responding, fans.size()) +
                                  (responding < fans.size() ? "!" : "") + "\n" + formatRPM(sum));
}

void FansCountLine::follow() {
    // The model announces every small step of its eased speeds; the line is repainted when its text changes.
    QString text = shownText();
    // shown_ starts empty while the new text holds at least a line break, so the first signal
    // always gets through to update().
    if (text != shown_) {
        shown_ = std::move(text);
        update();
    }
}

// Reads the model afresh instead of using shown_. Whatever is printed or coloured here must
// therefore also be part of shownText(), or a change to it would bring no repaint.
void FansCountLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const auto fans = model_.service().fans();
    const std::size_t responding = respondingCount(model_);
    const QFont text = Fonts::system(13);
    const QFontMetricsF fm(text);
    const double baseline = baselineCentred(fm, height() / 2.0);
    p.setFont(text);
    p.setPen(responding < fans.size() ? theme_.hot : theme_.textSecondary);
    p.drawText(QPointF(2, baseline), QString::fromStdString(respondingText(responding, fans.size())));
    // "total " and the summed speed of the first two fans, run together at the right.
    const double sum =
        FansScreenRules::summedSpeed(model_.fanDisplayRpms(), FansScreenRules::fanMeta(fans).size());
    const QString label = QString::fromStdString(L("total ")); // Label before the summed RPM; keep the space
    const QString number = QString::fromStdString(formatRPM(sum));
    const QFont numberFont = Fonts::number(13, QFont::Medium);
    const double numberWidth = QFontMetricsF(numberFont).horizontalAdvance(number);
    // The total is laid out from the right edge inwards. At a width of 400, with a number 40 wide
    // and a label 30 wide, right is 398, the number starts at 358 and the label at 328. The space
    // at the end of the label is counted in its width and is the only gap between the two.
    const double right = width() - 2.0;
    // The total changes in place, without the digits' roll the fans' own speeds have.
    p.setFont(numberFont);
    p.setPen(theme_.textPrimary);
    p.drawText(QPointF(right - numberWidth, baseline), number);
    p.setFont(text);
    p.setPen(theme_.textSecondary);
    p.drawText(QPointF(right - numberWidth - fm.horizontalAdvance(label), baseline), label);
}

// --- fan tabs ---

FanTabs::FanTabs(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    SegmentButton::Look look;
    look.fontSize = 12;
    look.height = 26;
    look.horizontalPadding = 14;
    look.radius = 7;
    look.expands = false;
    // The order is fixed by the code below: index 0 links the fans, and index 1 and 2 stand for
    // fan 0 and fan 1.
    static constexpr std::array<const char*, 3> labels{Lkey("Both"), Lkey("Left"), Lkey("Right")};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        tabs_[i] = new SegmentButton(QString::fromStdString(L(labels[i])), theme, look, this);
        row->addWidget(tabs_[i]);
    }
    // Linking leaves the selected fan as it was, so the model still knows it when the fans are
    // unlinked elsewhere.
    connect(tabs_[0], &QAbstractButton::clicked, this, [this] { model_.setLinkedFans(true); });
    for (int fan : {0, 1}) {
        // Both setters are needed. After the first call the fans are unlinked but the model still
        // holds the earlier selection; going from "Both" to "Right" with fan 0 remembered, it is
        // the second call that moves it to fan 1.
        connect(tabs_[static_cast<std::size_t>(fan) + 1], &QAbstractButton::clicked, this, [this, fan] {
            model_.setLinkedFans(false);
            model_.setSelectedFan(fan);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(L("Fans")));
    connect(&model_, &SheetModel::linkedFansChanged, this, &FanTabs::follow);
    connect(&model_, &SheetModel::selectedFanChanged, this, &FanTabs::follow);
    // follow() runs here while keys_ is still null, which is why it tests for that. ChoiceKeys
    // comes last because it is given the finished buttons.
    follow();
    keys_ = new ChoiceKeys(this, std::vector<QAbstractButton*>(tabs_.begin(), tabs_.end()));
}

// Asks FansScreenRules::linked() with the number of fans instead of trusting the model's flag
// alone, as the header does, so the two agree. At most one tab is selected; with the fans unlinked
// and a selection other than 0 or 1, none is.
void FanTabs::follow() {
    const bool linked = FansScreenRules::linked(model_.service().fans().size(), model_.linkedFans());
    tabs_[0]->setSelected(linked);
    tabs_[1]->setSelected(!linked && model_.selectedFan() == 0);
    tabs_[2]->setSelected(!linked && model_.selectedFan() == 1);
    if (keys_ != nullptr) {
        keys_->follow();
    }
}

void FanTabs::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect(), 9), theme_.well);
}

// --- header ---

FansHeader::FansHeader(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    tabs_ = new FanTabs(model, theme, this);
    // The tabs sit in no layout, so nothing would make the header grow for them. Its height is
    // taken from their size hint here, with 32 as the least, and resizeEvent() places them by
    // hand.
    setFixedHeight(std::max(32, tabs_->sizeHint().height()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&model_, &SheetModel::changed, this, &FansHeader::follow);
    follow();
}

// Gives one name for linked fans, otherwise the active fan's display name. The result is empty
// when activeFan() finds none, and the test must come before *active is used as an index into
// meta.
QString FansHeader::fanLabel() const {
    const auto fans = model_.service().fans();
    const auto meta = FansScreenRules::fanMeta(fans);
    if (FansScreenRules::linked(fans.size(), model_.linkedFans())) {
        return QString::fromStdString(L("Both fans"));
    }
    const auto active = FansScreenRules::activeFan(meta.size(), model_.selectedFan());
    return active ? QString::fromStdString(SensorNaming::display(meta[*active].name)) : QString();
}

// Serves both the painting and the comparison in follow(). The active fan is looked up even when
// the fans are linked, because both label functions are given it in either case; without one the
// text is empty and takes no width in paintEvent().
QString FansHeader::keyAndRange() const {
    const auto fans = model_.service().fans();
    const auto meta = FansScreenRules::fanMeta(fans);
    const bool linked = FansScreenRules::linked(fans.size(), model_.linkedFans());
    const auto active = FansScreenRules::activeFan(meta.size(), model_.selectedFan());
    if (!active) {
        return {}; // no fan listed: nothing to describe
    }
    return QString::fromStdString(L("%@ \u00b7 %@", {FansScreenRules::keyLabel(meta, linked, active),
                                                     FansScreenRules::rangeLabel(meta, linked, active)}));
}

void FansHeader::follow() {
    // The tabs need two fans to choose between and the sensor mode, where one plot serves the
    // fans. The Constant pane has a card for each fan instead. Without the tabs, paintEvent()
    // writes the fan's name in their place.
    const bool tabs = model_.service().fans().size() >= 2 && model_.mode() == Mode::sensor;
    tabs_->setVisible(tabs);
    // The model announces every publication (ten a second while its figures move); the header is repainted
    // only when what it prints changes.
    QString shown = keyAndRange() + QLatin1Char('\n') + (tabs ? QString() : fanLabel());
    if (shown != shown_) {
        shown_ = std::move(shown);
        update();
    }
}

// Puts the tabs right after the word "Control". The font and the gap of 10 must match those in
// paintEvent(), which draws that word and starts the fan's name at the same x.
void FansHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QFontMetricsF fm(Fonts::system(16, QFont::DemiBold));
    const QSize hint = tabs_->sizeHint();
    const double x = fm.horizontalAdvance(QString::fromStdString(L("Control"))) + 10;
    // toAlignedRect() rounds outwards, so a fractional x never cuts into the tabs: from 70.4 with
    // a width of 150 they get 70 to 221.
    tabs_->setGeometry(
        QRectF(x, (height() - hint.height()) / 2.0, hint.width(), hint.height()).toAlignedRect());
}

void FansHeader::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const double mid = height() / 2.0;
    const QFont title = Fonts::system(16, QFont::DemiBold);
    const QFontMetricsF tm(title);
    p.setFont(title);
    p.setPen(theme_.textPrimary);
    const QString control = QString::fromStdString(L("Control"));
    p.drawText(QPointF(0, baselineCentred(tm, mid)), control);
    const QFont keyFont = Fonts::number(12);
    const QFontMetricsF km(keyFont);
    const QString key = keyAndRange();
    const double keyWidth = km.horizontalAdvance(key);
    p.setFont(keyFont);
    p.setPen(theme_.textSecondary);
    p.drawText(QPointF(width() - keyWidth, baselineCentred(km, mid)), key);
    // The name and the tabs start at the same x, so only one of them may show. follow() sets
    // which.
    if (!tabs_->isVisible()) {
        const QFont nameFont = Fonts::system(13);
        const QFontMetricsF nm(nameFont);
        const double x = tm.horizontalAdvance(control) + 10;
        // The name gets what is left between "Control" and the key, less a gap of 10. At a width
        // of 600, with a key 180 wide and x at 80, that is 330. In a very narrow header the sum
        // would fall below zero, so it is held at 0.
        const double room = std::max(0.0, width() - keyWidth - 10 - x);
        p.setFont(nameFont);
        p.drawText(QPointF(x, baselineCentred(nm, mid)), elidedRight(fanLabel(), nameFont, room));
    }
}

// --- mode segments ---

ModeSegments::ModeSegments(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    SegmentButton::Look look;
    const auto modes = allModes();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // The mode is copied into the click handler, which runs long after the loop has ended.
        const Mode mode = modes[i];
        segments_[i] = new SegmentButton(QString::fromStdString(label(mode)), theme, look, this);
        row->addWidget(segments_[i], 1);
        connect(segments_[i], &QAbstractButton::clicked, this, [this, mode] { model_.setGlobalMode(mode); });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(L("Fan mode")));
    connect(&model_, &SheetModel::modeChanged, this, &ModeSegments::follow);
    follow();
    keys_ = new ChoiceKeys(this, std::vector<QAbstractButton*>(segments_.begin(), segments_.end()));
}

void ModeSegments::follow() {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // Compares the position with the mode's enum value. The labels and clicks go by
        // allModes(), so that list must keep the enum's order, starting at 0, or the highlight
        // would land on a different segment from the one clicked.
        segments_[i]->setSelected(static_cast<int>(i) == static_cast<int>(model_.mode()));
    }
    if (keys_ != nullptr) {
        keys_->follow();
    }
}

void ModeSegments::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect(), 10), theme_.well);
}

// --- footer ---

FansFooter::FansFooter(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    // The top margin of 14 keeps the row clear of the hairline that paintEvent() draws along the
    // upper edge.
    row->setContentsMargins(0, 14, 0, 0);
    row->setSpacing(14);
    text_ = new SteadyLabelBox(wrappedLabel("", Fonts::system(13), theme.textSecondary, nullptr), this);
    returnToAuto_ = new QuietButton(QString::fromStdString(L("Return to Auto")), theme, 14, 34, this);
    apply_ = new AccentButton(QString::fromStdString(L("Apply")), theme, 20, 34, 9, this);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(returnToAuto_);
    row->addWidget(apply_);
    connect(returnToAuto_, &QAbstractButton::clicked, this, [this] { model_.returnToAuto(); });
    // Apply re-applies the chosen mode to the fans.
    connect(apply_, &QAbstractButton::clicked, this, [this] { model_.setGlobalMode(model_.mode()); });
    connect(&model_, &SheetModel::changed, this, &FansFooter::follow);
    connect(&model_, &SheetModel::displayChanged, this, &FansFooter::follow);
    // The sentence is built with the temperature unit, which lives in the settings and not in the
    // model, so it needs a signal of its own.
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, &FansFooter::follow);
    follow();
}

QLabel* FansFooter::sentence() const {
    return text_->label();
}

// Unlike the header, this hands the sentence on at each signal without comparing it first. The
// buttons depend on the mode alone: in Auto there is no control to give back and no chosen speed
// to apply again, so both are hidden.
void FansFooter::follow() {
    const QString sentence =
        QString::fromStdString(footerText(FooterFacts::of(model_, settings_.temperatureUnit())));
    text_->setText(sentence);
    const bool controls = model_.mode() != Mode::automatic;
    returnToAuto_->setVisible(controls);
    apply_->setVisible(controls);
}

void FansFooter::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), 1), theme_.hairline);
}

// --- auto pane ---

namespace {

// One fan's glyph and live speed with its caption, trailing-aligned.
class AutoFanReadout : public QWidget {
public:
    static constexpr double glyph = 20;

    AutoFanReadout(SheetModel& model, std::size_t index, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(model), index_(index), theme_(theme) {
        impeller_ = new LiveImpeller(this);
        // The first fan turns one way and the next the other, so a pair is drawn as mirror images.
        impeller_->setDirection(index == 0 ? 1 : -1);
        impeller_->setColors(theme.textSecondary, theme.wheat);
        const auto fans = model.service().fans();
        // The top speed and the caption are settled once, when the readout is built. An index past
        // the end of the fan list falls back to the grid's upper limit, so the impeller still gets
        // a range to work with.
        maxRPM_ = index < fans.size() ? fans[index].maxRPM : model.grid().rpmMax;
        caption_ = QString::fromStdString(fans.size() <= 1 ? L("RPM now")
                                          : index == 0     ? L("Left RPM")
                                                           : L("Right RPM"));
        connect(&model_, &SheetModel::displayChanged, this, &AutoFanReadout::follow);
        // Gives the impeller its speed and fills shown_ at once, without waiting for the model's
        // next signal.
        follow();
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Room is kept for "0,000" or the caption, whichever is wider, and not for the speed of the
    // moment. The pane's layout thus stays still while the digits change. The sum is rounded up so
    // that nothing is cut: with 71.3 for the text, 20 + 10 + 71.3 = 101.3 becomes 102.
    QSize sizeHint() const override {
        const double numbers =
            std::max(QFontMetricsF(Fonts::number(28, QFont::Medium)).horizontalAdvance("0,000"),
                     QFontMetricsF(Fonts::system(11)).horizontalAdvance(caption_));
        return {saturatingInt(glyph + 10 + numbers, Rounding::up), 52};
    }

protected:
    void resizeEvent(QResizeEvent* /*event*/) override {
        impeller_->setGeometry(QRectF(0, (height() - glyph) / 2, glyph, glyph).toAlignedRect());
    }
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const QFont big = Fonts::number(28, QFont::Medium);
        const QFontMetricsF bm(big);
        const QFont small = Fonts::system(11);
        const QFontMetricsF sm(small);
        // The speed, a gap of 2 and the caption are centred as one block. With line heights of 34
        // and 14 in a height of 52, the block is 50 tall and starts at 1; the caption's line then
        // starts at 37.
        const double top = (height() - (bm.height() + 2 + sm.height())) / 2;
        const QString speed = QString::fromStdString(formatRPM(displayAt(model_, index_)));
        p.setFont(big);
        p.setPen(theme_.textPrimary);
        speed_->paint(p, 0, QPointF(width() - bm.horizontalAdvance(speed), top + bm.ascent()), speed,
                      Qt::AlignRight);
        p.setFont(small);
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(width() - sm.horizontalAdvance(caption_), top + bm.height() + 2 + sm.ascent()),
                   caption_);
    }

private:
    // The impeller is told of each step of the eased speed, ahead of the comparison, so its
    // turning can change smoothly even while the printed figure stays the same.
    void follow() {
        impeller_->setSpeed(displayAt(model_, index_), maxRPM_);
        // Repainted when the printed speed changes, not at every small step of the eased one.
        QString speed = QString::fromStdString(formatRPM(displayAt(model_, index_)));
        if (speed != shown_) {
            shown_ = std::move(speed);
            update();
        }
    }
    SheetModel& model_;
    std::size_t index_;
    const Theme& theme_;
    LiveImpeller* impeller_;
    RollingFigures* speed_ = new RollingFigures(this);
    double maxRPM_ = 0;
    QString caption_;
    QString shown_;
};

} // namespace

FansAutoPane::FansAutoPane(SheetModel& model, const Theme& theme, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 26, 2, 30);
    row->setSpacing(20);
    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    words->addWidget(wrappedLabel(L("The system is in control"), Fonts::system(17, QFont::DemiBold),
                                  theme.textPrimary, this));
    words->addWidget(wrappedLabel(L("Norlo is only reporting. Taking control can run your Mac hotter."),
                                  Fonts::system(13), theme.textSecondary, this));
    row->addLayout(words, 1);
    auto* fans = new QHBoxLayout;
    fans->setSpacing(22);
    const auto meta = FansScreenRules::fanMeta(model.service().fans());
    // One readout is made for each entry of fanMeta(). With no fans the words and the button still
    // stand, with nothing between them.
    for (std::size_t i = 0; i < meta.size(); ++i) {
        fans->addWidget(new AutoFanReadout(model, i, theme, this));
    }
    row->addLayout(fans);
    takeControl_ = new AccentButton(QString::fromStdString(L("Take control")), theme, 18, 36, 9, this);
    // model is a reference parameter, so the capture refers to the SheetModel itself and stays
    // valid after the constructor returns, for as long as the model lives.
    connect(takeControl_, &QAbstractButton::clicked, this, [&model] { model.setGlobalMode(Mode::constant); });
    row->addWidget(takeControl_);
}

// --- link chip ---

LinkChip::LinkChip(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), model_(model), theme_(theme) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(saturatingInt(chipHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button keeps no checked state of its own. It flips the model's flag, and the handler
    // below then renews the accessible name and the painting, so a link changed through the fan
    // tabs shows here as well.
    connect(this, &QAbstractButton::clicked, this, [this] { model_.setLinkedFans(!model_.linkedFans()); });
    connect(&model_, &SheetModel::linkedFansChanged, this, [this] {
        setAccessibleName(caption());
        update();
    });
    setAccessibleName(caption());
}

QString LinkChip::caption() const {
    return QString::fromStdString(model_.linkedFans() ? L("Fans linked") : L("Fans independent"));
}

// The width is only a wish, since the size policy lets the chip's row expand; the height is the
// one fixed in the constructor.
QSize LinkChip::sizeHint() const {
    return {400, saturatingInt(chipHeight)};
}

// The width is the symbol (12), a gap (8), the caption and a padding of 14 on each side. A caption
// 80 wide gives 128, which in a row of 400 starts at 136. The chip changes width with its caption,
// so the rectangle is worked out anew on each call.
QRectF LinkChip::chipRect() const {
    const QFont f = Fonts::system(12, QFont::Medium);
    const double w = 12 + 8 + QFontMetricsF(f).horizontalAdvance(caption()) + 2 * 14;
    return {(width() - w) / 2, 0, w, chipHeight};
}

// The widget fills the whole row, but only the chip itself takes clicks; the lines beside it do
// not. The test uses the chip's rectangle, so the small corners outside its round ends count too.
bool LinkChip::hitButton(const QPoint& pos) const {
    return chipRect().contains(pos);
}

void LinkChip::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool linked = model_.linkedFans();
    // Half a pixel inwards, so that the outline, 1 wide and centred on the path, stays inside the
    // chip and falls on whole pixels.
    const QRectF chip = chipRect().adjusted(0.5, 0.5, -0.5, -0.5);
    // Gradient lines from the padded edges to the chip, 12 away from it.
    const auto line = [&](double from, double to) {
        // In a narrow row the chip leaves no room for the lines. At a width of 160 with a chip of
        // 128, the left line would run from 20 to 4.5, so it is left out.
        if (to <= from) {
            return;
        }
        QLinearGradient g(from, 0, to, 0);
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, theme_.divider);
        g.setColorAt(1, Qt::transparent);
        p.fillRect(QRectF(from, height() / 2.0, to - from, 1), g);
    };
    line(20, chip.left() - 12);
    line(chip.right() + 12, width() - 20.0);
    const QPainterPath face = capsule(chip);
    p.fillPath(face, linked ? theme_.accentSoft : theme_.card);
    p.setPen(QPen(linked ? theme_.accent : theme_.hairline, 1));
    p.drawPath(face);
    const QColor ink = linked ? theme_.textPrimary : theme_.textSecondary;
    Symbols::draw(p, linked ? "link" : "link.badge.plus",
                  QRectF(chip.left() + 14, chip.center().y() - 6, 12, 12), ink);
    const QFont f = Fonts::system(12, QFont::Medium);
    p.setFont(f);
    p.setPen(ink);
    const QFontMetricsF fm(f);
    // The offsets repeat the sum in chipRect(): padding 14, symbol 12, gap 8. A change to one must
    // be made in the other, or the caption no longer sits evenly in the chip.
    p.drawText(QPointF(chip.left() + 14 + 12 + 8, baselineCentred(fm, chip.center().y())), caption());
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(theme_.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule(chip.adjusted(-2, -2, 2, 2)));
    }
}

// --- constant pane ---

FansConstantPane::FansConstantPane(SheetModel& model, const Theme& theme, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(12);
    const auto fans = model.service().fans();
    // The cards are made from the fan list as it is now. The link chip goes in just before the
    // second card, so a single fan gets a card and no chip.
    for (std::size_t i = 0; i < fans.size(); ++i) {
        if (i == 1) {
            column->addWidget(new LinkChip(model, theme, this));
        }
        column->addWidget(new FanCard(model, i, fans[i], theme, this));
    }
    auto* hint =
        wrappedLabel(L("Drag either track to hold a speed. Soft floor at each fan\u2019s manufacturer "
                       "minimum \u2014 dragging below it meets resistance before it gives."),
                     Fonts::system(13), theme.textSecondary, this);
    hint->setContentsMargins(2, 0, 2, 0);
    column->addWidget(hint);
}

// --- sensor pane ---

namespace {

// The steering sensor's name, and the temperature with the curve's answer.
class SensorReadout : public QWidget {
public:
    SensorReadout(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(model), settings_(settings), theme_(theme) {
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Repainted when what it prints changes, not at every small step of the eased temperature.
        auto follow = [this] {
            // Joins both printed texts into one for comparison. A change of sensor name has no
            // signal of its own here and is picked up at the next of the three below.
            QString now = name() + QLatin1Char('\n') + reading();
            if (now != shown_) {
                shown_ = std::move(now);
                update();
            }
        };
        connect(&model_, &SheetModel::displayChanged, this, follow);
        // The printed speed is the curve's answer, so it can change while the temperature stands
        // still, for example when a point is dragged.
        connect(&model_, &SheetModel::curveChanged, this, follow);
        connect(&settings_, &AppSettings::temperatureUnitChanged, this, follow);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const QFont big = Fonts::number(14, QFont::Medium);
        const QFontMetricsF bm(big);
        // The name and the reading differ in font size but share this baseline, taken from the
        // larger one, so that they stand on one line.
        const double baseline = bm.ascent() + 2;
        p.setFont(Fonts::system(13));
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(0, baseline), name());
        // The local variable hides the method of the same name, hence the explicit this->.
        const QString reading = this->reading();
        p.setFont(big);
        p.setPen(theme_.textPrimary);
        reading_->paint(p, 0, QPointF(width() - bm.horizontalAdvance(reading), baseline), reading,
                        Qt::AlignRight);
    }

private:
    QString name() const {
        return QString::fromStdString(SensorNaming::display(model_.service().sensorName()));
    }
    // The temperature and the speed come from the same eased value, so the pair agrees even while
    // the temperature is still moving. The chosen unit affects only the printed temperature; the
    // curve is given the model's own figure.
    QString reading() const {
        const double t = model_.displayTemp();
        return QString::fromStdString(
            L("%@ \u2192 %@ RPM",
              {formatTemperature(settings_.temperatureUnit(), t, 1), formatRPM(model_.curve().rpm(t))}));
    }

    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    RollingFigures* reading_ = new RollingFigures(this);
    QString shown_;
};

} // namespace

FansSensorPane::FansSensorPane(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme,
                               QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new SensorReadout(model, settings, theme, this));
    // The plot is made without a parent and then handed to the frame, which shows it. Its overflow
    // margin is the frame's own constant, so the two allow for the same border.
    plot_ = new V2CurvePlot(model, settings, theme, darkScheme, nullptr);
    plot_->setOverflowMargin(CurvePlotFrame::overflow);
    column->addWidget(new CurvePlotFrame(plot_, theme, 14, 32.0 / 15.0, this));
    // A column of its own, so that the hint and the note stay 4 apart as a pair while the pane's
    // other rows are 16 apart.
    auto* notes = new QVBoxLayout;
    notes->setSpacing(4);
    auto* hint =
        wrappedLabel(L("Drag a point to shape the curve \u00b7 double-click the plot to add one \u00b7 "
                       "double-click a point to remove it \u00b7 arrow keys nudge"),
                     Fonts::system(11), theme.textSecondary, this);
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* note = new ReleaseBandNote(model.grid().hardwareMin, theme, this);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notes->addWidget(hint);
    notes->addWidget(note);
    column->addLayout(notes);
    column->addWidget(new PresetChips(model, settings, theme, darkScheme, false, this));
}

} // namespace norlo
