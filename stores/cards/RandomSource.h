#pragma once

#include <QtGlobal>
#include <functional>

namespace quendrix {

// Where card numbers get their chance from, so tests can fix the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number from 0 to highest - 1, every value equally likely.
    virtual quint32 bounded(quint32 highest) = 0;
};

// The operating system's secure random source: a card number must not be
// guessable from the ones printed before it.
class SystemRandom : public RandomSource {
public:
    quint32 bounded(quint32 highest) override;
};

} // namespace quendrix
