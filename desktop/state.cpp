/*
 * Gives one State object, created on first use and shared by every caller.
 */
#include "desktop/state.h"

namespace kolvex {

State &state() {
    static State s;
    return s;
}

} // namespace kolvex
