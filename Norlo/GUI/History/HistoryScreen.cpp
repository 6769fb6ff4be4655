/*
 * Joins the range picker, the totals and the grid of chart cards to the model and the settings.
 * Changes in either are gathered into one queued refresh, which takes a snapshot of what should be
 * shown and hands it to the cards only if it differs from the last; a new range or theme rebuilds
 * at once. A separate timer moves the charts' time between samples and runs only while the screen
 * can be seen. The chart editor is opened from here too, and what it saves or deletes goes through
 * the settings and so comes back as a rebuild.
 */
#include "Norlo/GUI/History/HistoryScreen.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/History/ChartGeometry.h"
#include "Norlo/GUI/History/ChartList.h"
#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/TotalsCard.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

namespace {

// The labels follow allCases, whose order is that of the raw values, so a picker index and
// int(range) mean the same range in both directions.
QStringList rangeLabels() {
    QStringList labels;
    for (HistoryRange range : HistoryRanges::allCases) {
        labels << QString::fromStdString(HistoryRanges::label(range));
    }
    return labels;
}

} // namespace

HistoryScreen::HistoryScreen(SheetModel& model, const Theme& theme, HistoryRange initialRange,
                             AppSettings* settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings != nullptr ? *settings : AppSettings::shared()),
      theme_(theme), range_(initialRange),
      picker_(new SegmentedRow(rangeLabels(), rangeMinWidth, int(initialRange),
                               [this](int index) { setRange(HistoryRanges::forPickerIndex(index)); })),
      grid_(new HistoryCardGrid) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(spacing));
    totals_ = new TotalsCard;
    // A screen reader hears the ranges as one group of choices.
    picker_->setAccessibleName(QString::fromStdString(L("Range")));
    layout->addWidget(picker_, 0, Qt::AlignLeft);
    layout->addWidget(totals_);
    layout->addWidget(grid_);
    layout->addStretch(1);
    picker_->setTheme(theme_);

    grid_->storeOrder = [this](const std::vector<std::string>& ids) { settings_.setHistoryCardOrder(ids); };
    grid_->newChart = [this] { openNewChart(); };

    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &HistoryScreen::tick);

    connect(&model_, &SheetModel::changed, this, &HistoryScreen::scheduleRebuild);
    // A settings change rebuilds in full: the cards' actions hold the charts as they were.
    const auto settingsChanged = [this] {
        // Without a snapshot refresh has nothing to compare with, so it applies the new one even
        // if every card would look the same.
        shown_.reset();
        scheduleRebuild();
    };
    connect(&settings_, &AppSettings::customChartsChanged, this, settingsChanged);
    connect(&settings_, &AppSettings::historyCardOrderChanged, this, settingsChanged);
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, settingsChanged);
    connect(&settings_, &AppSettings::languageChanged, this, settingsChanged);
    // The first fill comes last, as apply needs the totals card and the grid in place.
    rebuild();
}

// The editor's callbacks capture this screen, so the editor is destroyed here, while the members
// they use still exist.
HistoryScreen::~HistoryScreen() {
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    delete sheet_;
}

// range_ is set before the picker is told, so a callback from the picker with the same index would
// end at the first test. The timer is brought up to date as well, since its interval depends on
// the range's bucket.
void HistoryScreen::setRange(HistoryRange range) {
    if (range_ == range) {
        return;
    }
    range_ = range;
    picker_->setSelectedIndex(int(range));
    rebuild();
    updateTimer();
}

void HistoryScreen::setTheme(const Theme& theme) {
    theme_ = theme;
    picker_->setTheme(theme_);
    rebuild();
}

ChartWindow HistoryScreen::chartWindow() const {
    const HistoryBuffers& history = model_.history();
    return ChartWindow::of(range_, history.totalSamples, history.lastSampleAt);
}

// The history is passed by pointer and the two functions capture this screen, so the result is
// meant for use at once and not for keeping.
ChartSpecInputs HistoryScreen::specInputs() const {
    ChartSpecInputs in;
    in.history = &model_.history();
    in.displayTemp = model_.displayTemp();
    in.fanDisplayRpms = model_.fanDisplayRpms();
    in.respondingFanIndices = model_.respondingFanIndices();
    in.sensors = model_.sensorsList();
    in.charts = settings_.customCharts();
    in.unit = settings_.temperatureUnit();
    in.locale = NumberLocale::current();
    in.series = [this](const CustomChart& chart) { return model_.series(chart); };
    in.sampleCount = [this](const CustomChart& chart) { return std::int64_t(model_.sampleCount(chart)); };
    return in;
}

