#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quendrix {

// One line of the command file and the text it gets.
struct LinePut {
    int index = 0;
    QString text;
};

// The command file both sides share: the server writes it through the
// station's share, the station program reads it and clears its orders.
// Stations in the field and stored files rely on these numbers and texts, so
// they change only together with every station. Where the file lies is
// win::commandFile (Paths.h).
namespace command {

// The server's orders: "1" while given, "0" once the station cleared them.
inline constexpr int closeLine = 0;
inline constexpr int shutDownLine = 2;
inline constexpr int logOffLine = 3;
// Owned by the server: the open flag, then the time left of the running block.
inline constexpr int openFlagLine = 5;
inline constexpr int secondsLine = 6;
inline constexpr int minutesLine = 7;

inline const QString on = QStringLiteral("1");
inline const QString off = QStringLiteral("0");
// Lines 6 and 7 once the block's time is used up.
inline const QString noTime = QStringLiteral("--");

// The longest block the board opens; line 7 never holds more.
inline constexpr int maxBlockMinutes = 32767;

// A fresh station's file: eight lines "0", each with its CR LF. Locked, no
// order given.
inline constexpr int freshLineCount = 8;
QByteArray freshFile();

// What a station's connection marker (win::markerFile, beside the command
// file) holds while the station is there: every writer writes these bytes.
inline const QByteArray markerBytes = QByteArrayLiteral("1\r\n");

// The updates the server makes, each written as one load, put and save.
inline QList<LinePut> openStation()
{
    return {{openFlagLine, on}};
}
inline QList<LinePut> closeStation()
{
    return {{openFlagLine, off}};
}
inline QList<LinePut> order(int line)
{
    return {{line, on}};
}
inline QList<LinePut> tick(const QString& seconds, const QString& minutes)
{
    return {{secondsLine, seconds}, {minutesLine, minutes}};
}
// After the close that ends a block whose time ran out.
inline QList<LinePut> timeUsedUp()
{
    return tick(noTime, noTime);
}

} // namespace command
} // namespace quendrix
