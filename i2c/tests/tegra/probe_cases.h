// The scan's probes on a Tegra bus: what each answers, the cause left when nothing did, and the
// transaction on the wire.
#pragma once

#include <initializer_list>
#include <string>

#include "board_fixture.h"
#include "i2c_failure.h"

struct ProbeCase {
    DWORD slave;
    LONG answered;     // I2cProbe's result
    const char* wire;  // the bus trace's line for it
};

inline void ExpectProbes(I2cHandle handle, const std::string& controller, std::initializer_list<ProbeCase> cases) {
    for (const ProbeCase& p : cases) {
        SCOPED_TRACE(p.slave);
        I2cSetParam(handle, u"SlaveAddr", p.slave, TRUE);
        EXPECT_EQ(I2cProbe(handle), p.answered);
        EXPECT_EQ(I2cLastFailure().cause, p.answered ? I2cFailureCause::None : I2cFailureCause::AddressNack);
        EXPECT_EQ(BoardTest::LastTransaction(controller), p.wire);
    }
}
