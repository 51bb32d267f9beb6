// Tests of the Vybrid back-end on a fresh simulated Vybrid module with bus time instant and a
// few devices of the tests' own beside the preset's.
#pragma once

#include <string>

#include "board_fixture.h"

class VybridBoardTest : public BoardTest {
protected:
    // The preset with `extra` profile text after it (tables that follow the last [[i2c]]
    // belong to I2C4) and `i2c1Extra` in I2C1's table, instant unless `pacing`, in user mode
    // unless `privileged`.
    void UseBoard(const std::string& preset, const std::string& extra = "", bool pacing = false,
                  bool privileged = false, const std::string& i2c1Extra = "");
    void SetUp() override { UseBoard(TANDREL_TEST_BOARD, kTestDevices); }

    // On I2C4: a 24C32 without write cycle at 0x54 and a register file at the 10-bit address
    // 0x2A5 holding 11 22 33 from register 0.
    static constexpr const char* kTestDevices =
        "[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x54\nsize = 4096\nwrite_cycle_us = 0\n"
        "[[i2c.devices]]\nkind = \"regfile\"\naddress = 0x2A5\nten_bit = true\nvalues = [0x11, 0x22, 0x33]\n";
};
