#include "desktop/interactive/filterbuilder.h"

namespace kolvex {

QString Izgradi_SQL(const FilterPages &, Uslovi &) { return {}; }

} // namespace kolvex
