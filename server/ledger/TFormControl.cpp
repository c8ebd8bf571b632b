/*
 * Builds the window's two tariff boxes and carries their texts to and from the tariff file by way
 * of Memo1. Loading fills Memo1 first, then the boxes.
 */
#include "TFormControl.h"

#include <QLineEdit>

namespace quendrix {

// Qt::Window keeps this a top-level window even when it has a parent.
TFormControl::TFormControl(DrivePaths drive, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tariffs(std::move(drive)) {
    setObjectName(QStringLiteral("FormControl"));
    setWindowTitle(QStringLiteral("التحكم المركزي"));
    setLayoutDirection(Qt::RightToLeft);
    // Both boxes read "0.5" until the tariff file is first loaded.
    Edit2 = new QLineEdit(QStringLiteral("0.5"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(QStringLiteral("0.5"), this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
}

IoResult TFormControl::loadTariffs() {
    const IoResult r = m_tariffs.load(Memo1);
    // Returns before the boxes are touched, so they keep their texts.
    if (!r.ok())
        return r;
    Edit2->setText(Memo1.line(0));
    Edit3->setText(Memo1.line(1));
    return r;
}

IoResult TFormControl::saveTariffs() {
    return m_tariffs.save(Memo1, Edit2->text(), Edit3->text());
}

QString TFormControl::gamesTariff() const {
    return Edit2->text();
}

QString TFormControl::internetTariff() const {
    return Edit3->text();
}

} // namespace quendrix
