// The setup tool's program-wide values, in one object; tests reset it before
// every case.
#pragma once

#include <QString>

namespace prelin {

struct State {
    // Paths of the two configuration files (the program folder joined with
    // the names), set by DefinePaths.
    QString KvlPath;
    QString KvxPath;

    void reset() { *this = State(); }
};

// The one state of the tool.
State &state();

} // namespace prelin
