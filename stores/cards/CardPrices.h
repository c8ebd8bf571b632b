#pragma once

#include "CardInputs.h"
#include "LineBuffer.h"
#include "Paths.h"

namespace quendrix {

// The card tariff file: the games price, CR LF, the internet price, each as
// typed. The buffer starts with the design text "Memo1" and a break and is
// never loaded, so every save leaves exactly those two lines.
class CardPrices {
public:
    explicit CardPrices(DrivePaths drive);

    // Checks the games price (the internet price is saved as typed) and
    // replaces the file atomically: a failed save leaves the old file whole.
    // Fails with the price's refusal or the file's error (refusalOf() tells
    // which box shows it).
    Result<> save(const QString& gamesPrice, const QString& internetPrice);

private:
    DrivePaths m_drive;
    LineBuffer m_buffer;
};

} // namespace quendrix
