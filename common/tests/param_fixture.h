// A small library handle of the tests' own: integer, string and choice rows, one row that may
// only be set before open, one that is never settable and one handled by hooks only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "param.h"
#include "state_dir_fixture.h"

struct TestHandle {
    ParamHandle header;
    DWORD bitRate;
    DWORD slaveAddr;
    WCHAR label[8];  // seven characters and the terminator
    DWORD mode;
    DWORD ioScl;
    DWORD version;
    DWORD tailGuard;
};
static_assert(std::is_standard_layout_v<TestHandle>);

inline constexpr const WCHAR* kModes[] = {u"Standard", u"Fast", u"FastPlus", nullptr};

enum TestRow : DWORD { RowBitRate, RowSlaveAddr, RowLabel, RowMode, RowIoScl, RowVersion, RowAbort };

inline constexpr ParamDesc kTestTable[] = {
    {u"BitRateHz", ParamTypeInt, offsetof(TestHandle, bitRate), 4, nullptr},
    {u"SlaveAddr", ParamTypeInt, offsetof(TestHandle, slaveAddr), 4, nullptr},
    {u"Label", ParamTypeString, offsetof(TestHandle, label), sizeof(TestHandle::label), nullptr},
    {u"Mode", ParamTypeChoice, offsetof(TestHandle, mode), 4, kModes},
    {u"IoScl", ParamTypeInt | ParamBeforeOpen, offsetof(TestHandle, ioScl), 4, nullptr},
    {u"Version", ParamTypeInt | ParamNeverSet, offsetof(TestHandle, version), 4, nullptr},
    {u"Abort", ParamTypeInt, ParamNotStored, 4, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

class ParamTest : public ce_testing::FreshModuleTest {
protected:
    void TearDown() override {
        for (TestHandle* handle : handles_) {
            ParamHandleLock(handle, "I2C");
            ParamHandleFree(&handle->header);
        }
    }

    // A finished handle: defaults, table, values from the registry, unlocked.
    TestHandle* Make(const WCHAR* instance = nullptr, bool load = true) {
        auto* handle = reinterpret_cast<TestHandle*>(ParamHandleCreate(sizeof(TestHandle), "I2C", instance));
        EXPECT_NE(handle, nullptr);
        if (!handle) return nullptr;
        handle->bitRate = 100000;
        handle->version = 26;
        handle->header.table = kTestTable;
        if (load) ParamLoadFromRegistry(&handle->header);
        ParamHandleUnlock(&handle->header);
        handles_.push_back(handle);
        return handle;
    }

    std::vector<std::string> Lines() const { return capture_.Lines(); }

    DebugCapture capture_;
    std::vector<TestHandle*> handles_;
};
