#include "Norlo/GUI/Xray/ChassisRenderers.h"

#include "Norlo/GUI/Xray/NeutralXray.h"

namespace norlo {

const ChassisRenderer* chassisRendererFor(ChassisFamily family) {
    switch (family) {
    case ChassisFamily::neutral:
        return &NeutralXray::shared();
    case ChassisFamily::laptop:
    case ChassisFamily::imacChin:
    case ChassisFamily::miniSection:
    case ChassisFamily::studioSection:
        break;
    }
    return nullptr;
}

} // namespace norlo
