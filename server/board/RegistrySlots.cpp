/*
 * Reads the first slotTotal registry lines into a list indexed by slot number.
 */
#include "RegistrySlots.h"

#include "LineBuffer.h"

namespace quendrix {

QStringList registrySlots(const LineBuffer& registry, int slotTotal)
{
    QStringList names;
    names.reserve(slotTotal);
    for (int i = 0; i < slotTotal; ++i)
        names << registry.line(i);
    return names;
}

} // namespace quendrix
