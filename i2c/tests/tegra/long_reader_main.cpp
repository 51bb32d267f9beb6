// A process that holds a Tegra controller with long reads until it is killed: the holder whose
// death the register-level tests must survive. Arguments: instance name (I2C1), slave address,
// bit rate in Hz, bytes per read. The module is the one of TANDREL_BOARD and TANDREL_STATE_DIR.
// Writes "open" on standard output once the bus is open; exits 1 if it could not open it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "i2c.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string instance = argv[1];
    const std::u16string name(instance.begin(), instance.end());
    I2cHandle i2c = I2cInit(name.c_str());
    if (!i2c || !I2cOpen(i2c)) return 1;
    I2cSetParam(i2c, I2cParamBitRateHz, static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)), TRUE);
    I2cSetParam(i2c, I2cParamSlaveAddr, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0)), TRUE);
    I2cSetParam(i2c, I2cParamRegisterAddrSize, 8, TRUE);
    I2cSetParam(i2c, I2cParamRegisterAddr, 0, TRUE);
    std::vector<BYTE> bytes(std::strtoul(argv[4], nullptr, 0));
    std::puts("open");
    std::fflush(stdout);
    for (;;) I2cRead(i2c, bytes.data(), static_cast<DWORD>(bytes.size()));
}
