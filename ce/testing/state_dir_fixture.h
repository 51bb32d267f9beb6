// A fresh module for each test: a temporary state folder that this process switches to.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ce_testing {

// Creates an empty temporary folder, points the module's state folder at it (also for child
// processes through TANDREL_STATE_DIR) and removes it again.
class TempStateDir {
public:
    TempStateDir();
    ~TempStateDir();
    TempStateDir(const TempStateDir&) = delete;
    TempStateDir& operator=(const TempStateDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Fixture that gives each test its own state folder.
class FreshModuleTest : public ::testing::Test {
protected:
    TempStateDir state_;
};

// Folder of the built programs (tandrel, tandrel-board).
std::string BinDir();

}  // namespace ce_testing
