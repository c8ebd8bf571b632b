#include "TFormControl.h"

#include "LocalFiles.h"

#include <QLineEdit>

namespace quendrix {

TFormControl::TFormControl(DrivePaths drive, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_drive(std::move(drive))
{
    setObjectName(QStringLiteral("FormControl"));
    setWindowTitle(QStringLiteral("التحكم المركزي"));
    setLayoutDirection(Qt::RightToLeft);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
}

IoResult TFormControl::loadTariffs()
{
    const IoResult r = readLocalFile(m_drive.toLocal(win::tariffFile), win::tariffFile);
    if (!r.ok())
        return r;
    Memo1.load(r.data);
    Edit2->setText(Memo1.line(0));
    Edit3->setText(Memo1.line(1));
    return r;
}

QString TFormControl::gamesTariff() const
{
    return Edit2->text();
}

QString TFormControl::internetTariff() const
{
    return Edit3->text();
}

} // namespace quendrix
