#pragma once

#include "IoResult.h"
#include "LineBuffer.h"
#include "Paths.h"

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
    IoResult loadTariffs();

    QString gamesTariff() const;
    QString internetTariff() const;

    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    LineBuffer Memo1;

private:
    DrivePaths m_drive;
};

} // namespace quendrix
