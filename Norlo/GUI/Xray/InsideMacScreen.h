#pragma once
// The overview screen: one card "Inside this Mac" with the chassis X-ray of the machine (or of the
// previewed family), a line on its airflow path or the chassis picker, and the airflow detail control.

#include <optional>
#include <string>

#include <QPixmap>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "NorloCore/ChassisFamily.h"
#include "NorloCore/ChassisLayout.h"

class QLabel;
class QPushButton;

namespace norlo {

class AppSettings;
class ChassisSelectionModel;
class SpringAnimation;
struct Theme;
class XrayChipRow;
class XraySchematic;
class XraySchematicFrame;
struct ScreenContext;

class InsideMacScreen : public QWidget {
    Q_OBJECT
public:
    InsideMacScreen(SheetModel& model, AppSettings& settings, ChassisSelectionModel& selection,
                    bool darkScheme, bool demo, QWidget* parent = nullptr);
    // `hardwareIdentifier` stands in for the machine's model identifier (tests, snapshots).
    InsideMacScreen(SheetModel& model, AppSettings& settings, ChassisSelectionModel& selection,
                    bool darkScheme, bool demo, std::optional<std::string> hardwareIdentifier,
                    QWidget* parent = nullptr);

    // The overview screen of the main window: the shared selection, the window's scheme and demo switch,
    // following the window's theme.
    static InsideMacScreen* forWindow(const ScreenContext& context, QWidget* parent);

    void setDarkScheme(bool dark);

    ChassisFamily family() const { return family_; }
    int fanCount() const;
    XrayChipRow* picker() const { return picker_; }
    XrayChipRow* airflowControl() const { return airflow_; }
    XraySchematic* schematic() const { return schematic_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QPushButton* simulateButton() const { return simulate_; }

    // The line under the title for a family and fan count (localised).
    static std::string subtitle(ChassisFamily family, int fanCount);
    static QString pickerLabel(ChassisFamily family);

    static constexpr int spacing = 14;
    static constexpr double cardCorner = 14;
    static constexpr double frameCorner = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshAirflow();
    void refreshSimulate();
    void applyTheme();
    void replaceSchematic(bool animated);

    SheetModel& model_;
    AppSettings& settings_;
    ChassisSelectionModel& selection_;
    bool dark_;
    std::optional<std::string> identifier_;
    ChassisFamily family_ = ChassisFamily::neutral;
    int fanCount_ = -1;

    QWidget* card_ = nullptr;
    // The card's blurred shadow: the drawing inside the card repaints up to 20 times a second, and the
    // screen beneath it with it.
    PaintCache shadow_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    XrayChipRow* picker_ = nullptr;
    XrayChipRow* airflow_ = nullptr;
    XraySchematicFrame* frame_ = nullptr;
    XraySchematic* schematic_ = nullptr;
    QPushButton* simulate_ = nullptr;
};

} // namespace norlo
