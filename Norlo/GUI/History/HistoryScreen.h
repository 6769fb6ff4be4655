#pragma once
// The history screen: the range picker, the session totals and the grid of chart cards, rebuilt from the
// model's buffers and the settings whenever either publishes a change. One refresh timer advances every
// card's scroll while the screen is on screen; the custom chart editor opens over it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Norlo/GUI/History/ChartSpec.h"
#include "Norlo/GUI/History/HistoryRange.h"
#include "Norlo/GUI/History/TotalsRules.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class AppSettings;
class HistoryCardGrid;
class SegmentedRow;
class SheetModel;
class TotalsCard;

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 14;
    static constexpr double rangeMinWidth = 48;
    // Narrower than this, the totals stand two by two.
    static constexpr int compactWidth = 830;

    // No settings: the shared store.
    HistoryScreen(SheetModel& model, const Theme& theme, HistoryRange initialRange = HistoryRange::oneMinute,
                  AppSettings* settings = nullptr, QWidget* parent = nullptr);
    ~HistoryScreen() override;

    HistoryRange range() const { return range_; }
    void setRange(HistoryRange range);
    void setTheme(const Theme& theme);
    // The window's narrow layout: the totals stand two by two. Until the window says, the screen's own
    // width decides.
    void setCompactLayout(bool compact);

    // The geometry of the selected range and the specs of every card, as of now.
    ChartWindow chartWindow() const;
    // Not const: the custom specs carry actions that open the editor on this screen.
    std::vector<ChartSpec> specs();
    ChartSpecInputs specInputs() const;

    // Opens the editor on a new draft (the new-chart tile) or on a stored chart (a card's edit button).
    void openNewChart();
    void openEditor(const CustomChart& chart, bool isNew);
    // The chart open in the editor, if any.
    const std::optional<CustomChart>& editing() const { return editing_; }
    bool isNewChart() const { return isNewChart_; }
    // Stores a chart (in place or appended) and refreshes the model's series; false when nothing could be
    // stored (a new chart while the most are stored).
    bool save(const CustomChart& chart);
    void deleteChart(const CustomChart& chart);
    // The editor's preview: the last minute of a draft's aggregate, °C.
    std::vector<double> preview(const CustomChart& chart) const;

    // Where the editor is shown; none: the screen's own sheet. Tests and the snapshot tool replace it.
    std::function<void(const CustomChart&, bool isNew)> presentEditor;

    HistoryCardGrid* grid() const { return grid_; }
    SegmentedRow* rangePicker() const { return picker_; }
    TotalsCard* totalsCard() const { return totals_; }
    QWidget* editorSheet() const { return sheet_; }
    bool refreshing() const { return timer_.isActive(); }
    int refreshInterval() const { return timer_.interval(); }
    // Rebuilds now instead of at the next turn of the event loop.
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the last rebuild put on screen, to tell a publication that changes nothing shown.
    struct Shown {
        std::vector<ChartSpec> specs;
        ChartWindow window;
        std::vector<std::string> order;
        bool chartLimitReached = false;
        std::array<TotalsRules::Entry, 4> totals;
        std::string totalsSubtitle;
        bool same(const Shown& other) const;
    };
    Shown shownNow();
    void apply(Shown shown);
    void scheduleRebuild();
    // A rebuild after a publication: skipped when nothing the screen shows changed.
    void refresh();
    void updateTimer();
    void tick();
    void showEditorSheet(const CustomChart& chart, bool isNew);
    void closeEditor();
    // Gives the keyboard back to the sheet's opener, with its ring when the keyboard opened it.
    void returnFocus();

    SheetModel& model_;
    AppSettings& settings_;
    Theme theme_;
    HistoryRange range_;
    std::optional<CustomChart> editing_;
    bool isNewChart_ = false;
    bool rebuildPending_ = false;
    std::optional<Shown> shown_;
    std::optional<bool> compactLayout_;

    SegmentedRow* picker_;
    TotalsCard* totals_ = nullptr;
    HistoryCardGrid* grid_;
    QTimer timer_;
    QPointer<QWidget> watchedWindow_;
    QPointer<QWidget> sheet_;
    QPointer<QWidget> opener_;
    bool openedByKeys_ = false;
    std::optional<std::size_t> openerSlot_; // the opener's place among the cards, when it was one
};

} // namespace norlo
