#pragma once

class QChart;

namespace quendrix {

class RegionalSettings;
struct TakingsReport;

// The takings of a range as bars (see takingsBars), read right to left in a
// right-to-left window: the first day stands at the right, the amounts on
// the right-hand axis, numbers in the regional form. The caller owns it.
QChart* makeTakingsChart(const TakingsReport& report, const RegionalSettings& regional,
                         bool rightToLeft = true);

} // namespace quendrix
