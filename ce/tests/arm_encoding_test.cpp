#include <gtest/gtest.h>

#include "ce/processor.h"

// Coprocessor transfers as the ARM architecture encodes them (r0, condition "always").
TEST(ArmEncoding, CoprocessorTransfersHaveTheirArchitecturalWords) {
    struct Case {
        bool read;
        DWORD coprocessor, opcode1, crn, crm, opcode2;
        DWORD word;
    };
    const Case cases[] = {
        {true, 15, 0, 0, 0, 0, 0xEE100F10},    // MRC p15, 0, r0, c0, c0, 0: main ID
        {true, 15, 0, 1, 0, 0, 0xEE110F10},    // MRC p15, 0, r0, c1, c0, 0: control register
        {true, 15, 1, 0, 0, 1, 0xEE300F30},    // MRC p15, 1, r0, c0, c0, 1: cache level ID
        {false, 15, 0, 7, 10, 5, 0xEE070FBA},  // MCR p15, 0, r0, c7, c10, 5: memory barrier
        {true, 14, 0, 0, 1, 0, 0xEE100E11},    // MRC p14, 0, r0, c0, c1, 0: debug status
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArmCoprocessorTransfer(c.read, c.coprocessor, c.opcode1, c.crn, c.crm, c.opcode2), c.word)
            << std::hex << c.word;
    }
}
