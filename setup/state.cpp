/*
 * Keeps the tool's single State, built on first call and shared.
 */
#include "setup/state.h"

namespace prelin {

State &state() {
    static State s;
    return s;
}

} // namespace prelin
