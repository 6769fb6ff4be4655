// What the drawings share (leaving an inspection from the keyboard), and which drawing the overview card
// shows for each chassis family.
#include <QApplication>
#include <QKeyEvent>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayPlaceholder.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

void XraySchematic::keyPressEvent(QKeyEvent* event) {
    const std::optional<int> fan = focusedFan();
    if (event->key() == Qt::Key_Escape && fan) {
        // Asked before the way out starts: the card going away moves the focus on by itself, and the
        // keyboard's ring with it.
        QWidget* const had = QApplication::focusWidget();
        const bool byKeys = had != nullptr && hasKeyboardFocus(had);
        endInspection();
        if (XrayFanTarget* t = target(*fan)) {
            restoreFocus(t, byKeys);
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent) {
    if (family == ChassisFamily::laptop) {
        return new InsideMacXray(model, settings, lightScheme, parent);
    }
    if (const ChassisRenderer* renderer = chassisRendererFor(family)) {
        return new ChassisXrayView(model, settings, *renderer, lightScheme, parent);
    }
    // A family whose renderer is not there yet.
    return new XrayPlaceholder(family, model, lightScheme, parent);
}

} // namespace norlo
