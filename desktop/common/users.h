// Small pieces the windows over the program users share.
#pragma once

#include <QString>
#include <QVariant>

namespace kolvex {

// Longest login and password a program user has.
constexpr int LoginMaxLength = 15;

// A text as a quoted literal of a criterion, a single quote inside doubled.
QString Quotes(const QString &text);

// The stored form of a login: encode of its first 15 characters in lower case.
QString SavedLogin(const QString &login);

// An access level read from a row (0 when it is no number).
short LevelOf(const QVariant &v);

} // namespace kolvex
