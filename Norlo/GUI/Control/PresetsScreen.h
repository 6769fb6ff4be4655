#pragma once
// The main window's presets page: an Auto card, the built-in and custom preset cards (a tap applies
// one; a custom card's pencil edits it), the tile that creates a preset in the editor sheet, and the
// chooser of the menu-bar panel's quick slots.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Control/PresetEditor.h"

namespace norlo {

class SpringAnimation;

class AppSettings;
class FlowChips;
class GlyphButton;
struct ScreenContext;
struct Theme;

// One card: title, "IN USE" when it drives the fans, a drawing and a note.
class PresetCard : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { automatic, builtIn, custom };
    using Edit = std::function<void(const CustomPreset&)>;
    PresetCard(SheetModel& model, const Theme& theme, Kind kind, std::optional<FanPreset> preset,
               std::optional<CustomPreset> custom, QWidget* parent = nullptr, Edit onEdit = {});
    bool inUse() const;
    // The pencil of a custom card (none on the others).
    QAbstractButton* editButton() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The note takes at most two lines; a longer one ends its second line with "…".
    static constexpr int noteLines = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SheetModel& model_;
    const Theme& theme_;
    Kind kind_;
    std::optional<FanPreset> preset_;
    std::optional<CustomPreset> custom_;
    // Follows the model: repaints when the card's printed or drawn content changes, not at every
    // publication.
    void follow();
    // The automatic card's speed line: its height in the drawing and its label.
    std::pair<double, QString> autoLine() const;

    SpringAnimation* use_ = nullptr; // 0 not in use … 1 in use
    GlyphButton* edit_ = nullptr;
    bool shownInUse_ = false;
    std::pair<double, QString> shownAutoLine_;
};

// The dashed "New preset" tile at the end of the grid.
class NewPresetTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 150;
    NewPresetTile(const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
};

class PresetsScreen : public QWidget {
    Q_OBJECT
public:
    PresetsScreen(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
                  QWidget* parent = nullptr);
    void setCompact(bool compact);
    const std::vector<PresetCard*>& cards() const { return cards_; }
    FlowChips* slotChips() const { return chips_; }
    NewPresetTile* newPresetTile() const { return tile_; }
    int columns() const;

    // The editor sheet while it is open.
    PresetEditor* editor() const { return editor_; }
    void openEditor(const CustomPreset& preset, bool isNew);
    // The draft the "New preset" tile opens.
    CustomPreset newDraft() const;
    // The readings handed to the editor: the model's, or one built from the steering sensor.
    std::vector<SensorReading> sensorList() const;
    // Stores what the editor hands back; a new preset also takes over the fans and a free quick slot.
    void save(const CustomPreset& preset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildCards();
    void refreshSlots();
    void closeEditor();

    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    bool compact_;
    QWidget* grid_ = nullptr;
    std::vector<PresetCard*> cards_;
    FlowChips* chips_ = nullptr;
    QWidget* slotHeader_ = nullptr;
    NewPresetTile* tile_ = nullptr;
    QPointer<QWidget> sheet_;
    QPointer<PresetEditor> editor_;
    // What had the keyboard when the editor opened, and whether the keyboard had put it there: it has
    // the focus back once the editor closes.
    QPointer<QWidget> opener_;
    bool openedByKeys_ = false;
    bool isNew_ = false;
};

QWidget* makePresetsScreen(const ScreenContext& context, QWidget* parent);

} // namespace norlo
