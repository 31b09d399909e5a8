/*
 * Converts a date or time pattern written in the regional settings' notation into a QDateTimeEdit
 * display format, and applies that format to pickers. PickerFormat reads the pattern once, left to
 * right. Quoted text and letters it does not know pass through quoteLetters, so the picker shows
 * them as they are. An AM/PM pair or a run of 't' becomes the picker's designator. Each run of
 * field letters is clamped to a length the picker accepts.
 */
#include "platform/pickers.h"

#include "platform/format.h"

#include <QDateTimeEdit>
#include <QLocale>
#include <algorithm>

namespace platform {

namespace {

// Consecutive letters are quoted as one group, and other characters stay unquoted, so "at 5"
// becomes "'at' 5".
void quoteLetters(QString &out, const QString &literal) {
    QString letters;
    auto flush = [&] {
        if (!letters.isEmpty()) out += QLatin1Char('\'') + letters + QLatin1Char('\'');
        letters.clear();
    };
    for (const QChar c : literal) {
        if (c.isLetter()) {
            letters += c;
        } else {
            flush();
            out += c;
        }
    }
    flush();
}

void show(QDateTimeEdit *picker, const QString &pattern) {
    picker->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    picker->setDisplayFormat(PickerFormat(pattern));
    // Called after the format is set, so sizeHint measures the new text.
    picker->setMinimumWidth(picker->sizeHint().width());
}

} // namespace

QString PickerFormat(const QString &pattern) {
    QString out;
    const int n = int(pattern.size());
    int i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && pattern[j] != QLatin1Char('\'')) ++j;
            quoteLetters(out, pattern.mid(i + 1, j - i - 1));
            // A quote that is never closed takes the rest of the pattern, and i moves past n,
            // which ends the loop.
            i = j + 1;
            continue;
        }
        if (i + 1 < n && ((c == QLatin1Char('A') && pattern[i + 1] == QLatin1Char('P')) ||
                          (c == QLatin1Char('a') && pattern[i + 1] == QLatin1Char('p')))) {
            out += c == QLatin1Char('a') ? QStringLiteral("ap") : QStringLiteral("AP");
            i += 2;
            continue;
        }
        int run = 1;
        while (i + run < n && pattern[i + run] == c) ++run;
        switch (c.unicode()) {
        case 'd':
        case 'M': out += QString(std::min(run, 4), c); break;
        // For example "y" and "yy" give "yy", while "yyy" and longer give "yyyy".
        case 'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'h':
        case 'H':
        case 'm':
        case 's': out += QString(std::min(run, 2), c); break;
        case 't': out += QStringLiteral("AP"); break;
        default: quoteLetters(out, QString(run, c)); break;
        }
        i += run;
    }
    return out;
}

void ShowShortDate(QDateTimeEdit *picker) { show(picker, Regional().shortDate); }
void ShowLongTime(QDateTimeEdit *picker) { show(picker, Regional().longTime); }

} // namespace platform
