// The program's process-wide state as at start, on a fresh module with the recording
// back-end in place; the handle is released afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app_state.h"
#include "recording_backend.h"
#include "state_dir_fixture.h"

// The program's state as at start (no handle yet).
inline void ResetAppState() {
    g_app.settings = AppSettings{};
    g_app.slaveAddress = 0;
    g_app.registerAddrLE = 0;
    g_app.dataLE = 0;
    g_app.handle = nullptr;
}

inline void ReleaseAppHandle() {
    if (g_app.handle) I2cDeinit(g_app.handle);
    g_app.handle = nullptr;
}

class FreshAppTest : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override { ResetAppState(); }
    void TearDown() override { ReleaseAppHandle(); }

    i2c_testing::RecordingBackendScope backend_;
};
