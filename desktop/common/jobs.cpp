#include "desktop/common/jobs.h"

#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <algorithm>

namespace kolvex {

namespace {

bool writes(Job k) { return k == Job::Repricing || k == Job::Deletion; }

bool reads(Job k) { return k == Job::Print || k == Job::Export || k == Job::MeterCount || k == Job::LimitCheck; }

// The rows of a window: its display and its deletion.
bool ownRows(Job k) { return k == Job::Display || k == Job::Deletion; }

// Whether a running job keeps a job of the kind, of window, from beginning.
bool excludes(const RunningJob &running, Job kind, const QObject *window) {
    if (window && running.window == window) return true;
    if (writes(kind) && (writes(running.kind) || reads(running.kind))) return true;
    if (writes(running.kind) && reads(kind)) return true;
    return kind == Job::LimitCheck && running.kind == Job::LimitCheck;
}

// The running job that excludes one of the kind, of window; nullptr: none.
const RunningJob *excluding(Job kind, const QObject *window) {
    const QList<RunningJob> &jobs = state().Jobs;
    const auto found = std::find_if(jobs.cbegin(), jobs.cend(), [&](const RunningJob &r) { return excludes(r, kind, window); });
    return found == jobs.cend() ? nullptr : &*found;
}

// Refused: message 190, but for a window's own rows asked for while it
// handles them (the window shows what is due once its job ends).
bool refused(Job kind, const QObject *window) {
    const RunningJob *by = excluding(kind, window);
    if (!by) return false;
    const bool windowsOwn = window && by->window == window && ownRows(kind) && ownRows(by->kind);
    if (!windowsOwn) platform::MsgBox(kvshared::Citaj_Poraka(190));
    return true;
}

// Gives the job back when the last copy of its hold goes.
struct Mark {
    Mark(quint64 n, Job k) : number(n), kind(k) {}
    Mark(const Mark &) = delete;
    Mark &operator=(const Mark &) = delete;
    const quint64 number;
    const Job kind;
    ~Mark() {
        state().Jobs.removeIf([this](const RunningJob &r) { return r.number == number; });
        if (kind == Job::Repricing) emit EndedJobs().RepricingEnded();
    }
};

} // namespace

JobHold BeginJob(Job kind, QObject *window) {
    if (refused(kind, window)) return nullptr;
    // Numbered across the state's resets, so that a hold that outlives one
    // never gives back a later job.
    static quint64 begun = 0;
    const quint64 number = ++begun;
    state().Jobs.append({kind, window, number});
    return std::make_shared<Mark>(number, kind);
}

bool JobRefused(Job kind, const QObject *window) { return refused(kind, window); }

JobEnds &EndedJobs() {
    static JobEnds ends;
    return ends;
}

bool WindowBusy(const QObject *window) {
    const QList<RunningJob> &jobs = state().Jobs;
    return window && std::any_of(jobs.cbegin(), jobs.cend(), [&](const RunningJob &r) { return r.window == window; });
}

bool JobRunning(Job kind, const QObject *window) {
    const QList<RunningJob> &jobs = state().Jobs;
    return std::any_of(jobs.cbegin(), jobs.cend(),
                       [&](const RunningJob &r) { return r.kind == kind && (!window || r.window == window); });
}

} // namespace kolvex
