#include "TForm2.h"

namespace quendrix {

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("منشئ البطاقات"));
    setLayoutDirection(Qt::RightToLeft);
}

} // namespace quendrix
