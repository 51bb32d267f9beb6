// The Tegra 2 pin groups: each group's tristate, function and pull fields (byte offset of the
// register in the pin-multiplexer window, lowest bit) and the GPIO pads it holds. Function
// groups first, then the groups that only hold pulls, in the SoC's order.
#include <array>

#include "sim/tegra_gpio_layout.h"

namespace sim {
namespace {

// A row reads name, tristate, function, pull, pads, and an empty {} means the group has no such
// field. Row positions matter to the check on kGroups[10] below, which expects DAP2 there, so a
// row added above it shifts that index. A GPIO may stand in two rows when they supply different
// fields: GPIO 216 has its function and tristate in PMC and its pull in PMCA.
constexpr std::array<Tegra2PinGroup, 122> kGroups{{
    {"ATA", {0x14, 0}, {0x80, 24}, {0xA0, 0}, Pads({67, 68, 70})},
    {"ATB", {0x14, 1}, {0x80, 16}, {0xA0, 2}, Pads({66, 159})},
    {"ATC",
     {0x14, 2},
     {0x80, 22},
     {0xA0, 4},
     Pads({48, 49, 50, 51, 52, 53, 54, 55, 64, 65, 69, 71, 80, 81, 82, 83, 84})},
    {"ATD", {0x14, 3}, {0x80, 20}, {0xA0, 6}, Pads({56, 57, 58, 59})},
    {"ATE", {0x18, 25}, {0x80, 12}, {0xA0, 8}, Pads({60, 61, 62, 63})},
    {"CDEV1", {0x14, 4}, {0x88, 2}, {0xA8, 0}, Pads({180})},
    {"CDEV2", {0x14, 5}, {0x88, 4}, {0xA8, 2}, Pads({181})},
    {"CRTP", {0x20, 14}, {0x98, 20}, {0xA4, 24}, Pads({})},
    {"CSUS", {0x14, 6}, {0x88, 6}, {0xAC, 24}, Pads({153})},
    {"DAP1", {0x14, 7}, {0x88, 20}, {0xA0, 10}, Pads({104, 105, 106, 107})},
    {"DAP2", {0x14, 8}, {0x88, 22}, {0xA0, 12}, Pads({2, 3, 4, 5})},
    {"DAP3", {0x14, 9}, {0x88, 24}, {0xA0, 14}, Pads({120, 121, 122, 123})},
    {"DAP4", {0x14, 10}, {0x88, 26}, {0xA0, 16}, Pads({124, 125, 126, 127})},
    {"DDC", {0x18, 31}, {0x88, 0}, {0xB0, 28}, Pads({})},
    {"DTA", {0x14, 11}, {0x84, 20}, {0xA0, 18}, Pads({29, 156})},
    {"DTB", {0x14, 12}, {0x84, 22}, {0xA0, 20}, Pads({154, 155})},
    {"DTC", {0x14, 13}, {0x84, 26}, {0xA0, 22}, Pads({30, 31})},
    {"DTD", {0x14, 14}, {0x84, 28}, {0xA0, 24}, Pads({88, 89, 90, 91, 92, 93, 94, 95, 152})},
    {"DTE", {0x14, 15}, {0x84, 30}, {0xA0, 26}, Pads({0, 26, 217, 220, 221})},
    {"DTF", {0x20, 12}, {0x98, 30}, {0xA0, 28}, Pads({218, 219})},
    {"GMA", {0x14, 28}, {0x84, 0}, {0xB0, 20}, Pads({208, 209, 210, 211})},
    {"GMB", {0x18, 29}, {0x88, 28}, {0xB0, 22}, Pads({23})},
    {"GMC", {0x14, 29}, {0x84, 2}, {0xB0, 24}, Pads({8, 9, 79, 87})},
    {"GMD", {0x18, 30}, {0x88, 30}, {0xB0, 26}, Pads({72, 74})},
    {"GME", {0x18, 0}, {0x8C, 0}, {0xA8, 24}, Pads({212, 213, 214, 215})},
    {"GPU", {0x14, 16}, {0x8C, 4}, {0xA4, 20}, Pads({160, 161, 162, 163, 164, 165, 166})},
    {"GPU7", {0x20, 11}, {0x98, 28}, {0xA4, 6}, Pads({167})},
    {"GPV", {0x14, 17}, {0x8C, 2}, {0xA0, 30}, Pads({172, 173, 174})},
    {"HDINT", {0x1C, 23}, {0x84, 4}, {}, Pads({111})},
    {"I2CP", {0x14, 18}, {0x88, 8}, {0xA4, 2}, Pads({206, 207})},
    {"IRRX", {0x14, 20}, {0x88, 18}, {0xA8, 22}, Pads({78})},
    {"IRTX", {0x14, 19}, {0x88, 16}, {0xA8, 20}, Pads({77})},
    {"KBCA", {0x14, 22}, {0x88, 10}, {0xA4, 8}, Pads({136, 137, 138})},
    {"KBCB", {0x14, 21}, {0x88, 12}, {0xA4, 10}, Pads({143, 144, 145, 146, 147, 148, 149, 150, 151})},
    {"KBCC", {0x18, 26}, {0x88, 14}, {0xA4, 12}, Pads({128, 129})},
    {"KBCD", {0x20, 10}, {0x98, 26}, {0xA4, 14}, Pads({139, 140, 141, 142})},
    {"KBCE", {0x14, 26}, {0x80, 28}, {0xB0, 2}, Pads({135})},
    {"KBCF", {0x14, 27}, {0x80, 26}, {0xB0, 0}, Pads({130, 131, 132, 133, 134})},
    {"LCSN", {0x1C, 31}, {0x90, 12}, {}, Pads({108})},
    {"LD0", {0x1C, 0}, {0x94, 0}, {}, Pads({32})},
    {"LD1", {0x1C, 1}, {0x94, 2}, {}, Pads({33})},
    {"LD2", {0x1C, 2}, {0x94, 4}, {}, Pads({34})},
    {"LD3", {0x1C, 3}, {0x94, 6}, {}, Pads({35})},
    {"LD4", {0x1C, 4}, {0x94, 8}, {}, Pads({36})},
    {"LD5", {0x1C, 5}, {0x94, 10}, {}, Pads({37})},
    {"LD6", {0x1C, 6}, {0x94, 12}, {}, Pads({38})},
    {"LD7", {0x1C, 7}, {0x94, 14}, {}, Pads({39})},
    {"LD8", {0x1C, 8}, {0x94, 16}, {}, Pads({40})},
    {"LD9", {0x1C, 9}, {0x94, 18}, {}, Pads({41})},
    {"LD10", {0x1C, 10}, {0x94, 20}, {}, Pads({42})},
    {"LD11", {0x1C, 11}, {0x94, 22}, {}, Pads({43})},
    {"LD12", {0x1C, 12}, {0x94, 24}, {}, Pads({44})},
    {"LD13", {0x1C, 13}, {0x94, 26}, {}, Pads({45})},
    {"LD14", {0x1C, 14}, {0x94, 28}, {}, Pads({46})},
    {"LD15", {0x1C, 15}, {0x94, 30}, {}, Pads({47})},
    {"LD16", {0x1C, 16}, {0x98, 0}, {}, Pads({96})},
    {"LD17", {0x1C, 17}, {0x98, 2}, {}, Pads({97})},
    {"LDC", {0x1C, 30}, {0x90, 14}, {}, Pads({110})},
    {"LDI", {0x20, 6}, {0x98, 16}, {}, Pads({102})},
    {"LHP0", {0x1C, 18}, {0x98, 10}, {}, Pads({101})},
    {"LHP1", {0x1C, 19}, {0x98, 4}, {}, Pads({98})},
    {"LHP2", {0x1C, 20}, {0x98, 6}, {}, Pads({99})},
    {"LHS", {0x20, 7}, {0x90, 22}, {}, Pads({75})},
    {"LM0", {0x1C, 24}, {0x90, 26}, {}, Pads({176})},
    {"LM1", {0x1C, 25}, {0x90, 28}, {}, Pads({177})},
    {"LPP", {0x20, 8}, {0x98, 14}, {}, Pads({103})},
    {"LPW0", {0x20, 3}, {0x90, 0}, {}, Pads({10})},
    {"LPW1", {0x20, 4}, {0x90, 2}, {}, Pads({17})},
    {"LPW2", {0x20, 5}, {0x90, 4}, {}, Pads({22})},
    {"LSC0", {0x1C, 27}, {0x90, 18}, {}, Pads({11})},
    {"LSC1", {0x1C, 28}, {0x90, 20}, {}, Pads({203})},
    {"LSCK", {0x1C, 29}, {0x90, 16}, {}, Pads({204})},
    {"LSDA", {0x20, 1}, {0x90, 8}, {}, Pads({109})},
    {"LSDI", {0x20, 2}, {0x90, 6}, {}, Pads({202})},
    {"LSPI", {0x20, 0}, {0x90, 10}, {}, Pads({73})},
    {"LVP0", {0x1C, 21}, {0x90, 30}, {}, Pads({175})},
    {"LVP1", {0x1C, 22}, {0x98, 8}, {}, Pads({100})},
    {"LVS", {0x1C, 26}, {0x90, 24}, {}, Pads({76})},
    {"OWC", {0x14, 31}, {0x84, 8}, {0xB0, 30}, Pads({})},
    {"PMC", {0x14, 23}, {0x98, 18}, {}, Pads({205, 216})},
    {"PTA", {0x14, 24}, {0x98, 22}, {0xA4, 4}, Pads({157, 158})},
    {"RM", {0x14, 25}, {0x80, 14}, {0xA4, 0}, Pads({20, 21})},
    {"SDB", {0x20, 15}, {0x8C, 10}, {}, Pads({7})},
    {"SDC", {0x18, 1}, {0x8C, 12}, {0xAC, 28}, Pads({12, 13, 14, 15})},
    {"SDD", {0x18, 2}, {0x8C, 14}, {0xAC, 30}, Pads({6})},
    {"SDIO1", {0x14, 30}, {0x80, 30}, {0xB0, 18}, Pads({196, 197, 198, 199, 200, 201})},
    {"SLXA", {0x18, 3}, {0x84, 6}, {0xA4, 22}, Pads({25})},
    {"SLXC", {0x18, 5}, {0x84, 10}, {0xA4, 26}, Pads({27})},
    {"SLXD", {0x18, 6}, {0x84, 12}, {0xA4, 28}, Pads({28})},
    {"SLXK", {0x18, 7}, {0x84, 14}, {0xA4, 30}, Pads({24})},
    {"SPDI", {0x18, 8}, {0x8C, 8}, {0xA4, 16}, Pads({86})},
    {"SPDO", {0x18, 9}, {0x8C, 6}, {0xA4, 18}, Pads({85})},
    {"SPIA", {0x18, 10}, {0x8C, 30}, {0xA8, 4}, Pads({184})},
    {"SPIB", {0x18, 11}, {0x8C, 28}, {0xA8, 6}, Pads({185})},
    {"SPIC", {0x18, 12}, {0x8C, 26}, {0xA8, 8}, Pads({186, 187})},
    {"SPID", {0x18, 13}, {0x8C, 24}, {0xA8, 10}, Pads({188})},
    {"SPIE", {0x18, 14}, {0x8C, 22}, {0xA8, 12}, Pads({189, 190})},
    {"SPIF", {0x18, 15}, {0x8C, 20}, {0xA8, 14}, Pads({191})},
    {"SPIG", {0x18, 16}, {0x8C, 18}, {0xA8, 16}, Pads({178})},
    {"SPIH", {0x18, 17}, {0x8C, 16}, {0xA8, 18}, Pads({179})},
    {"UAA", {0x18, 18}, {0x80, 0}, {0xAC, 0}, Pads({113, 114, 115, 116})},
    {"UAB", {0x18, 19}, {0x80, 2}, {0xAC, 2}, Pads({112, 117, 118, 119})},
    {"UAC", {0x18, 20}, {0x80, 4}, {0xAC, 4}, Pads({168, 169, 170, 171})},
    {"UAD", {0x18, 21}, {0x80, 6}, {0xAC, 6}, Pads({18, 19})},
    {"UCA", {0x18, 22}, {0x84, 16}, {0xAC, 8}, Pads({182, 183})},
    {"UCB", {0x18, 23}, {0x84, 18}, {0xAC, 10}, Pads({1, 16})},
    {"UDA", {0x20, 13}, {0x80, 8}, {0xB0, 16}, Pads({192, 193, 194, 195})},
    {"CK32", {}, {}, {0xB0, 14}, Pads({})},
    {"DDRC", {}, {}, {0xAC, 26}, Pads({})},
    {"PMCA", {}, {}, {0xB0, 4}, Pads({216})},
    {"PMCB", {}, {}, {0xB0, 6}, Pads({205})},
    {"PMCC", {}, {}, {0xB0, 8}, Pads({})},
    {"PMCD", {}, {}, {0xB0, 10}, Pads({})},
    {"PMCE", {}, {}, {0xB0, 12}, Pads({})},
    {"XM2C", {}, {}, {0xA8, 30}, Pads({})},
    {"XM2D", {}, {}, {0xA8, 28}, Pads({})},
    {"LS", {}, {}, {0xAC, 20}, Pads({10, 17, 22, 108, 109, 110, 202, 203, 204})},
    {"LC", {}, {}, {0xAC, 22}, Pads({11, 73, 75, 76, 111, 175, 176, 177})},
    {"LD17_0", {}, {}, {0xAC, 12}, Pads({32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 96, 97})},
    {"LD19_18", {}, {}, {0xAC, 14}, Pads({98, 99})},
    {"LD21_20", {}, {}, {0xAC, 16}, Pads({100, 101})},
    {"LD23_22", {}, {}, {0xAC, 18}, Pads({102, 103})},
}};

// Fields lie in their banks: tristate 0x14-0x20, function 0x80-0x98, pull 0xA0-0xB0.
constexpr bool FieldsInBanks() {
    for (const Tegra2PinGroup& group : kGroups) {
        // Tristate is a single bit, so odd positions are valid here, such as bit 1 of 0x14 for
        // ATB.
        if (group.tristate.Present() && (group.tristate.offset < 0x14 || group.tristate.offset > 0x20)) return false;
        if (group.mux.Present() && (group.mux.offset < 0x80 || group.mux.offset > 0x98 || group.mux.bit % 2))
            return false;
        // Pull fields, like function fields, are two bits wide and start on an even bit. An odd
        // start would straddle two neighbouring fields, and at bit 31 it would run out of the
        // word.
        if (group.pull.Present() && (group.pull.offset < 0xA0 || group.pull.offset > 0xB0 || group.pull.bit % 2))
            return false;
    }
    return true;
}
// Evaluated while compiling, so a row with a field outside its bank stops the build. Overlaps
// between rows are not seen here; Claim finds those.
static_assert(FieldsInBanks());
// DAP2 (the pads of GPIO 2 to 5) at function 0x88 bit 22, pull 0xA0 bit 12, tristate 0x14 bit 8.
static_assert(kGroups[10].mux.offset == 0x88 && kGroups[10].mux.bit == 22 && kGroups[10].pull.offset == 0xA0 &&
              kGroups[10].pull.bit == 12 && kGroups[10].tristate.offset == 0x14 && kGroups[10].tristate.bit == 8 &&
              kGroups[10].pads[0] == 2 && kGroups[10].pads[3] == 5);

// What Derive works out from the table: the same fields seen once per GPIO and once per register
// word, plus the verdict on whether the rows agree.
struct Tegra2Derived {
    // Indexed by GPIO number. A GPIO that no group holds keeps the defaults of TegraPad.
    std::array<TegraPad, kTegra2Gpios> pads{};
    // Indexed by byte offset / 4, so register 0x14 is word 5. Each word collects the bits that
    // belong to some field, and words without fields stay 0.
    std::array<std::uint32_t, kTegraPinmuxWords> bits{};
    // Starts true and is only ever cleared, so one conflict in any row decides the result.
    bool consistent = true;
};

// Adds one field's mask to the word that holds it. Any shared bit counts as a conflict, so partly
// overlapping fields are caught as well as identical ones.
constexpr void Claim(std::uint32_t& bits, std::uint32_t mask, bool& consistent) {
    // The test has to come before the OR below, or every mask would collide with itself.
    if ((bits & mask) != 0) consistent = false;  // two groups on one field
    bits |= mask;
}

// A pad takes its function and tristate from the one function group that holds it, its pull
// from that group or, where that group has none, from the pull group that holds it.
constexpr Tegra2Derived Derive() {
    // Walks the table once. Each field is meant to be written by one row only, so the order of the
    // rows does not change a consistent result.
    Tegra2Derived out;
    for (const Tegra2PinGroup& group : kGroups) {
        // The three claims are made once per group, before its pads are visited: the pads of a
        // group share its fields, so claiming per pad would report a conflict at the second pad.
        // For DAP2 this is word 5, mask 0x100.
        if (group.tristate.Present())
            Claim(out.bits[group.tristate.offset / 4], 1u << group.tristate.bit, out.consistent);
        // The mask 3u covers both bits of the field: DAP2 claims 0xC00000 in word 34 (0x88 / 4).
        if (group.mux.Present()) Claim(out.bits[group.mux.offset / 4], 3u << group.mux.bit, out.consistent);
        if (group.pull.Present()) Claim(out.bits[group.pull.offset / 4], 3u << group.pull.bit, out.consistent);
        for (const std::uint8_t gpio : group.pads) {
            // The marker ends the list, so a group's pads must come before it without gaps. CK32,
            // which lists no pads, still has its pull bits claimed above.
            if (gpio == kTegra2NoPad) break;
            // Keeps the index into out.pads in range. The bad entry is recorded and skipped, and
            // the rest of the list is still processed.
            if (gpio >= kTegra2Gpios) {
                out.consistent = false;
                continue;
            }
            // A reference, so that what two groups give one GPIO adds up in the same entry.
            TegraPad& pad = out.pads[gpio];
            // Pull groups have no function field and skip this block, leaving the pad's function
            // and tristate as its function group set them.
            if (group.mux.Present()) {
                // 0xFFFF marks a word not yet set. It cannot be mistaken for a real one, since
                // function offsets end at 0x98, which is word 38.
                if (pad.muxWord != 0xFFFF) out.consistent = false;  // in two function groups
                pad.muxWord = static_cast<std::uint16_t>(group.mux.offset / 4);
                pad.muxShift = group.mux.bit;
                // Nested in the function test, so a pad takes its tristate from the same group as
                // its function.
                if (group.tristate.Present()) {
                    pad.tristateWord = static_cast<std::uint16_t>(group.tristate.offset / 4);
                    pad.tristateShift = group.tristate.bit;
                }
            }
            // Outside the function test because either kind of group may supply the pull. GPIO 111
            // gets none from HDINT and takes it from LC: word 43 (0xAC / 4), shift 22.
            if (group.pull.Present()) {
                // A pull group may therefore list only pads whose function group has an empty pull
                // field, as LD17_0 does with the pads of LD0 to LD17.
                if (pad.pullWord != 0xFFFF) out.consistent = false;  // two pull fields
                pad.pullWord = static_cast<std::uint16_t>(group.pull.offset / 4);
                pad.pullShift = group.pull.bit;
            }
        }
    }
    return out;
}

// Being constexpr, the tables are computed by the compiler and nothing is derived at run time.
constexpr Tegra2Derived kDerived = Derive();
// Turns any conflict noted by Derive into a build error. It does not tell which row caused it, so
// check the rows changed last.
static_assert(kDerived.consistent);
// GPIO 218 and 219 (CAM_I2C) share DTF: function 0x98 bit 30.
static_assert(kDerived.pads[218].muxWord == 0x98 / 4 && kDerived.pads[218].muxShift == 30 &&
              kDerived.pads[219].muxWord == 0x98 / 4);

}  // namespace

// A view of kDerived, not a copy; the array has static storage, so the view stays valid for the
// whole run. Index it by GPIO number.
const std::span<const TegraPad> kTegra2Pads{kDerived.pads};
// Index it by register offset / 4, not by the byte offset itself.
const std::span<const std::uint32_t> kTegra2PinmuxBits{kDerived.bits};

}  // namespace sim
