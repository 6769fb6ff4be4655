#pragma once
// The renderer each chassis family draws with in the host view.

#include "NorloCore/ChassisFamily.h"

namespace norlo {

class ChassisRenderer;

// The family's shared renderer for the host view, or nullptr for the laptop (it has a view of its own);
// a family without one would show the overview card's placeholder.
const ChassisRenderer* chassisRendererFor(ChassisFamily family);

} // namespace norlo
