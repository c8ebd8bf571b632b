#pragma once

#include "TakingsReport.h"

namespace quendrix {
class RegionalSettings;
}

namespace quendrix::web {

// The takings chart as SVG drawn by the service: a bar per day, month or
// year (takingsBars), with each bar's date and amount in its tooltip. In a
// right-to-left page the first bar stands at the right.
QString takingsChartSvg(const TakingsReport& report, const RegionalSettings& regional,
                        bool rightToLeft, const QString& title);

} // namespace quendrix::web
