#pragma once

#include "Result.h"

#include <QtGlobal>
#include <utility>

namespace quendrix::test {

// The value of a step the test needs to go well before it checks anything
// else: a failure ends the test program with its reason, never with an empty
// value that a later check might take for the answer.
template <typename T> T must(Result<T> result)
{
    if (!result)
        qFatal("a step the test relies on failed: %s", qPrintable(result.error()));
    return std::move(result).value();
}

} // namespace quendrix::test
