// The setup tool's state is reset before every test of this program.
#include "common/fixture.h"
#include "setup/state.h"

namespace {
const fixture::StateReset prelinState([] { prelin::state().reset(); });
} // namespace