// With 6 specs and 2 custom charts, first is 4, and specs 4 and 5 get the edit actions. This
// relies on one spec for each stored chart, at the end of the list. Each action holds a copy of
// its chart, which is why a change of the settings must replace the actions.
std::vector<ChartSpec> HistoryScreen::specs() {
    const ChartSpecInputs in = specInputs();
    std::vector<ChartSpec> all = ChartSpecs::all(in, chartWindow(), theme_);
    // The custom specs follow the built-ins in stored order: give each its edit action.
    const std::size_t first = all.size() - in.charts.size();
    for (std::size_t i = 0; i < in.charts.size(); ++i) {
        const CustomChart chart = in.charts[i];
        all[first + i].edit = [this, chart] { openEditor(chart, false); };
    }
    return all;
}

// However many changes arrive before control returns to the event loop, one refresh serves them
// all. The flag is tested again when the call runs, because a direct rebuild in between has
// cleared it and left nothing to do.
void HistoryScreen::scheduleRebuild() {
    if (rebuildPending_) {
        return;
    }
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) {
            refresh();
        }
    });
}

// The theme is not compared, since setTheme rebuilds without asking. The form of std::equal with
// both ends also tells lists of different lengths apart.
bool HistoryScreen::Shown::same(const Shown& other) const {
    return window == other.window && order == other.order && chartLimitReached == other.chartLimitReached &&
           totals == other.totals && totalsSubtitle == other.totalsSubtitle &&
           std::equal(specs.begin(), specs.end(), other.specs.begin(), other.specs.end(),
                      &ChartSpecs::drawnAlike);
}

HistoryScreen::Shown HistoryScreen::shownNow() {
    Shown shown;
    shown.specs = specs();
    shown.window = chartWindow();
    shown.order = settings_.historyCardOrder();
    shown.chartLimitReached = settings_.customCharts().size() >= CustomChart::maxCharts;
    shown.totals =
        TotalsRules::entries(model_.totals(), settings_.temperatureUnit(), NumberLocale::current());
    shown.totalsSubtitle = TotalsRules::subtitle(model_.totals());
    return shown;
}

// Every full update ends here, from rebuild or refresh. Clearing the flag turns a refresh still in
// the queue into nothing, and the snapshot is moved into shown_ last because the calls before it
// still read it.
void HistoryScreen::apply(Shown shown) {
    rebuildPending_ = false;
    totals_->setContent(shown.totals, shown.totalsSubtitle, theme_);
    grid_->setContent(shown.specs, shown.window, theme_, shown.order, shown.chartLimitReached);
    if (auto* editor = qobject_cast<CustomChartEditor*>(sheet_.data())) {
        editor->setReadings(model_.sensorsList());
        editor->setStoredCharts(settings_.customCharts().size());
    }
    shown_ = std::move(shown);
}

void HistoryScreen::rebuild() {
    apply(shownNow());
}

void HistoryScreen::refresh() {
    // The model publishes ten times a second while its figures move, and the cards with their shadows are
    // costly to repaint: a publication that changes nothing they show leaves them alone.
    Shown shown = shownNow();
    if (shown_ && shown_->same(shown)) {
        rebuildPending_ = false;
        // An open editor gets the live readings even when no card changes. Its count of stored
        // charts needs no update here: a change of the charts drops the snapshot and so goes
        // through apply.
        if (auto* editor = qobject_cast<CustomChartEditor*>(sheet_.data())) {
            editor->setReadings(model_.sensorsList());
        }
        return;
    }
    apply(std::move(shown));
}

// After setCompactLayout(true) a resize leaves the totals card as it is; otherwise the screen's
// width decides.
void HistoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!compactLayout_) {
        totals_->setCompact(width() < compactWidth);
    }
}

void HistoryScreen::setCompactLayout(bool compact) {
    compactLayout_ = compact;
    totals_->setCompact(compact);
}

void HistoryScreen::tick() {
    grid_->setNow(model_.clock().now());
}

// Safe to call again at any time: a timer already in the right state is left running or stopped.
// The interval is set only when it differs, because setting it on an active QTimer starts its wait
// afresh.
void HistoryScreen::updateTimer() {
    const bool run = isOnScreen(this) && !reduceMotion();
    const int interval = ChartGeometry::refreshIntervalMs(double(HistoryRanges::bucket(range_)));
    if (timer_.interval() != interval) {
        timer_.setInterval(interval);
    }
    if (run && !timer_.isActive()) {
        // Catches up at once after a pause, rather than showing the old time for one more
        // interval.
        tick();
        timer_.start();
    } else if (!run && timer_.isActive()) {
        timer_.stop();
    }
}

// Minimising the window sends this widget no hide event of its own, so the window is watched as
// well. It is looked up at each show, since the screen may have been moved to another window, and
// the filter moves with it.
void HistoryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* w = window();
    if (w != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = w;
        if (w != nullptr && w != this) {
            w->installEventFilter(this);
        }
    }
    updateTimer();
}

void HistoryScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

