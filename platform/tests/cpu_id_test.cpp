// Processor identification: every answer is cached per process, so each board runs in a
// process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board_selection.h"
#include "probe.h"
#include "state_dir_fixture.h"

namespace {

// Runs platform-probe once per board description and compares the identity it prints with the
// expected one. Identify starts the probe with a fresh state folder and parses its single line of
// output into this struct, whose defaults stay in place for fields that were not read. The tests
// name a preset board or write a profile of their own, then check the identity together with the
// number of board queries it took, which shows what the process cached.
struct Identity {
    unsigned socId = 0;
    int family = 0;
    int ombrel = 0;
    int stable = 0;
    unsigned versionQueries = 0;
    unsigned socQueries = 0;
    unsigned product = 0;
    unsigned variant = 0;
};

class CpuId : public ce_testing::FreshModuleTest {
protected:
    // The board is a preset's name or what WriteProfile returns. The counter gives each run its
    // own folder, 1, 2 and so on, so runs within one test share no state.
    Identity Identify(const std::string& board) {
        std::string folder = state_.path() + "/" + std::to_string(++runs_);
        std::string line = RunProbe("identify", board, folder);
        Identity id;
        int fields = std::sscanf(line.c_str(),
                                 "soc=0x%X family=%d ombrel=%d stable=%d version_queries=%u soc_queries=%u product=%u "
                                 "variant=%u",
                                 &id.socId, &id.family, &id.ombrel, &id.stable, &id.versionQueries, &id.socQueries,
                                 &id.product, &id.variant);
        // All eight fields must match, in the order the probe prints them; a change to its format
        // string has to be made here too. EXPECT is used because a fatal assertion cannot return
        // from a function with a result.
        EXPECT_EQ(fields, 8) << board << ": " << line;
        return id;
    }

private:
    int runs_ = 0;
};

struct Expected {
    const char* board;
    unsigned socId;
    int family;
    int ombrel;
};

}  // namespace

TEST_F(CpuId, EveryPresetIsTheModuleItStandsFor) {
    // Where no SoC query answers, the id is the main ID without its low four bits: 0x411FC090
    // gives 0x411FC09.
    const Expected presets[] = {
        {"imx7", 0x700000, 5, 0},  // Cortex-A7, SoC query
        {"imx6", 0x203, 4, 0},     // Cortex-A9 r2 with a SoC query: product 27
        {"imx6-ombrel", 0x203, 4, 1},
        {"vybrid", 0x610000, 3, 0},  // Cortex-A5, SoC query
        {"vybrid-500000", 0x500000, 3, 0},
        {"tegra2", 0x411FC09, 2, 0},  // Cortex-A9 r1
        {"tegra3", 0x412FC09, 2, 0},  // Cortex-A9 r2, the SoC query fails
        {"tegra3-ombrel", 0x412FC09, 2, 1},
        {"pxa", 0x11, 1, 0},  // 0x6905611: the low six bits
    };
    for (const Expected& preset : presets) {
        Identity id = Identify(preset.board);
        EXPECT_EQ(id.socId, preset.socId) << preset.board;
        EXPECT_EQ(id.family, preset.family) << preset.board;
        EXPECT_EQ(id.ombrel, preset.ombrel) << preset.board;
        EXPECT_EQ(id.stable, 1) << preset.board;
        EXPECT_EQ(id.versionQueries, 1u) << preset.board;  // the module type is asked once
    }
}

TEST_F(CpuId, SocQueryIsAskedOnceForARecognisedProcessorAndNeverForTegra2) {
    // The probe asks for SoC id and family twice each, so a count of 1 shows that the later calls
    // used the cached answer.
    EXPECT_EQ(Identify("imx7").socQueries, 1u);
    EXPECT_EQ(Identify("tegra3").socQueries, 1u);
    EXPECT_EQ(Identify("tegra2").socQueries, 0u);
}

TEST_F(CpuId, Imx6VariantsFromTheConfigurationBlock) {
    // The main ID and the query answer are the same in all cases; only the product number decides
    // the SoC id and the variant. Product 18 is the unknown one: all ones, family -1, variant 0.
    const struct {
        unsigned product;
        unsigned socId;
        int family;
        unsigned variant;
    } cases[] = {
        {14, 0x200, 4, 1}, {17, 0x201, 4, 2}, {35, 0x202, 4, 3}, {28, 0x203, 4, 4}, {18, 0xFFFFFFFF, -1, 0},
    };
    for (const auto& c : cases) {
        std::string name = "imx6-" + std::to_string(c.product);
        Identity id = Identify(WriteProfile(name,
                                            "main_id = 0x412FC09A\nsoc_query = 0x630000\n[config_block]\nproduct = " +
                                                std::to_string(c.product) + "\n"));
        EXPECT_EQ(id.socId, c.socId) << c.product;
        EXPECT_EQ(id.family, c.family) << c.product;
        EXPECT_EQ(id.product, c.product);
        EXPECT_EQ(id.variant, c.variant);
    }
}

TEST_F(CpuId, AnUnknownProductRepeatsTheIdentificationOnEveryCall) {
    Identity id =
        Identify(WriteProfile("p18", "main_id = 0x412FC09A\nsoc_query = 0x630000\n[config_block]\nproduct = 18\n"));
    EXPECT_EQ(id.socId, 0xFFFFFFFFu);
    EXPECT_EQ(id.family, -1);
    // A failed identification is not cached, in contrast to the single query of a recognised
    // processor.
    EXPECT_EQ(id.socQueries, 4u);  // the probe asks for SoC and family twice each
}

TEST_F(CpuId, KernelModeProcessesIdentifyAlike) {
    Identity id = Identify(WriteProfile("imx6-kernel",
                                        "main_id = 0x412FC09A\nsoc_query = 0x630000\nprivilege = \"kernel\"\n"
                                        "[config_block]\nproduct = 27\n"));
    // The same id and family as the imx6 preset, which also has product 27.
    EXPECT_EQ(id.socId, 0x203u);
    EXPECT_EQ(id.family, 4);
}

TEST_F(CpuId, ModuleTypeFromTheFirstWordOfTheVersionRecord) {
    // The two halves form one word, family << 16 | low: 0x10002 and 0x1FFFF count as Ombrel,
    // 0x20000 and 0 do not. So the upper half must be 1, and the lower half has no say.
    const struct {
        unsigned low;
        unsigned family;
        int ombrel;
    } cases[] = {{2, 1, 1}, {0, 2, 0}, {0xFFFF, 1, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        std::string text =
            "main_id = 0x410FC075\nsoc_query = 0x700000\n[board_version]\nversion_low = " + std::to_string(c.low) +
            "\nversion_family = " + std::to_string(c.family) + "\n";
        Identity id = Identify(WriteProfile("version-" + std::to_string(c.low) + "-" + std::to_string(c.family), text));
        EXPECT_EQ(id.ombrel, c.ombrel) << std::hex << (c.family << 16 | c.low);
        EXPECT_EQ(id.versionQueries, 1u);
    }
}

TEST_F(CpuId, ACortexA5WithoutSocQueryIsNoFamily) {
    Identity id = Identify(WriteProfile("a5", "main_id = 0x410FC051\n"));
    // The id is still the shifted main ID, 0x410FC051 >> 4, although no family fits it.
    EXPECT_EQ(id.socId, 0x410FC05u);
    EXPECT_EQ(id.family, -1);
}
