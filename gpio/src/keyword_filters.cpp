// The families' value filters of the "pull" keyword.
#include <array>
#include <cstddef>

#include "keyword_tables.h"

namespace {

// Positions in the pull name lists. Both lists keep these three names at the same indexes, so one
// enum serves both filters.
enum PullName : INT { PullUp = 6, PullDown = 7, PullDown100k = 0 };

// The pull names "up" and "down" and the family's pulls they stand for; up100k is the index of
// the family's 100 kOhm pull-up among its pull names. Setting turns a name into its pull,
// reading turns the pull back into the name.
template <INT up100k>
constexpr std::array<std::array<INT, 2>, 2> PullNames{{{PullUp, up100k}, {PullDown, PullDown100k}}};

template <INT up100k, std::size_t from, std::size_t to>
BOOL PullFilter(DWORD row, INT* value) {
    if (row != PinPullRow) return TRUE;
    for (const std::array<INT, 2>& names : PullNames<up100k>) {
        if (*value == names[from]) {
            *value = names[to];
            break;
        }
    }
    return TRUE;
}
template <INT up100k>
BOOL PullSetFilter(DWORD row, INT* value) {
    return PullFilter<up100k, 0, 1>(row, value);
}
template <INT up100k>
BOOL PullReadFilter(DWORD row, INT* value) {
    return PullFilter<up100k, 1, 0>(row, value);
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
