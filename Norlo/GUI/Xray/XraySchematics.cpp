// Which drawing the overview card shows for each chassis family.
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/XrayPlaceholder.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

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
