/*
 * Sets up a window of its own, even under a parent.
 */
#include "TFormTools.h"

namespace quendrix {

TFormTools::TFormTools(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormTools"));
}

} // namespace quendrix
