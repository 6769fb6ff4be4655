// Which drawing the overview card shows for each chassis family.
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/XrayPlaceholder.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent) {
    if (family == ChassisFamily::laptop) {
        return new InsideMacXray(model, settings, lightScheme, parent);
    }
    // Families without a renderer keep the placeholder (the host view for the others is on its way).
    return new XrayPlaceholder(family, model, lightScheme, parent);
}

} // namespace norlo
