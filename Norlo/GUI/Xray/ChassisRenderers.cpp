/*
 * Maps a chassis family to its renderer's shared instance, so callers borrow the pointer and must
 * not delete it.
 */
#include "Norlo/GUI/Xray/ChassisRenderers.h"

#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"

namespace norlo {

const ChassisRenderer* chassisRendererFor(ChassisFamily family) {
    // With no default label, a compiler that checks enum switches can warn when a new family is
    // missing.
    switch (family) {
    case ChassisFamily::neutral:
        return &NeutralXray::shared();
    case ChassisFamily::imacChin:
        return &ChinXray::shared();
    case ChassisFamily::miniSection:
        return &MiniSectionXray::shared();
    case ChassisFamily::studioSection:
        return &StudioSectionXray::shared();
    case ChassisFamily::laptop:
        break;
    }
    return nullptr;
}

} // namespace norlo
