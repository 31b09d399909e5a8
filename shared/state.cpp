/*
 * Holds the library's single State, created on first use.
 */
#include "shared/state.h"

namespace kvshared {

State &state() {
    static State s;
    return s;
}

} // namespace kvshared
