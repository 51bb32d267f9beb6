/*
 * Runs the common handle life cycle and pin translation on made-up families, so no board registers
 * are needed. Two descriptions feed GpioCommonInit: the fake family, which has no windows and no
 * connector tables, and a module copied from it that fills in SODIMM and MXM tables through a
 * callback. Successful inits also select the operations table that GpioActiveOps returns, so
 * several tests compare that table before and after a call. The last part maps PinIds through the
 * module's tables, once directly and once through the active operations.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ce/debug.h"
#include "fake_pins.h"
#include "state_dir_fixture.h"

namespace {

// Connector tables of a made-up module: a SODIMM table indexed by pin number and an MXM table
// whose first row is pin 1.
constexpr std::array<ConnectorRow, 4> Sodimm{
    {{InvalidPinId, InvalidPinId}, {0x100003, InvalidPinId}, {0x100008, 0x100075}, {InvalidPinId, InvalidPinId}}};
constexpr std::array<ConnectorRow, 2> Mxm{{{0x100010, InvalidPinId}, {0x100011, InvalidPinId}}};

// The second member of each entry is the pin number of the table's first row. MXM pin 2 therefore
// reads row 2 - 1 = 1 and gives 0x100011, while SODIMM pin 2 reads row 2. The limit 221 is itself
// still a valid GPIO number.
BOOL ChooseTables(GpioHandleRecord* handle) {
    handle->connectors[ConnectorSodimm] = {Sodimm, 0};
    handle->connectors[ConnectorMxm] = {Mxm, 1};
    handle->gpioLimit = 221;
    return TRUE;
}
BOOL RefuseModule(GpioHandleRecord*) { return FALSE; }

// Declared ahead of its body to break a cycle: ModuleOps needs this function, the family needs the
// address of ModuleOps, and the body needs the finished family.
GpioHandle InitModule(const WCHAR* subKey);
const GpioOps ModuleOps = GpioFamilyOps(InitModule, fake::NoPinOps);
GpioFamilyDesc ModuleFamily(BOOL (*choose)(GpioHandleRecord*)) {
    GpioFamilyDesc family = fake::Family;
    family.chooseTables = choose;
    family.ops = &ModuleOps;
    return family;
}
const GpioFamilyDesc Module = ModuleFamily(ChooseTables);
GpioHandle InitModule(const WCHAR* subKey) { return GpioCommonInit(Module, subKey); }

using GpioCommon = ce_testing::FreshModuleTest;

// 99 characters is the longest sub-key accepted; the hundredth makes init return null instead of
// cutting the text. A null sub-key is valid and leaves an empty string in the handle.
TEST_F(GpioCommon, RegistrySubKeyIsCopiedOrRefusedAtItsField) {
    const std::u16string longest(99, u'k');
    GpioHandle handle = GpioCommonInit(fake::Family, longest.c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::u16string(handle->registrySubKey), longest);
    EXPECT_TRUE(GpioCommonDeinit(handle));

    DebugCapture debug;
    EXPECT_EQ(GpioCommonInit(fake::Family, (longest + u"k").c_str()), nullptr);
    EXPECT_TRUE(debug.Contains("ERROR: GPIOLib: Registry sub-key too long"));

    handle = GpioCommonInit(fake::Family, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->registrySubKey[0], u'\0');
    EXPECT_TRUE(GpioCommonDeinit(handle));
}

TEST_F(GpioCommon, ActiveOpsFollowTheLatestInitAndOutliveDeinit) {
    GpioHandle first = GpioCommonInit(fake::Family, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&GpioActiveOps(), &fake::Ops);
    GpioHandle second = GpioActiveOps().init(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GpioActiveOps().getConfig, GpioCommonGetConfig);

    // The first handle keeps working beside the second.
    fake::Reset();
    // GPIO 2 goes to fake pin 2. The pins were reset just before, so the level 1 can only come
    // from this call on the older handle.
    EXPECT_TRUE(GpioCommonSetConfig(first, 0x100002, 0, u"lvl=1", TRUE));
    EXPECT_EQ(fake::pins[2].lvl, 1);
    EXPECT_TRUE(GpioActiveOps().deinit(second));
    EXPECT_TRUE(GpioCommonDeinit(first));
    EXPECT_EQ(&GpioActiveOps(), &fake::Ops);
    EXPECT_FALSE(GpioCommonDeinit(nullptr));
}

TEST_F(GpioCommon, AModuleThatRefusesItsTablesGetsNoHandle) {
    const GpioFamilyDesc refusing = ModuleFamily(RefuseModule);
    EXPECT_EQ(GpioCommonInit(refusing, nullptr), nullptr);
}

// A family with a kernel table and the i.MX7 windows; the last window can be made unmappable.
GpioFamilyDesc WindowedFamily(DWORD lastWindowSize) {
    GpioFamilyDesc family = Module;
    family.usesKernelTable = true;
    // A last size of 0 makes only the third window fail, after two valid ones.
    family.windows = {{{0x30200000, 0x70000}, {0x302C0000, 4096}, {0x30330000, lastWindowSize}}};
    family.windowCount = 3;
    return family;
}

TEST_F(GpioCommon, InitMapsEveryWindowAndRecordsIt) {
    const GpioFamilyDesc family = WindowedFamily(4096);
    GpioHandle handle = GpioCommonInit(family, u"SOFTWARE\\Velmora\\I2C1");
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle->kernelTable, nullptr);
    ASSERT_EQ(handle->windowCount, 3u);
    EXPECT_EQ(handle->windows[0].physicalBase, 0x30200000u);
    EXPECT_EQ(handle->windows[2].physicalBase, 0x30330000u);
    for (const GpioWindow& window : handle->windows) EXPECT_NE(window.view, nullptr);
    // Equal addresses show that the handle refers to the table itself, so the rows must outlive
    // it.
    EXPECT_EQ(handle->connectors[ConnectorSodimm].rows.data(), Sodimm.data());
    EXPECT_TRUE(GpioCommonDeinit(handle));
}

TEST_F(GpioCommon, AWindowThatCannotBeMappedFailsInitWithTheMappingMessage) {
    const GpioFamilyDesc family = WindowedFamily(0);
    const GpioOps* before = &GpioActiveOps();
    DebugCapture debug;
    EXPECT_EQ(GpioCommonInit(family, nullptr), nullptr);
    ASSERT_EQ(debug.Lines().size(), 1u);
    // rfind with position 0 tests for a prefix, since the process number that follows varies.
    EXPECT_EQ(debug.Lines()[0].rfind("ERROR: GPIOLib: Error mapping GPIO registers (procID: ", 0), 0u);
    EXPECT_EQ(&GpioActiveOps(), before);
}

TEST_F(GpioCommon, NoOpAndVersion) {
    EXPECT_TRUE(GpioCommonNoOp());
    // Filled with 9s so that a field left unwritten fails the checks below.
    GpioVersion version{9, 9, 9};
    GpioCommonGetVersion(&version);
    EXPECT_EQ(version.major, 2u);
    EXPECT_EQ(version.minor, 6u);
    EXPECT_EQ(version.build, 0u);
    GpioCommonGetVersion(nullptr);
}

struct MapCase {
    PinId pin;
    PinId gpio;
};
// Makes a failing case print its PinId in hex.
void PrintTo(const MapCase& c, std::ostream* os) { *os << std::hex << "0x" << c.pin; }

class GpioCommonMap : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(GpioCommonMap, TranslatesThroughTheModuleTables) {
    GpioHandle handle = GpioCommonInit(Module, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GpioCommonMapPin(handle, GetParam().pin), GetParam().gpio);
    EXPECT_EQ(GpioActiveOps().mapPin(handle, GetParam().pin), GetParam().gpio);
    GpioCommonDeinit(handle);
}

// The upper 16 bits select the type and the lower 16 the number. 0x1000DD is GPIO 221, the limit,
// and 0x1000DE is one beyond. 0x200000 has a row, but an empty one; 0x200004 is past the last row,
// 3.
INSTANTIATE_TEST_SUITE_P(Pins, GpioCommonMap,
                         ::testing::Values(MapCase{0x100000, 0x100000}, MapCase{0x1000DD, 0x1000DD},
                                           MapCase{0x1000DE, InvalidPinId}, MapCase{0x200001, 0x100003},
                                           MapCase{0x200002, 0x100008}, MapCase{0x200000, InvalidPinId},
                                           MapCase{0x200004, InvalidPinId}, MapCase{0x20FFFF, InvalidPinId},
                                           // The module has no extension table; type 0x22 is no connector.
                                           MapCase{0x210001, InvalidPinId}, MapCase{0x220001, InvalidPinId},
                                           // The MXM table starts at pin 1.
                                           MapCase{0x300000, InvalidPinId}, MapCase{0x300001, 0x100010},
                                           MapCase{0x300002, 0x100011}, MapCase{0x300003, InvalidPinId},
                                           MapCase{0xFFFFFFFF, InvalidPinId}));

TEST_F(GpioCommon, ConnectorRowGivesTheSecondPad) {
    GpioHandle handle = GpioCommonInit(Module, nullptr);
    ASSERT_NE(handle, nullptr);
    const ConnectorRow* row = GpioConnectorRow(handle, 0x200002);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->second, 0x100075u);
    // A GPIO identifier has no connector row, even though SODIMM pin 2 has one.
    EXPECT_EQ(GpioConnectorRow(handle, 0x100002), nullptr);
    GpioCommonDeinit(handle);
}

}  // namespace
