#include "capture/state.h"

namespace sentrel {

State &state() {
    static State s;
    return s;
}

} // namespace sentrel
