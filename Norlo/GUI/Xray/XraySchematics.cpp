// What the drawings share (leaving an inspection from the keyboard), and which drawing the overview card
// shows for each chassis family.
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayPlaceholder.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

void XraySchematic::keyPressEvent(QKeyEvent* event) {
    // Reached when the window's shortcut does not take the key (a window not yet active).
    if (event->key() == Qt::Key_Escape && focusedFan()) {
        leaveInspectionByKeys();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void XraySchematic::followInspection() {
    if (escape_ == nullptr) {
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
        connect(escape_, &QShortcut::activated, this, [this] { leaveInspectionByKeys(); });
    }
    // Only while a fan is inspected: other parts of the window keep their own Escape.
    escape_->setEnabled(focusedFan().has_value());
}

void XraySchematic::leaveInspectionByKeys() {
    const std::optional<int> fan = focusedFan();
    if (!fan) {
        return;
    }
    // Asked before the way out starts: the card going away moves the focus on by itself, and the keyboard's
    // ring with it. Focus the keyboard took elsewhere in the window stays there.
    QWidget* const had = QApplication::focusWidget();
    const bool inside = had != nullptr && isAncestorOf(had);
    const bool byKeys = inside && hasKeyboardFocus(had);
    endInspection();
    if (XrayFanTarget* t = target(*fan); t != nullptr && inside) {
        restoreFocus(t, byKeys);
    }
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
