#pragma once

#include "BlockBooking.h"
#include "LineBuffer.h"
#include "Share.h"
#include "SlotView.h"
#include "TickSource.h"
#include "support/RecordingShare.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <mutex>

namespace quendrix::test {

// The board as the slot handlers see it: twelve slots of plain values.
class FakeSlots : public SlotView {
public:
    struct Slot {
        QString name;
        QString minutesBox = QStringLiteral("15");
        bool games = true;
        QString labelM = QStringLiteral("00");
        QString labelS = QStringLiteral("00");
        int light = 0; // 0 none, 1 green, -1 red
    };
    std::array<Slot, 12> board;

    QString stationName(int i) const override { return board.at(i).name; }
    QString minutesText(int i) const override { return board.at(i).minutesBox; }
    bool gamesChosen(int i) const override { return board.at(i).games; }
    void showTime(int i, const QString& m, const QString& s) override
    {
        board.at(i).labelM = m;
        board.at(i).labelS = s;
    }
    void showReachable(int i, bool reachable) override { board.at(i).light = reachable ? 1 : -1; }
};

// Timers that only say whether they run; the test makes the ticks.
class ManualTicks : public TickSource {
public:
    std::array<bool, 12> active{};
    std::array<int, 12> starts{};
    void start(int i) override
    {
        if (!active.at(i))
            ++starts.at(i);
        active.at(i) = true;
    }
    void stop(int i) override { active.at(i) = false; }
    bool isActive(int i) const override { return active.at(i); }
};

// A ledger that keeps its rows in memory and can be told to fail.
class FakeBooking : public BlockBooking {
public:
    struct Row {
        QString station;
        int minutes;
        bool games;
        double cost;
        QDateTime at;
    };
    QString games = QStringLiteral("0.5");
    QString internet = QStringLiteral("0.25");
    QString failWith; // non-empty: every booking fails with this text
    QDateTime clock = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
    QList<Row> rows;

    QString tariff(bool g) const override { return g ? games : internet; }
    bool isNumber(const QString& t) const override
    {
        bool ok = false;
        QLocale::system().toDouble(t, &ok);
        return ok;
    }
    QDateTime now() const override { return clock; }
    IoResult book(const OpenedBlock& b) override
    {
        if (!failWith.isEmpty())
            return IoResult::failure(failWith);
        rows.append({b.station, b.minutes, b.games,
                     b.minutes * QLocale::system().toDouble(b.tariff), b.at});
        return IoResult::success();
    }
};

} // namespace quendrix::test
