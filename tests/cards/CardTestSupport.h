#pragma once

#include "CardDatabase.h"
#include "RandomSource.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantMap>

namespace quendrix::test {

// A drive C: in a temporary folder with both card tables and the
// commandServer folder of the card tariff file.
struct CardTree {
    QTemporaryDir dir;
    DrivePaths drive{dir.path()};

    CardTree()
    {
        QDir().mkpath(drive.toLocal(win::serverFolder + QStringLiteral("\\commandServer")));
        const QString err = CardDatabase::createBoth(drive);
        Q_ASSERT(err.isEmpty());
    }
    QString cardFile(CardDatabase::Which which = CardDatabase::Which::Cards) const
    {
        return CardDatabase::localFile(drive, which);
    }
};

// Hands out the given values in turn, each cut to the range asked for.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(QList<quint32> values)
        : m_values(std::move(values))
    {
    }
    quint32 bounded(quint32 highest) override
    {
        return m_values.at(m_next++ % m_values.size()) % highest;
    }

private:
    QList<quint32> m_values;
    qsizetype m_next = 0;
};

// One stored card, its fields by name.
struct CardRow {
    QVariantMap fields;
    QVariant operator[](const char* name) const { return fields.value(QLatin1String(name)); }
};

// Every row of a card table in Auto order, through a connection of its own.
inline QList<CardRow> readCards(const QString& file)
{
    QList<CardRow> rows;
    const QString name = QStringLiteral("test-read-%1").arg(quintptr(&rows));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT * FROM Card ORDER BY Auto"), db);
            while (q.next()) {
                CardRow row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.fields.insert(q.record().fieldName(i), q.value(i));
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// A card number: its Auto, two letters, 0 to 9999, a letter, the category
// digit and the kind letter.
inline const QRegularExpression& cardNumberPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^([1-9][0-9]*)[A-Z]{2}(0|[1-9][0-9]{0,3})[A-Z][4213][GI]$"));
    return re;
}

} // namespace quendrix::test
