#pragma once

class QChart;

namespace quendrix {

class RegionalSettings;
struct TakingsReport;

// The takings of a range as bars (see takingsBars), days from left to right
// as on a calendar; in a right-to-left window the amounts stand on the
// right-hand axis. Numbers in the regional form. The caller owns it.
QChart* makeTakingsChart(const TakingsReport& report, const RegionalSettings& regional,
                         bool rightToLeft = true);

} // namespace quendrix
