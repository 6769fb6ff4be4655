/*
 * Registers the interface factories for buttons, readouts and handles, in that order, so start-up
 * code needs one call.
 */
#include "Norlo/GUI/Kit/AccessibleFaces.h"

#include "Norlo/GUI/Kit/AccessibleButtons.h"
#include "Norlo/GUI/Kit/AccessibleHandles.h"
#include "Norlo/GUI/Kit/AccessibleReadouts.h"

namespace norlo {

void AccessibleFaces::install() {
    AccessibleButtons::install();
    AccessibleReadouts::installAccessibleReadouts();
    AccessibleHandles::installAccessibleHandles();
}

} // namespace norlo
