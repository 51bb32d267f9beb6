#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ce/debug.h"
#include "ce/files.h"
#include "ce/module_state.h"
#include "ce/safe_read.h"
#include "state_dir_fixture.h"

using ce_testing::FreshModuleTest;

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

class ModuleState : public FreshModuleTest {};

TEST_F(ModuleState, StateAndRuntimeFoldersLiveWhereTheEnvironmentSays) {
    EXPECT_EQ(CeStateDir(), state_.path());
    EXPECT_EQ(CeRuntimeDir(), state_.path() + "/run");
    EXPECT_TRUE(std::filesystem::is_directory(CeRuntimeDir()));
    EXPECT_EQ(CeStatePath("registry.db"), state_.path() + "/registry.db");
}

TEST_F(ModuleState, AStateFolderThatCannotBeCreatedIsNamedAndRefused) {
    std::string blocked = state_.path() + "/file";
    std::ofstream(blocked) << "x";
    ::testing::internal::CaptureStderr();
    CeUseStateDir(blocked + "/state");
    EXPECT_EQ(CeStateDir(), "");
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(blocked + "/state"), std::string::npos) << message;
    EXPECT_EQ(CeStatePath("debug.log"), "");
    EXPECT_EQ(CeOpenModuleFile("\\Windows\\Tandrel.ini", "w"), nullptr);
    NKDbgPrintfW(u"no folder, no crash\r\n");
    CeUseStateDir(state_.path());
}

TEST_F(ModuleState, ModuleFilesAreMatchedWithoutCase) {
    std::FILE* out = CeOpenModuleFile("\\Windows\\Tandrel.ini", "w");
    ASSERT_NE(out, nullptr);
    std::fputs("[i2c]\n", out);
    std::fclose(out);
    EXPECT_TRUE(std::filesystem::exists(state_.path() + "/fs/Windows/Tandrel.ini"));
    std::FILE* in = CeOpenModuleFile("\\WINDOWS\\tandrel.INI", "r");
    ASSERT_NE(in, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, in), nullptr);
    std::fclose(in);
    EXPECT_STREQ(line, "[i2c]\n");
    EXPECT_EQ(CeModulePathToHost("\\Windows\\..\\..\\etc\\passwd"), "");
    EXPECT_EQ(CeOpenModuleFile("\\Windows\\missing.ini", "r"), nullptr);
}

TEST_F(ModuleState, DebugOutputReachesLogCaptureAndStderr) {
    DebugCapture capture;
    NKDbgPrintfW(u"%S %s: %d\r\n", "I2C", u"line", 42);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "I2C line: 42\r\n");
    EXPECT_EQ(slurp(state_.path() + "/debug.log"), "I2C line: 42\r\n");

    ::setenv("TANDREL_DEBUG", "stderr", 1);
    ::testing::internal::CaptureStderr();
    NKDbgPrintfW(u"to stderr\r\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\r\n");
    ::unsetenv("TANDREL_DEBUG");
    EXPECT_TRUE(capture.Contains("to stderr"));
}

TEST_F(ModuleState, DebugLogStaysBoundedWithOneRotation) {
    std::string filler(200, 'x');
    for (int i = 0; i < 8000; ++i) NKDbgPrintfW(u"%d %S\r\n", i, filler.c_str());
    auto size = std::filesystem::file_size(state_.path() + "/debug.log");
    auto rotated = std::filesystem::file_size(state_.path() + "/debug.log.1");
    EXPECT_LE(size, (1u << 20) + 300);
    EXPECT_GT(rotated, 1u << 20);
    EXPECT_NE(slurp(state_.path() + "/debug.log").find("7999 "), std::string::npos);
}

// A process that has the log open finds another process's rotation before its next line, so
// the new lines of both are in the new file, in order.
TEST_F(ModuleState, DebugLogRotatedByAnotherProcessTakesTheNextLineOfEveryProcess) {
    NKDbgPrintfW(u"before\r\n");
    const pid_t child = ::fork();
    if (child == 0) {
        CeUseStateDir(state_.path());  // its own descriptors, as another program has
        std::string filler(200, 'x');
        for (int i = 0; i < 6000; ++i) NKDbgPrintfW(u"%d %S\r\n", i, filler.c_str());
        NKDbgPrintfW(u"child done\r\n");
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    NKDbgPrintfW(u"after\r\n");
    const std::string log = slurp(state_.path() + "/debug.log");
    EXPECT_NE(log.find("child done\r\nafter\r\n"), std::string::npos);
    EXPECT_NE(slurp(state_.path() + "/debug.log.1").find("before"), std::string::npos);
}

TEST(SafeRead, UnreadableAddressesAreReportedNotFaulted) {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    char out[4];
    EXPECT_FALSE(CeSafeRead(page, out, sizeof out));
    EXPECT_FALSE(CeSafeReadableWide(static_cast<const char16_t*>(page), 16));
    const char16_t name[] = u"IoScl";
    EXPECT_TRUE(CeSafeReadableWide(name, 64));
    EXPECT_TRUE(CeSafeRead(name, out, sizeof out));
    ::munmap(page, 4096);
}
