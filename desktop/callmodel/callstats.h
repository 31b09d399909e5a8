// Totals and statistics of a call list, from one aggregate pass of SQL over
// the list's condition in one state of the file, and the duration texts
// they are written in.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"

#include <QString>
#include <optional>

namespace kolvex {

// Seconds as hours ":" minutes "'" seconds and a double quote, without
// leading zeros (3725 gives 1:2'5").
QString Sekundi_vo_Tekst(long secondCount);
// The seconds of a duration text with or without leading zeros; error 5
// when ":", "'" or the closing double quote is missing or out of order.
long Tekst_vo_Sekundi(const QString &textValue);

// The figures of a list. A side that the search excludes (only incoming or
// only outgoing classes searched) is not computed and keeps its initial
// caption in the window: its flag is false.
struct CallStatistics {
    bool outgoing = false, incoming = false;  // which sides were computed
    long outgoingCount = 0, incomingCount = 0;
    long outgoingDuration = 0, incomingDuration = 0;
    std::optional<platform::Currency> cena;   // no value when no call has a price

    long Broj() const { return outgoingCount + incomingCount; }
    long Traenje() const { return outgoingDuration + incomingDuration; }
    // The captions of the window's labels.
    QString OutgoingCountText() const;    // Label7
    QString IncomingCountText() const;    // Label8
    QString CountText() const;            // Label9
    QString OutgoingDurationText() const; // Label10
    QString IncomingDurationText() const; // Label11
    QString DurationText() const;        // Label12
    QString PriceText() const;           // Label15: "0.00" for an empty sum
};

// The figures of a list without calls: the sides the search allows, every
// count and duration 0, no price.
CallStatistics EmptyStatistics(const CallConditions &conditions);

// Adds a call's duration to its side of the figures (a charged call is an
// outgoing one), when the figures count that side: the durations of the
// rows a printout or an export reads.
void CountDuration(CallStatistics &figures, long seconds, bool charged);

// The totals and statistics of the calls of a condition over Razgovori
// ("" for every call), of one state of the file: the state db reads in
// (dao::OneState or dao::ReadTransaction held by the caller, whose other
// connections sum ranges of the key beside it), else one of their own.
CallStatistics ComputeStatistics(dao::Database &db, const QString &condition, const CallConditions &conditions);

// The connections beside db that the figures of a condition use at most
// (a pass over the calls in ranges of the key, each on a connection of its
// own): what a caller that reads rows and figures in one state opens for
// them (dao::OneState).
int StatisticsConnections(dao::Database &db, const QString &condition);

} // namespace kolvex
