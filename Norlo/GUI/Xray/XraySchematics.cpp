// Which drawing the overview card shows for each chassis family.
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/XrayPlaceholder.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent) {
    switch (family) {
    case ChassisFamily::laptop:
        return new InsideMacXray(model, settings, lightScheme, parent);
    case ChassisFamily::imacChin:
    case ChassisFamily::miniSection:
    case ChassisFamily::studioSection:
    case ChassisFamily::neutral:
        break;
    }
    return new XrayPlaceholder(family, model, lightScheme, parent);
}

} // namespace norlo
