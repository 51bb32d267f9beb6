/*
 * Checks the pin keyword tables of four chip families against rows written out by hand, then the
 * code that works on those tables. Each family test passes its table to one helper that compares
 * it row by row, so the order of rows counts as well as their content. The filter cases feed
 * single values through the set and read filters, which use the pull row's position and value
 * numbers. The last test binds tables to dummy handlers and looks at which function pointers come
 * out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/text.h"
#include "keyword_tables.h"

namespace {

// One row as the family's table gives it; names joined by "|", "-" for a numeric row.
struct ExpectedRow {
    // The id is separate from the row's position: on i.MX7 "slew" has id 7 but stands at position
    // 5.
    DWORD id;
    std::string keyword;
    std::string names;
    INT min;
    // Both bounds are inclusive: "in|outonly|out" has the values 0 to 2.
    INT max;
    bool listed;
    bool readOnly;
};

// An empty name keeps its place between the bars, so the position of a gap shows: {"", "in",
// "outonly", "out"} becomes "|in|outonly|out". Only a row with no names at all gives "-".
std::string JoinNames(PinValueNames names) {
    if (names.empty()) return "-";
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? "|" : "") + Utf16ToUtf8(names[i]);
    return joined;
}

template <std::size_t N>
void ExpectRows(const std::array<PinKeywordRow, N>& rows, const std::vector<ExpectedRow>& expected) {
    // A failed ASSERT leaves this helper, not the calling test. It must come before the loop,
    // which would otherwise index past the end of a shorter expected list.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(Utf16ToUtf8(rows[i].keyword), expected[i].keyword);
        // "groupname" in the names column is a marker, not a list to compare: the Tegra test
        // checks that long list by itself.
        if (expected[i].names != "groupname") { EXPECT_EQ(JoinNames(rows[i].valueNames), expected[i].names); }
        EXPECT_EQ(rows[i].min, expected[i].min);
        EXPECT_EQ(rows[i].max, expected[i].max);
        EXPECT_EQ(rows[i].listed, expected[i].listed);
        EXPECT_EQ(rows[i].readOnly, expected[i].readOnly);
    }
}

constexpr bool L = true, R = true, W = false, U = false;  // listed, read-only; writable, unlisted

// Value numbers do not carry over between families: slew 0 is "fast" here but "slow" on i.MX6, and
// "up100k" is pull 3 here but 2 there.
TEST(KeywordTables, Imx7) {
    ExpectRows(Imx7KeywordRows,
               {
                   {0, "dir", "in|out", 0, 1, L, W},
                   {1, "lvl", "-", 0, 1, L, W},
                   {2, "altfn", "-", -1, 9, L, W},
                   {3, "pull", "down100k|up5k|up47k|up100k|buskeep|none|up|down", 0, 7, L, W},
                   {4, "strength", "-", 0, 7, L, W},
                   {7, "slew", "fast|slow", 0, 1, L, W},
                   {9, "irqtrig", "rising|falling|anyedge|low|high", 0, 4, L, W},
                   {11, "sion", "normal|force", 0, 1, L, W},
                   {10, "irq", "-", 0, 256, U, R},
                   {13, "inmode", "std|schmitt", 0, 1, U, W},
               });
}

TEST(KeywordTables, Imx6) {
    ExpectRows(Imx6KeywordRows,
               {
                   {0, "dir", "in|outonly|out", 0, 2, L, W},
                   {1, "lvl", "-", 0, 1, L, W},
                   {2, "altfn", "-", -1, 9, L, W},
                   {3, "pull", "down100k|up47k|up100k|up22k|buskeep|none|up|down", 0, 7, L, W},
                   {4, "strength", "-", 0, 7, L, W},
                   {5, "outmode", "std|od", 0, 1, L, W},
                   {6, "inmode", "std|schmitt", 0, 1, L, W},
                   {7, "slew", "slow|fast", 0, 1, L, W},
                   {8, "speed", "low|medium|rsvd|high", 0, 3, L, W},
                   {9, "irqtrig", "rising|falling|anyedge|low|high", 0, 4, L, W},
                   {11, "sion", "normal|force", 0, 1, L, W},
                   {10, "irq", "-", 0, 256, U, R},
               });
}

// Two values have no name here: dir 0, which moves "in" to 1, and speed 2, which keeps "high" at
// 3.
TEST(KeywordTables, Vybrid) {
    ExpectRows(VybridKeywordRows,
               {
                   {0, "dir", "|in|outonly|out", 0, 3, L, W},
                   {1, "lvl", "-", 0, 1, L, W},
                   {2, "altfn", "-", -1, 7, L, W},
                   {3, "pull", "down100k|up47k|up100k|up22k|buskeep|none|up|down", 0, 7, L, W},
                   {4, "strength", "-", 0, 7, L, W},
                   {5, "outmode", "std|od", 0, 1, L, W},
                   {6, "inmode", "std|schmitt", 0, 1, L, W},
                   {7, "slew", "slow|fast", 0, 1, L, W},
                   {8, "speed", "low|medium||high", 0, 3, L, W},
                   {9, "irqtrig", "rising|falling|anyedge|low|high|Unknown", 0, 5, L, W},
                   {10, "irq", "-", 0, 256, U, R},
               });
}

TEST(KeywordTables, Tegra) {
    ExpectRows(TegraKeywordRows,
               {
                   {0, "dir", "in|out", 0, 1, L, W},
                   {1, "lvl", "-", 0, 1, L, W},
                   {2, "altfn", "-", -1, 9, L, W},
                   {3, "pull", "none|down|up", 0, 2, L, W},
                   {5, "outmode", "std|tristate", 0, 1, L, W},
                   {12, "groupname", "groupname", 0, 200, L, R},
                   {9, "irqtrig", "rising|falling|anyedge|low|high|Unknown", 0, 5, L, W},
                   {10, "irq", "-", 0, 256, U, R},
               });
    // Group names by index: the groups named in the pin-group data, and the nameless last group.
    const PinValueNames groups = TegraKeywordRows[5].valueNames;
    // Must stop the test on a mismatch, since the lookups below reach index 115, the last of 116.
    ASSERT_EQ(groups.size(), 116u);
    EXPECT_EQ(groups[0], u"--");
    EXPECT_EQ(groups[12], u"DTE");
    EXPECT_EQ(groups[17], u"UCB");
    EXPECT_EQ(groups[59], u"DAP2");
    EXPECT_EQ(groups[114], u"DAP1M");
    EXPECT_EQ(groups[115], u"");
}

// The filters receive a row position, so moving "pull" from position 3 in a table would make them
// act on another keyword.
TEST(KeywordTables, EveryTableHasPullAtItsFilterRowAndDistinctKeywords) {
    auto check = [](auto rows) {
        EXPECT_EQ(rows[PinPullRow].keyword, u"pull");
        // Starting j at i + 1 compares each pair once and no row with itself.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = i + 1; j < rows.size(); ++j) EXPECT_NE(rows[i].keyword, rows[j].keyword);
    };
    check(Imx7KeywordRows);
    check(Imx6KeywordRows);
    check(VybridKeywordRows);
    check(TegraKeywordRows);
}

struct FilterCase {
    PinValueFilter filter;
    DWORD row;
    INT in;
    INT out;
};
// GoogleTest prints the parameter through this. The filter is left out, so the i.MX6 and Vybrid
// cases both read "row 3: 6 to 2".
void PrintTo(const FilterCase& c, std::ostream* os) { *os << "row " << c.row << ": " << c.in << " to " << c.out; }

class KeywordFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(KeywordFilters, TurnUpAndDownIntoTheFamilyPulls) {
    const FilterCase& c = GetParam();
    INT value = c.in;
    // The filter rewrites the value in place and returns TRUE even when it leaves it alone.
    // Setting "up" (6) on i.MX7 gives "up100k" (3), and reading 3 gives 6 again; altfn 6, in row
    // 2, stays 6.
    EXPECT_TRUE(c.filter(c.row, &value));
    EXPECT_EQ(value, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Families, KeywordFilters,
    ::testing::Values(
        // i.MX7: up100k is 3.
        FilterCase{Imx7SetFilter, 3, 6, 3}, FilterCase{Imx7SetFilter, 3, 7, 0}, FilterCase{Imx7SetFilter, 3, 2, 2},
        FilterCase{Imx7ReadFilter, 3, 3, 6}, FilterCase{Imx7ReadFilter, 3, 0, 7}, FilterCase{Imx7ReadFilter, 3, 1, 1},
        FilterCase{Imx7ReadFilter, 3, 2, 2},
        // i.MX6 and Vybrid: up100k is 2.
        FilterCase{Imx6SetFilter, 3, 6, 2}, FilterCase{Imx6SetFilter, 3, 7, 0}, FilterCase{Imx6SetFilter, 3, 3, 3},
        FilterCase{Imx6ReadFilter, 3, 2, 6}, FilterCase{Imx6ReadFilter, 3, 0, 7}, FilterCase{Imx6ReadFilter, 3, 3, 3},
        FilterCase{VybridSetFilter, 3, 6, 2}, FilterCase{VybridReadFilter, 3, 2, 6},
        // Other rows pass unchanged.
        FilterCase{Imx7SetFilter, 2, 6, 6}, FilterCase{Imx6ReadFilter, 0, 2, 2}, FilterCase{Imx7ReadFilter, 4, 0, 0}));

// Only the addresses of these two matter: the test compares them and never calls the functions
// itself.
BOOL AnySetter(GpioHandle, PinId, INT, DWORD) { return TRUE; }
INT AnyGetter(GpioHandle, PinId, DWORD) { return 0; }

TEST(KeywordTables, BindingGivesReadOnlyRowsNoSetter) {
    PinKeywordHandlers handlers{};
    // Every slot gets a setter, so a null one after binding can only come from the row's readOnly
    // flag.
    handlers.fill({AnySetter, AnyGetter});
    constexpr auto check = [](const auto& rows, const auto& bound) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Checked in both directions: a read-only row such as "irq" must lose its setter, and
            // a writable row must keep one. The getter stays in either case.
            EXPECT_EQ(bound[i].setter == nullptr, rows[i].readOnly) << Utf16ToUtf8(rows[i].keyword);
            EXPECT_EQ(bound[i].getter, AnyGetter);
            EXPECT_EQ(bound[i].listed != 0, rows[i].listed);
            EXPECT_EQ(bound[i].keyword, rows[i].keyword);
        }
    };
    check(TegraKeywordRows, BindPinKeywords(TegraKeywordRows, handlers));
    check(Imx7KeywordRows, BindPinKeywords(Imx7KeywordRows, handlers));
}

}  // namespace
