#pragma once

namespace quendrix {

// The games tariff per minute that the windows accept: 0 to 10, both
// included. The control window's tariff and the card window's games price
// keep this one rule; the internet tariff has none.
constexpr bool gamesTariffInRange(long double tariff)
{
    return tariff >= 0 && tariff <= 10;
}

} // namespace quendrix
