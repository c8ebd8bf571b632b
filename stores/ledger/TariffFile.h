#pragma once

#include "IoResult.h"
#include "Paths.h"

namespace quendrix {

class LineBuffer;
class RegionalSettings;

// The tariff per minute of both kinds before one is saved: the lines of a new
// tariff file, and the central control window's boxes before it reads one.
inline QString defaultTariffText()
{
    return QStringLiteral("0.5");
}

// The tariffs in force: what the central control window's boxes hold, saved
// or not, as typed (the window keeps it in step with them). The charge of an
// opening asks it.
struct TariffsInForce {
    QString games = defaultTariffText();
    QString internet = defaultTariffText();

    const QString& of(bool forGames) const { return forGames ? games : internet; }
};

// What the change button makes of the games tariff before anything is saved.
enum class TariffCheck { Ok, NotANumber, OutOfRange };
// A number with the regional decimal separator, 0 to 10 (the internet tariff
// is saved as typed, without a check).
TariffCheck checkGamesTariff(const QString& text, const RegionalSettings& regional);

// The tariff file: line 0 the games tariff, line 1 the internet tariff, any
// further lines carried through. Read and written whole through a line buffer.
class TariffFile {
public:
    explicit TariffFile(DrivePaths drive);

    // The whole file into buffer; a failed load leaves buffer as it was.
    IoResult load(LineBuffer& buffer) const;
    // Puts games into line 0 and internet into line 1 of buffer (by the line
    // rules: a buffer of one unbroken line cannot get line 1), then saves the
    // whole buffer; the old file stays whole if the save breaks off.
    IoResult save(LineBuffer& buffer, const QString& games, const QString& internet) const;

    QString localPath() const;

private:
    DrivePaths m_drive;
};

} // namespace quendrix
