/*
 * Closes the queue file's descriptor and keeps the service's single State.
 */
#include "capture/state.h"

#include <unistd.h>

namespace sentrel {

void QueueFile::close() {
    if (fd >= 0) ::close(fd);
    // With fd at -1, a later close or the destructor does nothing.
    fd = -1;
}

State &state() {
    static State s;
    return s;
}

} // namespace sentrel
