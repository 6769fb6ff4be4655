#pragma once
// The one-line strip that says whether fan commands can be carried out and offers the next step: in the
// main window its button opens the helper sheet; in the panel it asks for the window's settings screen.

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/ControlStatusRules.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"

namespace norlo {

class SheetModel;
class SheetButton;
struct Theme;

class ControlStatusBand : public QWidget {
    Q_OBJECT
public:
    static constexpr double verticalPadding = 10;
    static constexpr double sidePadding = 24;
    static constexpr double spacing = 12;

    ControlStatusBand(SheetModel& model, const Theme& theme, bool inPanel, QWidget* parent = nullptr,
                      EnableControlSheet::Services services = {});

    void setTheme(const Theme& theme);
    // Changing where the band sits closes an open sheet.
    void setInPanel(bool inPanel);
    bool inPanel() const { return inPanel_; }
    // The driver's own reason when it keeps the fans to itself, else the availability's sentence.
    ControlBandText text() const;
    SheetButton* actionButton() const { return action_; }
    // The open sheet, while the user is being told about the helper.
    EnableControlSheet* sheet() const { return sheet_; }
    bool isExplaining() const { return sheet_ != nullptr; }
    void closeSheet();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A narrow host (the panel's card) gets the whole sentence on as many lines as it needs.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ControlAvailability availability() const;
    QRectF sentenceRect(int width, int height) const;
    void press();
    void refresh();

    SheetModel& model_;
    const Theme* theme_;
    bool inPanel_;
    EnableControlSheet::Services services_;
    SheetButton* action_;
    QPointer<EnableControlSheet> sheet_;
};

} // namespace norlo
