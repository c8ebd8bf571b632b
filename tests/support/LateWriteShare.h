#pragma once

#include "Share.h"

#include <QHash>
#include <memory>
#include <mutex>

namespace quendrix::test {

// Stations reached as over SMB, where a call that overruns its bound is
// stopped (the worker killed) and said unknown, but what it had already sent
// may still reach the station. A held station's next line update ends at
// once, unknown, with its write still on its way; the write lands (or is
// lost) once the station has served `looks` more calls, or at landNow().
// Until then settleEarlierWrites cannot vouch for the station and fails, as
// the SMB backend's does while the station still holds the killed worker's
// file open. Everything else goes to the wrapped share.
class LateWriteShare : public Share {
public:
    explicit LateWriteShare(std::shared_ptr<Share> inner)
        : m_inner(std::move(inner))
    {
    }

    // The next line update of station is cut off at its bound after its
    // write left; lands: it reaches the station after all.
    void holdNextWrite(const QString& station, int looks, bool lands)
    {
        std::lock_guard lock(m_mutex);
        m_plans.insert(station, {looks, lands});
    }
    // Whatever is still on its way arrives now.
    void landNow()
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_onTheWay.begin(); it != m_onTheWay.end(); ++it)
            if (it->lands)
                (void)m_inner->putLines(it->path, it->puts);
        m_onTheWay.clear();
    }
    bool onTheWay(const QString& station) const
    {
        std::lock_guard lock(m_mutex);
        return m_onTheWay.contains(station);
    }
    // Calls that reached station while a write to it was on its way.
    int looksWhileOnTheWay(const QString& station) const
    {
        std::lock_guard lock(m_mutex);
        return m_looks.value(station);
    }

    bool endsCallsAtDeadline() const override { return true; }

    IoResult read(const QString& path) override
    {
        const IoResult r = m_inner->read(path);
        served(path);
        return r;
    }
    IoResult write(const QString& path, const QByteArray& bytes) override
    {
        const IoResult r = m_inner->write(path, bytes);
        served(path);
        return r;
    }
    IoResult putLines(const QString& path, const QList<LinePut>& puts) override
    {
        {
            std::lock_guard lock(m_mutex);
            const QString station = stationOf(path);
            if (m_plans.contains(station)) {
                const Plan plan = m_plans.take(station);
                m_onTheWay.insert(station, {path, puts, plan.looks, plan.lands});
                if (plan.looks == 0)
                    arrive(station);
                return IoResult::unknownOutcome(QStringLiteral("no answer within the bound"));
            }
        }
        const IoResult r = m_inner->putLines(path, puts);
        served(path);
        return r;
    }
    IoResult settleEarlierWrites(const QString& path) override
    {
        bool pending = false;
        {
            std::lock_guard lock(m_mutex);
            pending = m_onTheWay.contains(stationOf(path));
        }
        served(path);
        return pending ? IoResult::failure(QStringLiteral("an earlier write is still on its way"))
                       : IoResult::success();
    }

private:
    struct Plan {
        int looks = 0;
        bool lands = true;
    };
    struct Write {
        QString path;
        QList<LinePut> puts;
        int looksLeft = 0;
        bool lands = true;
    };
    static QString stationOf(const QString& path)
    {
        return path.mid(2).section(QLatin1Char('\\'), 0, 0);
    }
    // Under m_mutex.
    void arrive(const QString& station)
    {
        const Write w = m_onTheWay.take(station);
        if (w.lands)
            (void)m_inner->putLines(w.path, w.puts);
    }
    // A call to the station has ended: a write on its way comes one look nearer.
    void served(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        const QString station = stationOf(path);
        auto it = m_onTheWay.find(station);
        if (it == m_onTheWay.end())
            return;
        ++m_looks[station];
        if (--it->looksLeft <= 0)
            arrive(station);
    }

    std::shared_ptr<Share> m_inner;
    mutable std::mutex m_mutex;
    QHash<QString, Plan> m_plans;
    QHash<QString, Write> m_onTheWay;
    QHash<QString, int> m_looks;
};

} // namespace quendrix::test
