// Outside libraries by name, coredll's kernel data, and the program's module path.
#include <gtest/gtest.h>

#include <string>

#include "board_selection.h"
#include "ce/errors.h"
#include "ce/modules.h"
#include "ce/outside_library.h"
#include "ce/process.h"
#include "ce/processor.h"
#include "ce/text.h"
#include "state_dir_fixture.h"

namespace {

class Modules : public ce_testing::FreshModuleTest {};

// A library of the kind later parts of the platform add: it registers itself.
DWORD TestEntry() { return 0x7E57; }
const CeLibraryExport kTestExports[] = {{u"TestEntry", CeExportEntry(&TestEntry)}};
const CeOutsideLibrary kTestLibrary{u"testlib.dll", kTestExports};
CE_OUTSIDE_LIBRARY(kTestLibrary);

}  // namespace

// Registration alone does not make a library loadable: the first load fails until a profile that
// lists the name is selected.
TEST_F(Modules, ALibraryThatRegistersItselfIsFoundWhenTheBoardListsIt) {
    EXPECT_EQ(LoadLibraryW(u"testlib.dll"), nullptr);  // the default board does not list it
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    BoardSelection board(WriteProfile("testlib", "main_id = 0x410FC075\nlibraries = [\"TestLib.DLL\"]\n"));
    HMODULE module = LoadLibraryW(u"testlib.dll");
    ASSERT_NE(module, nullptr);
    // The pointer has to be cast back to the exact signature of TestEntry before it is called.
    auto entry = reinterpret_cast<DWORD (*)()>(GetProcAddressW(module, u"TestEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 0x7E57u);
    WCHAR path[64];
    GetModuleFileNameW(module, path, 64);
    // The path carries the registered lower-case name, not the "TestLib.DLL" spelling from the
    // profile.
    EXPECT_EQ(std::u16string(path), u"\\Windows\\testlib.dll");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(CeRegisterOutsideLibrary(&kTestLibrary));  // one library per name
}

TEST_F(Modules, LibrariesTheBoardListsAreFoundWithoutRegardToCase) {
    // The spellings vary case, the folder prefix and the extension. Each load is paired with a
    // FreeLibrary, so the next pass does not lean on a module left loaded.
    for (const char16_t* name : {u"coredll.dll", u"COREDLL.DLL", u"\\Windows\\CoreDll", u"coredll"}) {
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr) << Utf16ToUtf8(name);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // Cleared first, so the code read below comes from this load and not from an earlier failure.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"libnvrm.dll"), nullptr);  // a Tegra library: not on an i.MX7 board
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
}

TEST_F(Modules, ABoardWithoutTheLibraryHasNone) {
    BoardSelection board(WriteProfile("bare", "main_id = 0x410FC075\nlibraries = []\n"));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"coredll.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, ExportsAreLookedUpByExactNameWhileTheModuleIsLoaded) {
    HMODULE coredll = LoadLibraryW(u"coredll.dll");
    HMODULE again = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(coredll, nullptr);
    EXPECT_NE(GetProcAddressW(coredll, u"__GetUserKData"), nullptr);
    SetLastError(0);
    // Export names, unlike library names, are matched with case.
    EXPECT_EQ(GetProcAddressW(coredll, u"__getuserkdata"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    EXPECT_TRUE(FreeLibrary(coredll));
    EXPECT_NE(GetProcAddressW(again, u"__GetUserKData"), nullptr);  // one load is left
    EXPECT_TRUE(FreeLibrary(again));
    // Both loads are now given back, so the failure is about the handle and no longer about the
    // export name.
    EXPECT_EQ(GetProcAddressW(coredll, u"__GetUserKData"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(coredll));
    // A non-null pointer that no load returned has to be refused as well.
    int notAModule = 0;
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
}

TEST_F(Modules, KernelDataSlot12NamesTheCallersProcess) {
    HMODULE coredll = LoadLibraryW(u"coredll.dll");
    auto getUserKData = reinterpret_cast<GetUserKDataFunction>(GetProcAddressW(coredll, u"__GetUserKData"));
    ASSERT_NE(getUserKData, nullptr);
    DWORD_PTR own = getUserKData(kUserKDataCurrentProcess);
    DWORD_PTR kernel = 0;
    {
        // The scope covers just this one query, so the same slot is read once as the program and
        // once as the kernel.
        CeKernelModeScope kernelMode;
        kernel = getUserKData(kUserKDataCurrentProcess);
    }
    EXPECT_NE(own, kernel);
    auto ownProcess = CeHandleLookupAs<CeProcessObject>(reinterpret_cast<HANDLE>(own));
    auto kernelProcess = CeHandleLookupAs<CeProcessObject>(reinterpret_cast<HANDLE>(kernel));
    ASSERT_TRUE(ownProcess && kernelProcess);
    EXPECT_FALSE(ownProcess->IsKernelProcess());
    EXPECT_TRUE(kernelProcess->IsKernelProcess());
    EXPECT_LT(kernel, 0x100000000ull);  // it travels back through a 32-bit kernel-call result
    SetLastError(0);
    EXPECT_EQ(getUserKData(8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    FreeLibrary(coredll);
}

TEST_F(Modules, ModuleFileNameIsTheProgramPathOnTheModule) {
    WCHAR path[256];
    // "\Windows\" is 9 characters and "Tandrel.exe" 11; the terminator is not counted in the 20.
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 256), 20u);
    EXPECT_EQ(std::u16string(path), u"\\Windows\\Tandrel.exe");

    WCHAR small[8];
    SetLastError(0);
    // Seven characters and the terminator fill the buffer. The result is the buffer size 8, not
    // the 7 characters copied, and the last error marks the cut.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);  // cut, terminated, and said so
    EXPECT_EQ(std::u16string(small), u"\\Window");
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // With size 0 there is no room even for a terminator, so the result is 0.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 0), 0u);

    // The new path is also 20 characters long (7 + 6 + 7), so only the string comparison shows
    // that the profile took effect.
    BoardSelection board(WriteProfile("elsewhere", "main_id = 0x410FC075\nprogram_path = '\\Flash\\Tools\\I2c.exe'\n"));
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 256), 20u);
    EXPECT_EQ(std::u16string(path), u"\\Flash\\Tools\\I2c.exe");
}
