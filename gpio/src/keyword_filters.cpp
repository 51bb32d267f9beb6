// The families' value filters of the "pull" keyword.
#include "keyword_tables.h"

namespace {

// Positions in the pull name lists. Both lists keep these three names at the same indexes, so one
// enum serves both filters.
enum PullName : INT { PullUp = 6, PullDown = 7, PullDown100k = 0 };

// up100k is the index of the family's 100 kOhm pull-up among its pull names.
template <INT up100k>
BOOL PullSetFilter(DWORD row, INT* value) {
    // Other rows must pass untouched: in them 0, 6 or 7 are ordinary values.
    if (row == PinPullRow) {
        if (*value == PullUp) *value = up100k;
        else if (*value == PullDown) *value = PullDown100k;
    }
    return TRUE;
}

template <INT up100k>
BOOL PullReadFilter(DWORD row, INT* value) {
    if (row == PinPullRow) {
        // Undoes the set mapping: on i.MX6 a read 2 becomes 6 and 0 becomes 7, while 5 stays 5.
        if (*value == up100k) *value = PullUp;
        else if (*value == PullDown100k) *value = PullDown;
    }
    return TRUE;
}

// The lists place up100k differently, hence the template argument.
constexpr INT Imx7Up100k = 3;
constexpr INT Imx6Up100k = 2;
static_assert(pin_values::Imx7Pull[Imx7Up100k] == u"up100k" && pin_values::Imx6Pull[Imx6Up100k] == u"up100k");
static_assert(pin_values::Imx7Pull[PullUp] == u"up" && pin_values::Imx7Pull[PullDown] == u"down");

}  // namespace

BOOL Imx7SetFilter(DWORD row, INT* value) { return PullSetFilter<Imx7Up100k>(row, value); }
BOOL Imx7ReadFilter(DWORD row, INT* value) { return PullReadFilter<Imx7Up100k>(row, value); }
BOOL Imx6SetFilter(DWORD row, INT* value) { return PullSetFilter<Imx6Up100k>(row, value); }
BOOL Imx6ReadFilter(DWORD row, INT* value) { return PullReadFilter<Imx6Up100k>(row, value); }
