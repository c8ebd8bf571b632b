// How long one station needs, on average, to hit one card by guessing its
// number, with the guessing bound in force. A card number's chance lies in
// its three letters and its number below 10,000 (26^3 * 10^4 values); its
// sequence, category and kind are known, so each guess aims at one card
// whatever the number of unused cards.
//
// The guesser types a number whenever the station is not made to wait and
// fewer than `limit` wrong numbers lie in the window; every limit is tried
// and the fastest is reported.
#include "GuessBound.h"

#include <QString>
#include <cmath>
#include <cstdio>

using quendrix::GuessBound;

int main()
{
    const double space = 26.0 * 26.0 * 26.0 * 10000.0;
    const qint64 days = 30;
    const qint64 endMs = days * 24 * 3600 * 1000;
    const QString pc = QStringLiteral("PC1");
    double best = 0;
    int bestLimit = 0;
    for (int limit = 1; limit <= 16; ++limit) {
        GuessBound bound;
        QList<qint64> recent;
        qint64 guesses = 0;
        for (qint64 now = 0; now < endMs; now += 1000) {
            recent.removeIf([now](qint64 at) { return now - at >= GuessBound::windowMs; });
            if (bound.waitMs(pc, now) > 0 || recent.size() >= limit)
                continue;
            bound.wrong(pc, now);
            recent.append(now);
            ++guesses;
        }
        const double perDay = double(guesses) / double(days);
        std::printf("limit %2d: %8.0f guesses a day\n", limit, perDay);
        if (perDay > best) {
            best = perDay;
            bestLimit = limit;
        }
    }
    const double meanGuesses = space; // a geometric trial of chance 1/space
    std::printf("number space %.0f (%.1f bits)\n", space, std::log2(space));
    std::printf("fastest: limit %d, %.0f guesses a day; mean time to a hit %.0f days = %.0f "
                "years\n",
                bestLimit, best, meanGuesses / best, meanGuesses / best / 365.25);
    return 0;
}
