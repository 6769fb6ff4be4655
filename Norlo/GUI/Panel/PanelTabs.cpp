/*
 * Draws the panel's overview, sensors and fans tabs, along with the fan bars, preset chips and
 * link chip of the fans tab. The painted tabs keep no readings of their own: a signal from the
 * model or the settings asks for a repaint, and the paint computes its figures afresh from both.
 * Input runs the other way: a drag, a key step or a click sends a command to the model, and the
 * control takes its new look from the model's next signal. Changes of state go through springs,
 * whose target is set when the state changes and whose current value is read while painting. The
 * fans tab makes its rows once, from the fans present when it is built.
 */
#include "Norlo/GUI/Panel/PanelTabs.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/LiveImpeller.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "Norlo/GUI/Kit/Sparkline.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Panel/PanelTabRules.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// The components are fractions of full intensity, not bytes: 0.5 is half, 1.0 is full.
QColor fromRGB(const RGB& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

// A painted tab that repaints when the model publishes something it shows (every publication of the model,
// the display frame's ten a second among them, when it cannot tell) and at every change of the settings.
class LiveTab : public QWidget {
public:
    // The settings and the theme are kept as references, so both must outlive the tab. The model
    // may go first, which is why painting code checks model_ before using it.
    LiveTab(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(&model), settings_(settings), theme_(theme) {
        // The tab lies on the card's fill: filled with that colour first, it counts as opaque, so its
        // repaints (a rolling figure's frames among them) repaint nothing beneath it.
        setAutoFillBackground(true);
        QPalette fill = palette();
        fill.setColor(QPalette::Window, theme.card);
        setPalette(fill);
        // The display frame's displayChanged always comes with changed.
        connect(&model, &SheetModel::changed, this, [this] { refresh(); });
        // The remembered text is dropped first so that the comparison in refresh() cannot match. A
        // setting may change something the text does not hold, and the repaint must still come.
        connect(&settings, &AppSettings::changed, this, [this] {
            shown_.reset();
            refresh();
        });
    }

protected:
    // What the tab shows from the model, as text; none: it cannot tell, and repaints at every publication.
    virtual std::optional<QString> shownText() const { return std::nullopt; }
    // A subclass that overrides this does its own work first and then calls this version, which
    // may return early without asking for a repaint.
    virtual void refresh() {
        if (!isVisible()) {
            shown_.reset(); // a closed panel's tab is painted whole when it shows again
            return;
        }
        std::optional<QString> shown = shownText();
        // The first test matters because two empty optionals compare equal. Without it, a tab that
        // gives no text would match its own empty memory and stop repainting.
        if (shown && shown == shown_) {
            return; // the same figures: a repaint would draw the same pixels
        }
        shown_ = std::move(shown);
        updateGeometry();
        update();
    }
    // Becomes null by itself when the model is destroyed.
    QPointer<SheetModel> model_;
    AppSettings& settings_;
    const Theme& theme_;
    // Each figure a tab paints passes its own number, such as 0 for the headroom and 1 for the
    // power in the overview, and keeps it from one paint to the next.
    RollingFigures* figures_ = new RollingFigures(this); // live figures roll their digits

private:
    std::optional<QString> shown_; // what the last repaint was asked for
};

// --- overview ---

class OverviewTab : public LiveTab {
public:
    using LiveTab::LiveTab;
    static constexpr int sparklineHeight = 62;
    // This adds up the bands that paintEvent draws at fixed offsets: figures to 44, a gap of 10,
    // the sparkline from 54 to 116, another gap of 10, and the legend from 126 to 140. Change the
    // two together.
    QSize sizeHint() const override { return {320, 44 + 10 + sparklineHeight + 10 + 14}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!model_) {
            return;
        }
        // shownText() is not overridden here, so this runs at every publication while the tab is
        // visible, and the curves move on even when the two figures read the same.
        const OverviewFigures f = OverviewFigures::of(*model_, settings_.temperatureUnit());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double w = width();
        p.setFont(Fonts::plain(10));
        p.setPen(theme_.textSecondary);
        p.drawText(QRectF(0, 0, w, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   toQString(L("Headroom to throttle")));
        // This box ends at 26, where the power's box begins. The power and the headroom boxes both
        // end at 44, so the two figures stand on a common bottom edge despite their different
        // sizes.
        p.drawText(QRectF(0, 12, w, 14), Qt::AlignRight | Qt::AlignVCenter, toQString(L("SoC")));
        p.setFont(Fonts::mono(24, QFont::Medium));
        p.setPen(theme_.wheat);
        figures_->paint(p, 0, QRectF(0, 14, w, 30), Qt::AlignLeft | Qt::AlignBottom, toQString(f.headroom));
        p.setFont(Fonts::mono(15, QFont::Medium));
        p.setPen(theme_.textPrimary);
        figures_->paint(p, 1, QRectF(0, 26, w, 18), Qt::AlignRight | Qt::AlignBottom, toQString(f.power));
        const QRectF spark(0, 54, w, sparklineHeight);
        Sparkline{f.temps, std::nullopt, std::nullopt, theme_.accent}.paint(p, spark);
        // The fans' curve is drawn second in the same rectangle, slightly transparent, so the
        // temperature curve still shows where they cross.
        if (f.hasFans) {
            QColor c = theme_.wheat;
            c.setAlphaF(0.8f);
            Sparkline{f.rpms, std::nullopt, std::nullopt, c}.paint(p, spark);
        }
        p.setFont(Fonts::plain(10));
        const QString cpu = toQString(L("\xE2\x80\x94 CPU"));
        p.setPen(theme_.accent);
        const QRectF legend(0, spark.bottom() + 10, w, 14);
        p.drawText(legend, Qt::AlignLeft | Qt::AlignVCenter, cpu);
        if (f.hasFans) {
            p.setPen(theme_.wheat);
            // Moves the left edge alone: with a CPU label 30 wide, the fans' label starts at 44
            // and may run to the end of the row.
            p.drawText(legend.adjusted(textWidth(cpu, Fonts::plain(10)) + 14, 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter, toQString(L("\xE2\x80\x94 fans")));
        }
    }
};

// --- sensors ---

class SensorsTab : public LiveTab {
public:
    using LiveTab::LiveTab;
    static constexpr int rowHeight = 6 + 16 + 6;
    // Must agree with how paintEvent advances y: a full row height for each row and one hairline
    // between neighbours. Three rows take 3 * 28 + 2 = 86, and the max keeps an empty list at 0
    // instead of -1.
    QSize sizeHint() const override {
        const auto rows =
            model_ ? SensorRow::of(model_->sensorsList(), settings_.temperatureUnit()).size() : 0;
        return {320, int(rows) * rowHeight + std::max(0, int(rows) - 1)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The number of rows can change with the readings, so the height is fixed before the repaint
    // is asked for. It is also done while the tab is hidden, when the base version returns early.
    void refresh() override {
        setFixedHeight(sizeHint().height());
        LiveTab::refresh();
    }
    void paintEvent(QPaintEvent*) override {
        if (!model_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const auto rows = SensorRow::of(model_->sensorsList(), settings_.temperatureUnit());
        double y = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const SensorRow& row = rows[i];
            const QRectF line(0, y + 6, width(), 16);
            const QFont titleFont = Fonts::plain(12);
            const QString title = toQString(row.title);
            // Each row is filled from both ends and the sensor's name gets what is left. At a
            // width of 320, with a temperature 40 wide and a count 20 wide, the temperature starts
            // at 280, the count spans 252 to 272 and the name must end by 244. After a title 60
            // wide the name starts at 68 and has 176.
            const double titleW = textWidth(title, titleFont);
            p.setFont(titleFont);
            p.setPen(theme_.textPrimary);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
            const QFont tempFont = Fonts::mono(13, QFont::Medium);
            const QString temp = toQString(row.temperature);
            const double tempW = textWidth(temp, tempFont);
            p.setFont(tempFont);
            p.setPen(fromRGB(row.color));
            figures_->paint(p, int(i), line, Qt::AlignRight | Qt::AlignVCenter, temp);
            double right = line.right() - tempW - 8;
            if (!row.count.empty()) {
                const QFont countFont = Fonts::mono(10);
                const QString count = toQString(row.count);
                const double countW = textWidth(count, countFont);
                QColor c = theme_.textSecondary;
                // Scales the theme's own alpha instead of replacing it: 0.6 becomes 0.42.
                c.setAlphaF(c.alphaF() * 0.7f);
                p.setFont(countFont);
                p.setPen(c);
                p.drawText(QRectF(right - countW, line.top(), countW, line.height()),
                           Qt::AlignRight | Qt::AlignVCenter, count);
                // Without a count this step is skipped, so the name may reach up to the gap before
                // the temperature.
                right -= countW + 8;
            }
            const QFont nameFont = Fonts::plain(11);
            const double nameLeft = titleW + 8;
            p.setFont(nameFont);
            p.setPen(theme_.textSecondary);
            // When a long title meets the figures the space left is negative. The max turns that
            // into an empty box, and the text is cut to the same zero width.
            p.drawText(QRectF(nameLeft, line.top(), std::max(0.0, right - nameLeft), line.height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       elidedRight(toQString(row.hottestName), nameFont, std::max(0.0, right - nameLeft)));
            y += rowHeight;
            // There is no line after the last row, which is why sizeHint() counts one fewer
            // hairline than rows.
            if (i + 1 < rows.size()) {
                p.fillRect(QRectF(0, y, width(), 1), theme_.hairline);
                y += 1;
            }
        }
    }
};

// --- fans ---

class StatGrid : public LiveTab {
public:
    using LiveTab::LiveTab;
    static constexpr double tileLabelMinimumScale = 0.8;
    static constexpr int labelHeight = 14;
    // The labels take 0 to 14 and the figures 16 to 34, the offsets used in paintEvent.
    QSize sizeHint() const override { return {320, 34}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // This text is compared, not displayed. It holds each tile's colour as well as its value,
    // because a tile can change colour while its figure reads the same. The line breaks keep
    // neighbouring fields from running together into an equal text.
    std::optional<QString> shownText() const override {
        if (!model_) {
            return std::nullopt;
        }
        QString shown;
        for (const StatTile& tile : FansTabValues::tiles(*model_, settings_.temperatureUnit())) {
            shown += toQString(tile.label) + '\n' + toQString(tile.value) + '\n' +
                     (tile.color ? fromRGB(*tile.color).name() : QString()) + '\n';
        }
        return shown;
    }
    void paintEvent(QPaintEvent* event) override {
        if (!model_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const auto tiles = FansTabValues::tiles(*model_, settings_.temperatureUnit());
        // The gaps of 8 are taken off before dividing. Four tiles at a width of 320 are (320 - 24)
        // / 4 = 74 wide and start at 0, 82, 164 and 246.
        const double w = (width() - 8.0 * double(tiles.size() - 1)) / double(tiles.size());
        // A rolling figure's frame repaints the figures' row alone: the labels are not laid out again.
        const bool labels = event->region().intersects(QRect(0, 0, width(), labelHeight));
        for (size_t i = 0; i < tiles.size(); ++i) {
            const double x = double(i) * (w + 8);
            if (labels) {
                // A tile is a quarter of the row: a long word shrinks, then is cut, never runs into the next.
                const FittedLine label =
                    fitLine(toQString(tiles[i].label), Fonts::plain(10), w, tileLabelMinimumScale);
                p.setFont(label.font);
                p.setPen(theme_.textSecondary);
                p.drawText(QRectF(x, 0, w, labelHeight), Qt::AlignLeft | Qt::AlignVCenter, label.text);
            }
            p.setFont(Fonts::mono(15, QFont::Medium));
            p.setPen(tiles[i].color ? fromRGB(*tiles[i].color) : theme_.textPrimary);
            figures_->paint(p, int(i), QRectF(x, 16, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                            toQString(tiles[i].value));
        }
    }
};

// One fan's line: the impeller and the bar are child widgets placed by a layout, while the name
// and the speed are painted by the row itself into the space the layout leaves free. The layout's
// gaps and the boxes in paintEvent therefore have to match.
class FanRow : public LiveTab {
public:
    // The index must name a fan the service reports at this moment, since the list is read at it
    // without a check. Later uses in the row do check, because the list may have changed by then.
    FanRow(SheetModel& model, AppSettings& settings, const Theme& theme, int index, QWidget* parent)
        : LiveTab(model, settings, theme, parent), index_(index) {
        auto* row = new QHBoxLayout(this);
        // The right margin keeps 48 for the painted speed and 10 before it.
        row->setContentsMargins(0, 0, 48 + 10, 0);
        row->setSpacing(0);
        impeller_ = new LiveImpeller(this);
        impeller_->setFixedSize(impellerSize, impellerSize);
        // The glyph lies on the card's fill: painting it over that colour itself, its frames repaint
        // nothing beneath it (the row, the card, the panel's shadow).
        impeller_->setBackdrop(theme.card);
        // Neighbouring impellers turn opposite ways.
        impeller_->setDirection(index == 0 ? 1 : -1);
        row->addWidget(impeller_, 0, Qt::AlignVCenter);
        // Leaves the 44 wide box for the name, with 10 on either side of it.
        row->addSpacing(10 + 44 + 10);
        bar_ = new PanelFanBar(model, index, theme, this);
        row->addWidget(bar_, 1);
        setFixedHeight(widgetHeight());
        const auto fans = model.service().fans();
        setAccessibleName(toQString(SensorNaming::shortFanDisplay(fans[size_t(index)].name)));
        connect(waking_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        // A jump, not a target: a fan that is already spinning up when the tab is built shows its
        // waking text at once instead of fading into it.
        waking_->jumpTo(FanRowValues::of(model, index).spinningUp ? 1 : 0);
        connect(&model, &SheetModel::displayChanged, this, [this] { syncImpeller(); });
        // Gives the impeller its colours and speed before the model's first signal arrives.
        syncImpeller();
    }
    static constexpr int impellerSize = FanRowMetrics::impellerSize;
    // The bar with its hit margins, or the content when that is taller.
    static int widgetHeight() {
        return std::max(PanelFanBar::barHeight + 2 * PanelFanBar::margin, FanRowMetrics::contentHeight());
    }
    PanelFanBar* bar() const { return bar_; }
    LiveImpeller* impeller() const { return impeller_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!model_) {
            return;
        }
        const auto fans = model_->service().fans();
        // The rows are not rebuilt when the service's list changes, so a row whose fan is no
        // longer in it paints nothing.
        if (index_ >= int(fans.size())) {
            return;
        }
        const FanRowValues v = FanRowValues::of(*model_, index_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF nameBox(impellerSize + 10, 0, 44, height());
        // A rolling speed's frame repaints the speed alone: the name is not fitted again.
        if (event->region().intersects(nameBox.toAlignedRect())) {
            const QFont nameFont = Fonts::plain(11);
            const QString name = toQString(SensorNaming::shortFanDisplay(fans[size_t(index_)].name));
            // The name shrinks first and is cut only if it is still too wide. The cut has to be
            // measured in the fitted font, not in the one asked for.
            const QFont fitted = fittedFont(nameFont, name, 44, 0.75);
            p.setFont(fitted);
            p.setPen(theme_.textSecondary);
            p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, elidedRight(name, fitted, 44));
        }
        const QRectF speed(width() - 48, 0, 48, height());
        // The speed and "Waking…" cross-fade in the panel's spring.
        const double w = std::clamp(waking_->value(), 0.0, 1.0);
        if (w > 0) {
            const QString waking = toQString(L("Waking\xE2\x80\xA6"));
            const QFont f = fittedFont(Fonts::plain(11), waking, 48, 0.6);
            p.setOpacity(w);
            p.setFont(f);
            p.setPen(theme_.wheat);
            p.drawText(speed, Qt::AlignRight | Qt::AlignVCenter, elidedRight(waking, f, 48));
        }
        if (w < 1) {
            p.setOpacity(1 - w);
            p.setFont(Fonts::mono(12, QFont::Medium));
            p.setPen(v.failed ? theme_.hot : theme_.textPrimary);
            figures_->paint(p, 0, speed, Qt::AlignRight | Qt::AlignVCenter, toQString(v.speed));
        }
        p.setOpacity(1);
    }

    // The failure is added because it changes the colour of the speed. Spinning up is left out:
    // the waking spring asks for its own repaints, and the bar and the impeller are widgets that
    // paint themselves.
    std::optional<QString> shownText() const override {
        if (!model_ || index_ >= int(model_->service().fans().size())) {
            return std::nullopt;
        }
        const FanRowValues v = FanRowValues::of(*model_, index_);
        return toQString(v.speed) + (v.failed ? QStringLiteral("\nfailed") : QString());
    }
    // The impeller comes first because the base version returns early when the speed's text is
    // unchanged or the row is hidden, and the impeller and the waking spring must follow the model
    // even then.
    void refresh() override {
        syncImpeller();
        LiveTab::refresh();
    }

private:
    // Passes the fan's state on to the impeller and the waking spring. A failed fan gets a paler
    // warning colour, speed 0 and no running. A fan that merely stands still keeps running set, so
    // that flag does not tell whether it turns.
    void syncImpeller() {
        if (model_ && index_ < int(model_->service().fans().size())) {
            const FanRowValues v = FanRowValues::of(*model_, index_);
            QColor blade = theme_.textSecondary;
            if (v.failed) {
                blade = theme_.hot;
                blade.setAlphaF(0.7f);
            }
            impeller_->setColors(blade, theme_.wheat);
            // The speed is given together with this fan's own maximum, not the range shared by all
            // fans.
            impeller_->setSpeed(v.failed ? 0 : v.live, model_->service().fans()[size_t(index_)].maxRPM);
            impeller_->setRunning(!v.failed);
            waking_->setTarget(v.spinningUp ? 1 : 0);
        }
    }

    // The position in the service's list of fans, which is also how the model is asked about this
    // fan.
    int index_;
    LiveImpeller* impeller_;
    PanelFanBar* bar_;
    SpringAnimation* waking_ = new SpringAnimation(this); // 0 the speed … 1 "Waking…"
};

// The airflow lines over the first two fans' smoothed speeds, on a line of their own across the tab. They
// keep their drawing's proportions, centred on that line: drawn across the whole width, their dashes
// would stretch with it (2.7 times at the panel's 320 points).
class PanelWindLines : public WindLines {
public:
    static constexpr int lineHeight = 20;
    // Derived from the height, so a new lineHeight scales the drawing in both directions. The
    // result is cut to a whole number.
    static constexpr int lineWidth =
        int(lineHeight * WindLinesPainter::designWidth / WindLinesPainter::designHeight);
    PanelWindLines(SheetModel& model, const Theme& theme, QWidget* parent)
        : WindLines(theme, parent), model_(&model) {
        setFixedSize(lineWidth, lineHeight);
        // The lines lie on the card's fill: over that colour they show their frames in a window of their
        // own, without repainting the panel.
        setBackground(theme.card);
        // sync() rebuilds the whole input from the model, so it does not matter which of the three
        // signals arrives, in what order, or how often.
        connect(&model, &SheetModel::displayChanged, this, &PanelWindLines::sync);
        connect(&model, &SheetModel::airflowModeChanged, this, &PanelWindLines::sync);
        connect(&model, &SheetModel::changed, this, &PanelWindLines::sync);
        sync();
    }

private:
    void sync() {
        if (!model_) {
            return;
        }
        const auto [left, right] = FansTabValues::airflowSpeeds(model_->fanDisplayRpms());
        Input in;
        in.leftRPM = left;
        in.rightRPM = right;
        // Both speeds are measured against the grid's common maximum, so equal speeds count the
        // same on either side whatever each fan's own limit is.
        in.maxRPM = model_->grid().rpmMax;
        in.hasFans = !model_->service().fans().empty();
        in.running = model_->airflowMode() != SheetModel::AirflowMode::off;
        setInput(in);
    }
    QPointer<SheetModel> model_;
};

// The fan rows, `spacing` apart. A row widget is as tall as its bar with the bar's hit margins, which may
// be taller than the row's content: neighbours then overlap by the difference; a box layout cannot do that
// (Qt reads a negative spacing as unset and falls back to the parent's).
class FanRowStack : public QWidget {
public:
    // The spacing may be negative, and that is what makes neighbouring rows overlap.
    FanRowStack(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {}
    // The row's height is read here, so it must already be final; a FanRow fixes its own in its
    // constructor. The total is the sum of the heights plus one spacing per gap: two rows of 30
    // with a spacing of -4 give 56.
    void addRow(QWidget* row) {
        row->setParent(this);
        rows_.push_back(row);
        int height = 0;
        for (QWidget* r : rows_) {
            height += r->height();
        }
        setFixedHeight(height + spacing_ * (int(rows_.size()) - 1));
    }

protected:
    // Uses the same sum as addRow(): with rows of 30 and a spacing of -4 the second row starts at
    // 26. A later row lies above an earlier one where they overlap, as siblings do in Qt.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        int y = 0;
        for (QWidget* row : rows_) {
            row->setGeometry(0, y, width(), row->height());
            y += row->height() + spacing_;
        }
    }

private:
    int spacing_;
    std::vector<QWidget*> rows_;
};

// Stacks the parts of the fans tab in one column. It listens to nothing itself, because each live
// part connects to the model on its own. Without fans it holds just the tiles and the airflow
// lines, and the link chip needs at least two fans.
class FansTab : public QWidget {
public:
    FansTab(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(new StatGrid(model, settings, theme, this));
        column->addWidget(new PanelWindLines(model, theme, this), 0, Qt::AlignHCenter);
        const auto fans = model.service().fans();
        if (fans.empty()) {
            return;
        }
        column->addWidget(new PanelPresetRow(model, settings, theme, this));
        // The rows stand 10 apart as rows (their content), not as bars.
        auto* rows = new FanRowStack(FanRowMetrics::pitch() - FanRow::widgetHeight(), this);
        for (int i = 0; i < int(fans.size()); ++i) {
            auto* row = new FanRow(model, settings, theme, i, rows);
            row->setObjectName(toQString(fans[size_t(i)].smcKey));
            rows->addRow(row);
        }
        column->addWidget(rows);
        if (fans.size() >= 2) {
            auto* line = new QHBoxLayout();
            line->setSpacing(8);
            auto rule = [this, &theme] {
                auto* r = new QWidget(this);
                r->setFixedHeight(1);
                r->setAutoFillBackground(true);
                QPalette pal = r->palette();
                pal.setColor(QPalette::Window, theme.hairline);
                r->setPalette(pal);
                return r;
            };
            // The rules share the spare width equally while the chip keeps its own, so the chip
            // stays in the middle: at 320 with a chip 60 wide, each rule gets (320 - 60 - 16) / 2
            // = 122.
            line->addWidget(rule(), 1, Qt::AlignVCenter);
            line->addWidget(new PanelLinkChip(model, theme, this), 0, Qt::AlignVCenter);
            line->addWidget(rule(), 1, Qt::AlignVCenter);
            column->addLayout(line);
        }
    }
};

} // namespace

// Takes the tallest of the impeller and the two text lines. Leading is left out since each text is
// a single line, and rounding up keeps a line of 14.2 from losing its edge in a height of 14.
int FanRowMetrics::contentHeight() {
    const auto line = [](const QFont& font) {
        const QFontMetricsF m(font);
        return m.ascent() + m.descent();
    };
    // The name and "Waking…" in the system face at 11, the speed in the number face at 12 medium.
    return int(std::ceil(
        std::max({double(impellerSize), line(Fonts::plain(11)), line(Fonts::mono(12, QFont::Medium))})));
}

// Builds the tab as a child of the parent passed in, which owns it; placing and showing it is left
// to the caller. A new PanelTab value needs its own case, because w is used right after the
// switch.
QWidget* makePanelTab(PanelTab tab, SheetModel& model, AppSettings& settings, const Theme& theme,
                      double width, QWidget* parent) {
    QWidget* w = nullptr;
    switch (tab) {
    case PanelTab::fans:
        w = new FansTab(model, settings, theme, parent);
        break;
    case PanelTab::sensors:
        w = new SensorsTab(model, settings, theme, parent);
        break;
    case PanelTab::overview:
        w = new OverviewTab(model, settings, theme, parent);
        break;
    }
    w->setFixedWidth(int(width));
    // The tab shows the smoothed values: they move while it is on screen.
    new ShowsDisplayValues(w, model);
    return w;
}

// --- fan bar ---

PanelFanBar::PanelFanBar(SheetModel& model, int index, const Theme& theme, QWidget* parent)
    : QAbstractSlider(parent), model_(&model), index_(index), theme_(theme),
      fraction_(new SpringAnimation(this)), held_(new SpringAnimation(this)) {
    // The slider works in whole numbers, so the fan's fraction is kept in thousandths: 450 stands
    // for 0.45.
    setRange(0, 1000);
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto fans = model.service().fans();
    setAccessibleName(toQString(L("%@ speed", {SensorNaming::shortFanDisplay(fans[size_t(index)].name)})));
    connect(&model, &SheetModel::displayChanged, this, &PanelFanBar::sync);
    connect(&model, &SheetModel::changed, this, &PanelFanBar::sync);
    connect(fraction_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(held_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    sync();
    // The first sync() may have set targets and left the springs to travel. Jumping to them makes
    // a new bar open at the fan's present state.
    fraction_->jumpTo(fraction_->target());
    held_->jumpTo(held_->target());
    // Keyboard steps go to the model like a drag.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (model_) {
            model_->setFan(index_, sliderPosition() / 1000.0, false);
        }
    });
}

// Brings the slider's value, the two springs and the failure flag in line with the model. It runs
// on both model signals, often with nothing new, so each part must bear being repeated.
void PanelFanBar::sync() {
    if (!model_) {
        return;
    }
    const FanRowValues v = FanRowValues::of(*model_, index_);
    {
        // This value comes from the model, so valueChanged is held back and listeners do not take
        // it for a change made by the user.
        const QSignalBlocker quiet(this);
        // Rounds to the nearest thousandth: a fraction of 0.4567 becomes 457.
        setValue(saturatingInt(v.fraction * 1000, Rounding::toNearest));
    }
    if (v.held != wasHeld_) {
        // Taking hold (or letting go) eases the bar between the live speed and the target.
        wasHeld_ = v.held;
        held_->setTarget(v.held ? 1 : 0);
        fraction_->setTarget(v.fraction);
    } else if (fraction_->isSettled()) {
        // With no easing under way the fill takes the new fraction directly; the speeds arrive
        // already smoothed, and a second easing would make the bar lag.
        fraction_->jumpTo(v.fraction); // otherwise the fill follows the smoothed speeds as they come
    } else {
        // The spring is still moving, usually after a change of hold. Giving it a new target lets
        // the movement run on, where a jump would cut it short.
        fraction_->setTarget(v.fraction);
    }
    // A new fraction repaints through its spring and the slider's value; the rest of the bar only changes
    // with the fan's failure.
    if (v.failed != wasFailed_) {
        wasFailed_ = v.failed;
        update();
    }
}

// Holds an overshooting spring within the bar: 1.03 is shown as 1.
double PanelFanBar::shownFraction() const {
    return std::clamp(fraction_->value(), 0.0, 1.0);
}

// This value sets the opacity of the coloured fill and the alpha of the thumb, so it must stay
// within 0 to 1.
double PanelFanBar::heldBlend() const {
    return std::clamp(held_->value(), 0.0, 1.0);
}

QSize PanelFanBar::sizeHint() const {
    return {120, barHeight + 2 * margin};
}

// Painting and the pointer both take their coordinates from here, so the point pressed and the end
// of the fill agree. The margin around it still receives presses.
QRectF PanelFanBar::barRect() const {
    return {double(margin), double(margin), std::max(0.0, width() - 2.0 * margin), double(barHeight)};
}

// Turns a position in the widget into a share of the bar: with a bar from 8 to 208, x = 58 gives
// 50 / 200 = 0.25. The slider's value is not touched here; it follows through sync() once the
// model has taken the speed.
void PanelFanBar::setFromPointer(double x) {
    const QRectF bar = barRect();
    // A bar with no width has no fraction to offer.
    if (!model_ || bar.width() <= 0) {
        return;
    }
    model_->setFan(index_, (x - bar.left()) / bar.width(), false);
}

// A press anywhere on the widget moves the speed to the pointer at once, without the thumb having
// to be grabbed first. The down flag marks the start of the drag for the two handlers below.
void PanelFanBar::mousePressEvent(QMouseEvent* event) {
    setSliderDown(true);
    setFromPointer(event->position().x());
    event->accept();
}

void PanelFanBar::mouseMoveEvent(QMouseEvent* event) {
    if (isSliderDown()) {
        setFromPointer(event->position().x());
    }
    event->accept();
}

// The last position is sent before the flag is cleared, so the drag ends on the speed under the
// pointer at release.
void PanelFanBar::mouseReleaseEvent(QMouseEvent* event) {
    if (isSliderDown()) {
        setFromPointer(event->position().x());
        setSliderDown(false);
    }
    event->accept();
}

void PanelFanBar::paintEvent(QPaintEvent*) {
    if (!model_) {
        return;
    }
    const FanRowValues v = FanRowValues::of(*model_, index_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to all that follows except the focus ring, which sets the opacity back.
    p.setOpacity(v.failed ? 0.35 : 1.0);
    const QRectF bar = barRect();
    p.fillPath(capsule(bar), theme_.well);
    const double fraction = shownFraction();
    const double held = heldBlend();
    const double fillW = std::max(bar.width() * fraction, 0.0);
    if (fillW > 0) {
        const QRectF fill(bar.left(), bar.top(), fillW, bar.height());
        QColor grey = theme_.textSecondary;
        grey.setAlphaF(0.4f);
        p.fillPath(capsule(fill), grey);
        // The coloured fill is laid over the grey one and fades in with the hold. Its opacity is
        // multiplied by the current one so that a failed fan stays dimmed: 0.35 at half hold gives
        // 0.175.
        if (held > 0) {
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, theme_.accent);
            g.setColorAt(1, theme_.wheat);
            p.save();
            p.setOpacity(p.opacity() * held);
            p.fillPath(capsule(fill), g);
            p.restore();
        }
    }
    QColor thumb = theme_.textPrimary;
    // The thumb goes from 0.35 for a fan that is not held to fully opaque for a held one.
    thumb.setAlphaF(float(0.35 + 0.65 * held));
    // The knob is 4 wide and centred on the end of the fill: on a bar of 200 at 0.5 it covers 98
    // to 102. The max keeps it from starting left of the bar at 0, while at full it reaches 2 past
    // the end, into the margin.
    const QRectF knob(bar.left() + std::max(bar.width() * fraction - 2, 0.0), bar.center().y() - 8, 4, 16);
    p.fillPath(continuousRoundedRect(knob, 2), thumb);
    if (hasKeyboardFocus(this)) {
        p.setOpacity(1);
        // The rectangle and its radius grow by the same 2.5, so the ring keeps an even distance
        // around the bar's rounded ends.
        drawFocusRing(p, bar.adjusted(-2.5, -2.5, 2.5, 2.5), bar.height() / 2 + 2.5, theme_.accent);
    }
}

// --- preset row ---

PanelPresetChip::PanelPresetChip(const QString& label, bool isAuto, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), auto_(isAuto), theme_(theme), selection_(new SpringAnimation(this)) {
    connect(selection_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setText(label);
    setAccessibleName(isAuto ? label : toQString(L("%@ preset", {label.toStdString()})));
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(28);
    // Auto keeps the width of its label, while the slot chips share whatever is left of the row.
    setSizePolicy(isAuto ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Safe to repeat with the same value, which happens at every publication of the model: the spring
// is given a target only on a real change.
void PanelPresetChip::setSelected(bool selected) {
    if (selected != selected_) {
        selected_ = selected;
        // A press changes the chosen chip in the panel's spring.
        selection_->setTarget(selected ? 1 : 0);
        update();
    }
}

// Measured in the heavier face of a selected chip, so selecting it does not change the width asked
// for. A text of 57.3 gives 58 + 20 = 78.
QSize PanelPresetChip::sizeHint() const {
    return {int(std::ceil(textWidth(text(), Fonts::plain(11, QFont::DemiBold)))) + 20, 28};
}

void PanelPresetChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::clamp(selection_->value(), 0.0, 1.0);
    if (s > 0) {
        p.fillPath(continuousRoundedRect(QRectF(rect()), 7),
                   blendColour(Qt::transparent, auto_ ? theme_.accent : theme_.accentSoft, s));
    }
    const QColor ink = blendColour(theme_.textSecondary, auto_ ? theme_.onAccent : theme_.textPrimary, s);
    // The function draws the label in one of its two weights, as the flag says, and crossFade
    // combines them. The ink is already blended and is the same for both.
    crossFade(p, s, [&](bool bold) {
        QFont f = Fonts::plain(11, bold ? QFont::DemiBold : QFont::Normal);
        // A slot chip can be narrower than its label, so the text shrinks first and is then cut,
        // with 2 kept free on either side. Auto has a fixed width made for its text and needs
        // neither.
        if (!auto_) {
            f = fittedFont(f, text(), width() - 4, 0.85);
        }
        p.setFont(f);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, auto_ ? text() : elidedRight(text(), f, width() - 4));
    });
    if (hasKeyboardFocus(this)) {
        // On the chosen Auto chip's accent face the accent would not show.
        if (auto_ && s >= 0.5) {
            drawFocusRingOnAccent(p, QRectF(rect()), 7, theme_.onAccent);
        } else {
            drawFocusRing(p, QRectF(rect()), 7, theme_.accent);
        }
    }
}

PanelPresetRow::PanelPresetRow(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(&model), settings_(settings), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    auto_ = new PanelPresetChip(toQString(L("Auto")), true, theme, this);
    // The chip does not select itself. The model goes back to Auto, and refresh() sets the chip
    // when the model reports the change.
    connect(auto_, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            model_->returnToAuto();
        }
    });
    row->addWidget(auto_);
    auto* separator = new QWidget(this);
    separator->setFixedSize(1, 20);
    separator->setAutoFillBackground(true);
    QPalette pal = separator->palette();
    pal.setColor(QPalette::Window, theme.hairline);
    separator->setPalette(pal);
    row->addWidget(separator);
    // The slot chips get a container of their own, so that rebuild() can delete and replace all of
    // its chips without touching Auto or the separator.
    slots_ = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(slots_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(3);
    row->addWidget(slots_, 1);
    // A change of the pinned slots or of the custom presets can change which chips exist, so it
    // rebuilds them. A change of the model moves the selection alone.
    connect(&settings, &AppSettings::widgetSlotsChanged, this, &PanelPresetRow::rebuild);
    connect(&settings, &AppSettings::customPresetsChanged, this, &PanelPresetRow::rebuild);
    connect(&model, &SheetModel::changed, this, &PanelPresetRow::refresh);
    rebuild();
}

QList<PanelPresetChip*> PanelPresetRow::slotChips() const {
    return slots_->findChildren<PanelPresetChip*>(QString(), Qt::FindDirectChildrenOnly);
}

void PanelPresetRow::rebuild() {
    // Changes of the pinned slots run in the panel's spring: a chip that stays glides to its new place,
    // one that goes fades where it was, a new one fades in.
    const auto spring = MotionTiming::standardSpring();
    // Has to be read before the old chips are deleted, since the new ones are matched by name to
    // the places those held.
    const auto places = placesByName(slots_->layout());
    const auto entries = SlotPreset::resolve(settings_.widgetSlots(), settings_.customPresets());
    auto pinned = [&entries](const QString& id) {
        return std::any_of(entries.begin(), entries.end(),
                           [&id](const SlotPreset& entry) { return toQString(entry.id) == id; });
    };
    for (PanelPresetChip* chip : slotChips()) {
        // A chip's object name is its preset's id, which is how chips and entries find each other
        // here and in refresh().
        if (!pinned(chip->objectName())) {
            transitionOut(chip, PresenceTransition::fade(), spring);
        }
        // Chips that stay pinned are deleted as well and made anew below, so a changed label or
        // preset is picked up. Deleting at once takes them out of the layout and out of
        // slotChips() before the new ones are added. A chip that goes must start its fade before
        // this, while it still exists.
        delete chip;
    }
    std::vector<PanelPresetChip*> arriving;
    for (const SlotPreset& entry : entries) {
        auto* chip = new PanelPresetChip(toQString(entry.label), false, theme_, slots_);
        chip->setObjectName(toQString(entry.id));
        // The entry is captured by value because the list it comes from is gone by the time of a
        // click.
        connect(chip, &QAbstractButton::clicked, this, [this, entry] {
            if (model_) {
                entry.apply(*model_);
            }
        });
        slots_->layout()->addWidget(chip);
        // A name without an old place belongs to a chip that was not there before. It fades in at
        // the end; the others slide.
        if (!places.contains(chip->objectName())) {
            arriving.push_back(chip);
        }
    }
    // The order matters: the chips get their selection, then they are shown, as widgets added to a
    // visible parent start out hidden in Qt, and the movements come last, when the chips have
    // their new places to move to.
    refresh();
    showPendingWidgets(slots_->layout());
    slideFromPlaces(slots_->layout(), places, spring);
    for (PanelPresetChip* chip : arriving) {
        transitionIn(chip, PresenceTransition::fade(), spring);
    }
}

// The slots are resolved again on each call, so the selection is judged by the present settings
// and not by what the chips were built from.
void PanelPresetRow::refresh() {
    if (!model_) {
        return;
    }
    auto_->setSelected(SlotPreset::autoSelected(*model_));
    const auto entries = SlotPreset::resolve(settings_.widgetSlots(), settings_.customPresets());
    for (PanelPresetChip* chip : slotChips()) {
        for (const SlotPreset& entry : entries) {
            if (toQString(entry.id) == chip->objectName()) {
                chip->setSelected(entry.selected(*model_));
            }
        }
    }
}

void PanelPresetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), 9), theme_.well);
}

// --- link chip ---

PanelLinkChip::PanelLinkChip(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), model_(&model), theme_(theme), link_(new SpringAnimation(this)) {
    connect(link_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // A new chip opens in its resting look, without animating into it.
    link_->jumpTo(model.linkedFans() ? 1 : 0);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setChecked(model.linkedFans());
    setFixedHeight(22);
    auto sync = [this] {
        // Only a change of the link repaints (the model publishes ten times a second while figures ease).
        const bool linked = model_ && model_->linkedFans();
        // The name test is for the first call from the constructor: target and check are already
        // right by then, and without it the accessible name would stay unset. The check test
        // catches a click whose toggle the model has not followed.
        if (model_ &&
            (link_->target() != (linked ? 1 : 0) || isChecked() != linked || accessibleName().isEmpty())) {
            const QSignalBlocker quiet(this);
            setChecked(model_->linkedFans());
            setAccessibleName(toQString(model_->linkedFans() ? L("linked") : L("independent")));
            link_->setTarget(model_->linkedFans() ? 1 : 0);
            // The two labels differ in width, so the size asked for changes with the link.
            updateGeometry();
            update();
        }
    };
    connect(&model, &SheetModel::changed, this, sync);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            // Inverts the model's own state and not isChecked(), which Qt has already toggled when
            // clicked is emitted. sync then sets the check to what the model says.
            model_->setLinkedFans(!model_->linkedFans());
        }
    });
    sync();
}

// The parts from left to right are 9 of padding, the symbol's 10, a gap of 6, the text and 9 of
// padding: a text 40 wide gives 74. paintEvent uses the same offsets.
QSize PanelLinkChip::sizeHint() const {
    const bool linked = model_ && model_->linkedFans();
    const QString label = toQString(linked ? L("linked") : L("independent"));
    return {int(std::ceil(9 + 10 + 6 + textWidth(label, Fonts::plain(10)) + 9)), 22};
}

void PanelLinkChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side, so that the outline, 1 wide and centred on its path, lies
    // fully within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The chip changes in the panel's spring: fill, outline and ink blend, the two labels cross-fade.
    const double s = std::clamp(link_->value(), 0.0, 1.0);
    if (s > 0) {
        p.fillPath(capsule(box), blendColour(Qt::transparent, theme_.accentSoft, s));
    }
    p.setPen(QPen(blendColour(theme_.hairline, theme_.accent, s), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule(box));
    const QColor ink = blendColour(theme_.textSecondary, theme_.textPrimary, s);
    p.setFont(Fonts::plain(10));
    crossFade(p, s, [&](bool on) {
        // Centred on the height: at 22 the symbol covers 6 to 16. It is drawn along with its
        // label, so both change in the same cross-fade.
        Symbols::draw(p, on ? "link" : "link.badge.plus", QRectF(9, height() / 2.0 - 5, 10, 10), ink);
        p.setPen(ink);
        p.drawText(QRectF(9 + 10 + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   toQString(on ? L("linked") : L("independent")));
    });
    // The keyboard's ring inside the outline, which is already the accent's colour while linked.
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(theme_.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule(box.adjusted(1, 1, -1, -1)));
    }
}

} // namespace norlo
