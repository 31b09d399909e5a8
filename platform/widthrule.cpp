/*
 * Shares a number of units, pixels or characters, among columns. ShareRoom gives each column its
 * least and spreads the rest by weight in rounds until nothing is left or no column can take more.
 * FitWidths turns a layout's given widths and each column's needs into the least, most and weight
 * arrays that ShareRoom takes. LeastShown cuts a text to what a text column shows at its least
 * width.
 */
#include "platform/widthrule.h"

#include <algorithm>
#include <limits>

namespace platform {

QVector<int> ShareRoom(int room, const QVector<int> &weights, const QVector<int> &least, const QVector<int> &most) {
    const int n = int(least.size());
    QVector<int> w = least;
    if (n == 0) return w;
    long long left = room;
    for (int x : least) left -= x;
    // Each round shares the remainder left at the round's start (pool). Integer division can leave
    // units over, and the next round shares those. For example, room 100, least {10,20}, weights
    // {1,3} and no limit: left is 70, the first round adds 17 and 52, and the second round adds
    // the last 1 to the first column, giving {28,72}.
    while (left > 0) {
        long long weight = 0;
        for (int i = 0; i < n; ++i)
            if (w[i] < most[i]) weight += std::max(1, weights[i]);
        // Every column is at its most, so the rounds stop.
        if (weight == 0) break;
        const long long pool = left;
        for (int i = 0; i < n && left > 0; ++i) {
            if (w[i] >= most[i]) continue;
            const long long add = std::min<long long>(
                {std::max<long long>(1, pool * std::max(1, weights[i]) / weight), (long long)most[i] - w[i], left});
            w[i] += int(add);
            left -= add;
        }
    }
    // When the leasts take more than the room, left is negative and nothing is added.
    w[n - 1] += int(std::max(0LL, left));
    return w;
}

QString LeastShown(const QString &text) {
    return text.size() > kLeastTextCharacters ? text.left(kLeastTextCharacters) + QChar(0x2026) : text;
}

QVector<int> FitWidths(const QVector<int> &given, const QVector<ColumnNeed> &needs, int budget) {
    const int n = int(given.size());
    long long natural = 0, givenTotal = 0;
    int texts = 0;
    for (int i = 0; i < n; ++i) {
        natural += needs[i].natural;
        givenTotal += given[i];
        if (!needs[i].figure) ++texts;
    }
    // Every column whole, what is left of the layout's room to the text
    // columns (every column when there is none); else the figures whole and
    // the texts between their least and natural widths.
    const bool whole = natural <= budget;
    // With natural {50 text, 30 figure}, given {100,100} and budget 200: everything fits, and room
    // is max(80, min(200,200)) = 200, so the text column grows to 170 and the figure stays at 30.
    const long long room = whole ? std::max(natural, std::min<long long>(budget, givenTotal)) : budget;
    QVector<int> least(n), most(n), weights(n);
    for (int i = 0; i < n; ++i) {
        const bool takes = !needs[i].figure || texts == 0;
        least[i] = whole || !takes ? needs[i].natural : needs[i].least;
        // A column that does not take room is held at its natural width. The takers are unbounded
        // when everything fits, and capped at natural when it does not.
        most[i] = !takes ? needs[i].natural : whole ? std::numeric_limits<int>::max() : needs[i].natural;
        weights[i] = std::max(1, given[i]);
    }
    return ShareRoom(int(std::min<long long>(room, std::numeric_limits<int>::max())), weights, least, most);
}

} // namespace platform
