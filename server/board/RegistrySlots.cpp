#include "RegistrySlots.h"

#include "LineBuffer.h"

namespace quendrix {

QStringList registrySlots(const LineBuffer& registry)
{
    QStringList names;
    names.reserve(slotCount);
    for (int i = 0; i < slotCount; ++i)
        names << registry.line(i);
    return names;
}

} // namespace quendrix