// Only observes: the event always goes on to the base class and is not held back.
bool HistoryScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        const auto type = event->type();
        if (type == QEvent::WindowStateChange || type == QEvent::Show || type == QEvent::Hide) {
            // After the change has taken effect.
            QTimer::singleShot(0, this, &HistoryScreen::updateTimer);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryScreen::openNewChart() {
    openEditor(ChartList::newDraft(settings_.customCharts(), std::int64_t(Theme::chartPalette().size())),
               true);
}

// A presentEditor that is set takes the place of the sheet: showEditorSheet doesn't run, so
// neither the opener nor its slot is recorded.
void HistoryScreen::openEditor(const CustomChart& chart, bool isNew) {
    isNewChart_ = isNew;
    editing_ = chart;
    if (presentEditor) {
        presentEditor(chart, isNew);
    } else {
        showEditorSheet(chart, isNew);
    }
}

// When ChartList::saved gives no list, neither the settings nor the model is touched, and the
// false result tells onSave to keep the sheet.
bool HistoryScreen::save(const CustomChart& chart) {
    const auto saved = ChartList::saved(settings_.customCharts(), chart);
    if (!saved) {
        return false;
    }
    settings_.setCustomCharts(*saved);
    model_.refreshChartSeries();
    return true;
}

void HistoryScreen::deleteChart(const CustomChart& chart) {
    // The stored card order is left as it is: an id it names that no chart has any more is skipped when
    // the cards are arranged.
    settings_.setCustomCharts(ChartList::deleted(settings_.customCharts(), chart.id));
    model_.refreshChartSeries();
}

// Computed from the model's series for the draft as it stands, so a chart can be previewed before
// it is stored.
std::vector<double> HistoryScreen::preview(const CustomChart& chart) const {
    return ChartAggregate::rebuilt(model_.customSeries(), chart, ChartList::previewSamples).values();
}

void HistoryScreen::closeEditor() {
    editing_.reset();
    if (sheet_) {
        // Hidden rather than closed: closing a dialog asks it to cancel, which comes back here.
        sheet_->hide();
        // The call often comes from one of the editor's own callbacks, so deleting it at once
        // would destroy the object whose code is still running. Clearing sheet_ makes a second
        // call do nothing more and keeps later refreshes away from the old editor.
        sheet_->deleteLater();
        sheet_.clear();
        returnFocus();
    }
}

// If the card in slot 2 of three was deleted, two cards are left and slot 2 is past the end, so
// the tile takes the focus, or the screen itself when the tile can't be reached by Tab. Had slot 0
// gone, the card that moved into it would take the focus.
void HistoryScreen::returnFocus() {
    QWidget* back = opener_;
    if (back == nullptr || !back->isVisible()) {
        // The opener's chart was deleted: the card now in its place, or the tile after the last.
        const std::vector<HistoryChartCard*> cards = grid_->cardsInOrder();
        if (openerSlot_ && *openerSlot_ < cards.size()) {
            back = cards[*openerSlot_];
        } else if ((grid_->tile()->focusPolicy() & Qt::TabFocus) != 0) {
            back = grid_->tile();
        } else {
            back = this;
        }
    }
    restoreFocus(back, openedByKeys_);
}

void HistoryScreen::showEditorSheet(const CustomChart& chart, bool isNew) {
    // A sheet still open is replaced without returnFocus, as the new one takes the keyboard next.
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
    }
    auto* editor = new CustomChartEditor(
        chart, theme_, model_.sensorsList(), isNew, settings_.customCharts().size(),
        [this](const CustomChart& c) { return preview(c); }, &settings_, this);
    // The editor is created with this screen as its parent; the flag makes it a window of its own
    // instead of a widget drawn inside the screen.
    editor->setWindowFlag(Qt::Dialog);
    editor->setWindowModality(Qt::WindowModal);
    editor->onCancel = [this] { closeEditor(); };
    editor->onSave = [this](const CustomChart& edited) {
        // A chart that could not be stored keeps the sheet open with its draft.
        if (save(edited)) {
            closeEditor();
        }
    };
    // Deletes by the id of the chart the sheet was opened with, so edits made in the draft play no
    // part.
    editor->onDelete = [this, chart] {
        deleteChart(chart);
        // The card goes now, while the keyboard is on the sheet, rather than from under it afterwards.
        rebuild();
        closeEditor();
    };
    // Where the keyboard goes back to once the sheet closes: the card or tile that opened it.
    opener_ = QApplication::focusWidget();
    openedByKeys_ = opener_ && hasKeyboardFocus(opener_);
    openerSlot_.reset();
    const std::vector<HistoryChartCard*> cards = grid_->cardsInOrder();
    if (const auto at = std::find(cards.begin(), cards.end(), opener_.data()); at != cards.end()) {
        openerSlot_ = std::size_t(at - cards.begin());
    }
    sheet_ = editor;
    // Shown only after the opener is recorded, because the sheet takes the keyboard focus and
    // focusWidget would then name something inside it.
    editor->show();
}

} // namespace norlo
