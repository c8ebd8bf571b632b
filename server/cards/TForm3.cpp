#include "TForm3.h"

namespace quendrix {

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
}

} // namespace quendrix
