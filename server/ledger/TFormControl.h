#pragma once

#include "IoResult.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "TariffFile.h"

#include <QWidget>

class QLineEdit;

namespace quendrix {

// The central control window: the tariffs in force (Edit2 games, Edit3
// internet) and the takings ledger.
class TFormControl : public QWidget {
    Q_OBJECT
public:
    explicit TFormControl(DrivePaths drive, QWidget* parent = nullptr);

    // Line 0 of the tariff file into Edit2, line 1 into Edit3, through Memo1.
    // A failed load changes nothing.
    IoResult loadTariffs();
    // Edit2 into line 0 and Edit3 into line 1 of Memo1, then the whole of
    // Memo1 into the tariff file. Checking the games tariff is the caller's.
    IoResult saveTariffs();

    // The tariffs in force: what the boxes hold now, saved or not.
    QString gamesTariff() const;
    QString internetTariff() const;

    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    // The tariff file's line buffer; holds the design text until the first load.
    LineBuffer Memo1{QByteArrayLiteral("Memo1\r\n")};

private:
    TariffFile m_tariffs;
};

} // namespace quendrix
