#include "RandomSource.h"

#include <QRandomGenerator>

namespace quendrix {

quint32 SystemRandom::bounded(quint32 highest)
{
    // QRandomGenerator::system() reads the kernel's generator and is safe from any thread.
    return QRandomGenerator::system()->bounded(highest);
}

} // namespace quendrix
