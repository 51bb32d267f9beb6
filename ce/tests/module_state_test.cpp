/*
 * Checks how the module chooses and vets its state folder, finds files in it regardless of case,
 * keeps its debug log bounded and tests memory without faulting. The folder is the state these
 * tests share: debug.log, fs/ and run/ lie under the fixture's state_ path. A folder that is
 * refused leaves CeStateDir empty, and the paths and files asked for after that fail quietly. The
 * choice outlasts the call, so a test that points CeUseStateDir elsewhere in its own process sets
 * it back before it ends.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "ce/files.h"
#include "ce/module_state.h"
#include "ce/safe_read.h"
#include "small_tmpfs.h"
#include "state_dir_fixture.h"

using ce_testing::FreshModuleTest;

namespace {
// Reads in binary so that the \r\n of log lines comes through unchanged. A file that is not there
// gives an empty string, which makes the searches below fail without throwing.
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
    // The temporary stream closes at the end of the statement, so the file is there before the
    // next step. No folder can be created beneath a plain file.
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

// A folder the module's files could be slipped into by someone else, or that is no folder, is
// refused with one line naming it and saying why.
TEST_F(ModuleState, AStateFolderThatIsNotTheUsersOwnIsRefused) {
    const std::string plainFile = state_.path() + "/plain";
    std::ofstream(plainFile) << "x";
    const std::string openToAll = state_.path() + "/open-to-all";
    // The mode is set afterwards with chmod because the umask would take the write bits from a
    // mode given at creation.
    std::filesystem::create_directories(openToAll);
    ::chmod(openToAll.c_str(), 0777);
    const std::string someoneElses = state_.path() + "/someone-elses";
    std::filesystem::create_directories(someoneElses);
    // Giving a folder away normally takes root. Where chown fails, the case for another user's
    // folder is left out and the rest still run.
    const bool canGiveAway = ::chown(someoneElses.c_str(), 65534, 65534) == 0;
    struct Case {
        std::string folder;
        std::string reason;
    };
    std::vector<Case> cases{{plainFile, "it is not a folder"}, {openToAll, "others may write to it"}};
    if (canGiveAway) cases.push_back({someoneElses, "it belongs to another user"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ::testing::internal::CaptureStderr();
        CeUseStateDir(c.folder);
        EXPECT_EQ(CeStateDir(), "");
        // The whole output is compared, so a second line or a missing reason fails as well.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "tandrel: " + c.folder + " cannot be the state folder: " + c.reason + "\n");
    }
    CeUseStateDir(state_.path());
}

TEST_F(ModuleState, AStateFolderOnAReadOnlyFileSystemSaysSo) {
    const std::string mountPoint = state_.path() + "/read-only";
    std::filesystem::create_directories(mountPoint);
    const std::string folder = mountPoint + "/state";
    std::string shown;
    // The lambda runs in a child that has the read-only mount. Its return value arrives as code
    // and what it writes to out arrives in shown.
    const int code = ce_testing::InChildOnSmallTmpfs(
        mountPoint, MS_RDONLY,
        [&](int out) {
            ::testing::internal::CaptureStderr();
            CeUseStateDir(folder);
            const bool refused = CeStateDir().empty();
            // The captured text exists only in the child, so it has to go back through the pipe.
            const std::string message = ::testing::internal::GetCapturedStderr();
            (void)!::write(out, message.data(), message.size());
            return refused ? 0 : 1;
        },
        shown);
    if (code == ce_testing::kNoMountNamespace) GTEST_SKIP() << "no mount namespace with a tmpfs allowed here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, "tandrel: cannot create the state folder " + folder + ": " + std::strerror(EROFS) + "\n");
}

// A profile whose file name gives no board name ("...toml" would give ".."): no state folder
// is made of it, least of all the parent of every board's.
TEST_F(ModuleState, AProfileFileNameThatGivesNoBoardNameMakesNoStateFolder) {
    const std::string stateHome = state_.path() + "/xdg";
    const std::string profile = state_.path() + "/...toml";
    std::ofstream(profile) << "main_id = 0x410FC075\n";
    ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    ::setenv("TANDREL_BOARD", profile.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // The folder is worked out from the two variables set above, so the refusal has to come from
    // the profile's name.
    CeUseStateDir("");
    EXPECT_EQ(CeStateDir(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tandrel: " + profile +
                  ": the file name gives no board name (\"..\"); name the profile like my-board.toml\n");
    // XDG_STATE_HOME itself must not appear either: the name is checked before any folder is
    // created.
    EXPECT_FALSE(std::filesystem::exists(stateHome));
    ::unsetenv("TANDREL_BOARD");
    ::unsetenv("XDG_STATE_HOME");
    CeUseStateDir(state_.path());
}

TEST_F(ModuleState, ModuleFilesAreMatchedWithoutCase) {
    // Module paths map below fs/ in the state folder, and the file keeps the spelling it was
    // created with.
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
    // Going up out of the module's tree gives an empty path and not one on the host.
    EXPECT_EQ(CeModulePathToHost("\\Windows\\..\\..\\etc\\passwd"), "");
    EXPECT_EQ(CeOpenModuleFile("\\Windows\\missing.ini", "r"), nullptr);
}

TEST_F(ModuleState, DebugOutputReachesLogCaptureAndStderr) {
    DebugCapture capture;
    // In this wide format %S takes a narrow string and %s a wide one.
    NKDbgPrintfW(u"%S %s: %d\r\n", "I2C", u"line", 42);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "I2C line: 42\r\n");
    EXPECT_EQ(slurp(state_.path() + "/debug.log"), "I2C line: 42\r\n");

    ::setenv("TANDREL_DEBUG", "stderr", 1);
    ::testing::internal::CaptureStderr();
    // The variable was set after the first line went out and still takes effect, so it is not
    // fixed by the first use.
    NKDbgPrintfW(u"to stderr\r\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\r\n");
    ::unsetenv("TANDREL_DEBUG");
    EXPECT_TRUE(capture.Contains("to stderr"));
}

TEST_F(ModuleState, DebugLogStaysBoundedWithOneRotation) {
    std::string filler(200, 'x');
    // About 207 bytes a line makes 1.65 MB in all: more than the 1 MiB limit, less than twice
    // that, so the log rotates once.
    for (int i = 0; i < 8000; ++i) NKDbgPrintfW(u"%d %S\r\n", i, filler.c_str());
    auto size = std::filesystem::file_size(state_.path() + "/debug.log");
    auto rotated = std::filesystem::file_size(state_.path() + "/debug.log.1");
    // The 300 bytes of slack leave room for the line that crosses the limit.
    EXPECT_LE(size, (1u << 20) + 300);
    EXPECT_GT(rotated, 1u << 20);
    EXPECT_NE(slurp(state_.path() + "/debug.log").find("7999 "), std::string::npos);
}

// A process that has the log open finds another process's rotation before its next line, so
// the new lines of both are in the new file, in order.
TEST_F(ModuleState, DebugLogRotatedByAnotherProcessTakesTheNextLineOfEveryProcess) {
    // Opens the log in this process before the fork, so its descriptor later refers to the file
    // that the child renames.
    NKDbgPrintfW(u"before\r\n");
    const pid_t child = ::fork();
    if (child == 0) {
        CeUseStateDir(state_.path());  // its own descriptors, as another program has
        std::string filler(200, 'x');
        // Some 1.24 MB, enough for one rotation and too little for a second, which would push the
        // first line out of debug.log.1.
        for (int i = 0; i < 6000; ++i) NKDbgPrintfW(u"%d %S\r\n", i, filler.c_str());
        NKDbgPrintfW(u"child done\r\n");
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    NKDbgPrintfW(u"after\r\n");
    const std::string log = slurp(state_.path() + "/debug.log");
    // The two lines have to be adjacent: had the parent kept writing through its old descriptor,
    // "after" would be in debug.log.1.
    EXPECT_NE(log.find("child done\r\nafter\r\n"), std::string::npos);
    EXPECT_NE(slurp(state_.path() + "/debug.log.1").find("before"), std::string::npos);
}

TEST(SafeRead, UnreadableAddressesAreReportedNotFaulted) {
    // The page is mapped but allows no access, so reading it directly would raise SIGSEGV.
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
