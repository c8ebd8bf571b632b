#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace quendrix {

class RegionalSettings;

// Reads a day key back as the calendar day it was written for, where the
// ledger holds no record of it (bookings made before the events log): with
// the short date format in force first, then the locale's own formats, then
// the common numeric ones, day before month before year first. Digits of
// Arabic script and direction marks are read too; a two-digit year is one of
// 2000 to 2099. Empty when no format reads it.
std::optional<QDate> dateOfDayKey(const QString& key, const RegionalSettings& regional);

} // namespace quendrix
