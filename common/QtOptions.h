#pragma once

#include <QStringList>

namespace quendrix {

// args (the program name first) without the options that QApplication reads
// and takes out of argv itself (-platform X, -style=X, --reverse...), so a
// parser of the program's own options does not refuse them.
QStringList withoutQtOptions(const QStringList& args);

} // namespace quendrix
