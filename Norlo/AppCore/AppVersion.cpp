/*
 * Supplies the version text from the NORLO_VERSION macro at compile time.
 */
#include "Norlo/AppCore/AppVersion.h"

namespace norlo {

std::string AppVersion::shortVersion() { return NORLO_VERSION; }

} // namespace norlo
