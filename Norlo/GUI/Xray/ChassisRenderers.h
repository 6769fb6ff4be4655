#pragma once
// The renderer each chassis family draws with in the host view.

#include "NorloCore/ChassisFamily.h"

namespace norlo {

class ChassisRenderer;

// The family's shared renderer, or nullptr for the laptop (it has a view of its own) and for families
// whose renderer is not there yet (the overview card shows a placeholder for them).
const ChassisRenderer* chassisRendererFor(ChassisFamily family);

} // namespace norlo
