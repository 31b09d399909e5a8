// The setup tool's program-wide values, in one object; tests reset it before
// every case.
#pragma once

#include <QString>

namespace prelin {

struct State {
    // Paths of the two configuration files (the program folder joined with
    // the names), set by Definiraj_Pateki.
    QString Pateka_KVL;
    QString Pateka_KVX;

    void reset() { *this = State(); }
};

// The one state of the tool.
State &state();

} // namespace prelin
