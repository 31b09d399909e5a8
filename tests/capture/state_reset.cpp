// The capture service's state is reset before every test of this program.
#include "capture/state.h"
#include "common/fixture.h"

namespace {
const fixture::StateReset sentrelState([] { sentrel::state().reset(); });
} // namespace
