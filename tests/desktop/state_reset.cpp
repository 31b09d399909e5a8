// The desktop application's state is reset before every test of this program.
#include "common/fixture.h"
#include "desktop/state.h"

namespace {
const fixture::StateReset kolvexState([] { kolvex::state().reset(); });
} // namespace
