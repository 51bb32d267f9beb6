/*
 * Exercises ParamFind, ParamGet and ParamSet on the fields in a TestHandle: name lookup, size and
 * type checks, choices, the open flag, hooks and pointers that cannot be read. Small helpers wrap
 * the calls, and the sets they make ask for no storing. The hook tests install callbacks that
 * record their calls in a HookLog and answer with results the test picks, which shows the order of
 * hook and store and whose result is returned. The pointer tests take addresses from a GuardPage,
 * where reading too far would fault. Many tests also compare the captured log, because some
 * refusals must be silent and others must report exactly one line.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce/format.h"
#include "param_fixture.h"

namespace {

DWORD GetInt(TestHandle* handle, const WCHAR* name) {
    // The filler would show up in the caller's comparison if ParamGet reported 4 bytes without
    // writing them.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(ParamGet(&handle->header, name, &value, ParamSizeInt), 4u);
    return value;
}

// The size is in bytes, and the default 64 is the whole buffer of 32 units, so larger sizes must
// not be passed. The result counts the terminator: "abc" gives 8. An empty text gives 2, which
// keeps it apart from a refusal, 0.
std::u16string GetText(TestHandle* handle, const WCHAR* name, LONG size = 64) {
    WCHAR buffer[32] = {};
    DWORD copied = ParamGet(&handle->header, name, buffer, size);
    if (copied == 0) return u"<refused>";
    EXPECT_EQ(copied, (std::char_traits<char16_t>::length(buffer) + 1) * 2);
    return buffer;
}

int SetInt(TestHandle* handle, const WCHAR* name, DWORD value) {
    return ParamSet(&handle->header, name, &value, ParamSizeInt, TRUE);
}

int SetText(TestHandle* handle, const WCHAR* name, const WCHAR* value) {
    // Size 0 marks the value as terminated text; integers go in with ParamSizeInt instead.
    return ParamSet(&handle->header, name, value, 0, TRUE);
}

std::string Address(const void* pointer) {
    char text[32];
    // Has to match the log's way of writing a pointer, since the expected lines are built from it:
    // lower-case hex, padded with zeros to eight digits.
    FormatText(text, sizeof text, "0x%08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

}  // namespace

TEST_F(ParamTest, NamesAreFoundWithoutRegardToCase) {
    TestHandle* handle = Make();
    EXPECT_EQ(GetInt(handle, u"bitratehz"), 100000u);
    EXPECT_EQ(SetInt(handle, u"BITRATEHZ", 400000), 1);
    EXPECT_EQ(handle->bitRate, 400000u);
    // The result points into the table itself, so comparing addresses proves which row was found.
    EXPECT_EQ(ParamFind(&handle->header, u"slaveaddr"), &kTestTable[RowSlaveAddr]);
    // Names from elsewhere than the program's literals are read through the safe path.
    std::u16string onHeap = u"ioSCL";
    EXPECT_EQ(ParamFind(&handle->header, onHeap.c_str()), &kTestTable[RowIoScl]);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ParamTest, UnknownNamesAreReportedWithTheirLine) {
    TestHandle* handle = Make();
    DWORD value = 5;
    EXPECT_EQ(ParamFind(&handle->header, u"Speed"), nullptr);
    EXPECT_EQ(ParamGet(&handle->header, u"Speed", &value, ParamSizeInt), 0u);
    EXPECT_EQ(ParamSet(&handle->header, u"Speed", &value, ParamSizeInt, TRUE), 0);
    // Three calls but two lines: ParamFind returns null without a message, while ParamGet and
    // ParamSet each report under a line number of their own.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"I2C Error: config_parser, 220: Unknown parameter \"Speed\"\r\n",
                                        "I2C Error: config_parser, 356: Unknown parameter \"Speed\"\r\n"}));
}

TEST_F(ParamTest, MismatchedAccessesAndNeverSettableRowsAreRefusedSilently) {
    TestHandle* handle = Make();
    // Label and Mode are given values other than their defaults, so that a refused access that
    // cleared or changed them would be noticed below.
    ASSERT_EQ(SetText(handle, u"Label", u"abc"), 1);
    ASSERT_EQ(SetText(handle, u"Mode", u"Fast"), 1);
    const DWORD number = 7;
    const WCHAR* text = u"Standard";
    struct Case {
        const WCHAR* name;
        const void* value;
        LONG size;
    };
    // The size must suit the kind of row: ParamSizeInt for an integer, something else for a text
    // or a choice. Version is refused even with the right size.
    const Case sets[] = {
        {u"BitRateHz", &number, 4},                                          // an integer with a string size marker
        {u"BitRateHz", &number, 0},    {u"Label", text, ParamSizeInt},       // a string as an integer
        {u"Mode", text, ParamSizeInt}, {u"Version", &number, ParamSizeInt},  // never settable
    };
    for (const Case& c : sets) { EXPECT_EQ(ParamSet(&handle->header, c.name, c.value, c.size, TRUE), 0); }
    WCHAR buffer[32];
    DWORD integer = 0;
    EXPECT_EQ(ParamGet(&handle->header, u"BitRateHz", &integer, 4), 0u);
    EXPECT_EQ(ParamGet(&handle->header, u"Label", buffer, ParamSizeInt), 0u);
    EXPECT_EQ(ParamGet(&handle->header, u"Mode", buffer, ParamSizeInt), 0u);

    EXPECT_EQ(handle->bitRate, 100000u);
    EXPECT_EQ(handle->version, 26u);
    EXPECT_EQ(GetText(handle, u"Label"), u"abc");
    EXPECT_EQ(GetText(handle, u"Mode"), u"Fast");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ParamTest, StringsMustFitTheRowAndTheCallersBuffer) {
    TestHandle* handle = Make();
    ASSERT_EQ(SetText(handle, u"Label", u"1234567"), 1);  // 7 characters + terminator = 16 bytes, the row's size
    EXPECT_EQ(SetText(handle, u"Label", u"12345678"), 0);
    // The refused text must leave the old one whole, not overwrite it in part.
    EXPECT_EQ(GetText(handle, u"Label"), u"1234567");
    EXPECT_EQ(GetText(handle, u"Label", 16), u"1234567");
    // One byte short of the 16 that "1234567" needs with its terminator: the read is refused, not
    // cut off.
    EXPECT_EQ(GetText(handle, u"Label", 15), u"<refused>");
    EXPECT_EQ(SetText(handle, u"Label", u""), 1);
    // An empty text is a valid value, and two bytes hold its terminator.
    EXPECT_EQ(GetText(handle, u"Label", 2), u"");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ParamTest, ChoicesStoreTheIndexOfAListedName) {
    TestHandle* handle = Make();
    EXPECT_EQ(SetText(handle, u"Mode", u"fastplus"), 1);
    EXPECT_EQ(handle->mode, 2u);
    EXPECT_EQ(GetText(handle, u"mode"), u"FastPlus");  // as the list spells it
    // "FastPlus" needs (8 + 1) * 2 = 18 bytes, so 17 is the largest size that must fail.
    EXPECT_EQ(GetText(handle, u"mode", 17), u"<refused>");

    EXPECT_EQ(SetText(handle, u"Mode", u"Turbo"), 0);
    EXPECT_EQ(handle->mode, 2u);
    EXPECT_EQ(Lines(),
              std::vector<std::string>{
                  "I2C Error: config_parser, 303: \"Turbo\" is not a valid value for parameter \"Mode\"\r\n"});

    // Written straight into the field, because ParamSet stores the index of a listed name only.
    // The list ends at index 2.
    handle->mode = 3;  // beyond the list: nothing to hand out
    EXPECT_EQ(GetText(handle, u"Mode"), u"<refused>");
}

TEST_F(ParamTest, BeforeOpenRowsAreRefusedWhileOpen) {
    TestHandle* handle = Make();
    handle->header.openFlag = 1;
    EXPECT_EQ(SetInt(handle, u"IoScl", 0x200005), 0);
    EXPECT_EQ(Lines(),
              std::vector<std::string>{
                  "I2C Error: config_parser, 272: \"IoScl\" parameter can only be set before Open()\r\n"});
    EXPECT_EQ(handle->ioScl, 0u);
    EXPECT_EQ(SetInt(handle, u"BitRateHz", 400000), 1);  // other rows still can
    handle->header.openFlag = 0;
    // The same set that failed above now works, so the flag is looked at on each call.
    EXPECT_EQ(SetInt(handle, u"IoScl", 0x200005), 1);
    EXPECT_EQ(handle->ioScl, 0x200005u);
}

namespace {

// What the hooks saw, and what they answer.
struct HookLog {
    std::vector<std::string> calls;
    // The results start at 1, which lets each get and set go through; a test changes just the one
    // it is about.
    int beforeGetResult = 1;
    int beforeSetResult = 1;
    int afterSetResult = 1;
    DWORD bitRateSeenBefore = 0;
    DWORD bitRateSeenAfter = 0;
};
// The hooks are plain function pointers and get no context argument, so they reach the running
// test's log through this pointer. It is valid from SetUp to the end of TearDown.
HookLog* hooks = nullptr;

int BeforeGet(ParamHandle*, DWORD row) {
    hooks->calls.push_back("get " + std::to_string(row));
    return hooks->beforeGetResult;
}
int BeforeSet(ParamHandle* handle, DWORD row, const void* value) {
    DWORD incoming = 0;
    // For the text and choice rows the value points at characters, and an empty text is only two
    // bytes long, so reading a DWORD there could run past it. Those rows are logged with 0.
    if (row != RowLabel && row != RowMode) std::memcpy(&incoming, value, sizeof incoming);
    hooks->calls.push_back("before " + std::to_string(row) + " " + std::to_string(incoming));
    // The cast from the header to the whole handle relies on the header being the first member of
    // TestHandle.
    hooks->bitRateSeenBefore = reinterpret_cast<TestHandle*>(handle)->bitRate;
    return hooks->beforeSetResult;
}
int AfterSet(ParamHandle* handle, DWORD row) {
    hooks->calls.push_back("after " + std::to_string(row));
    hooks->bitRateSeenAfter = reinterpret_cast<TestHandle*>(handle)->bitRate;
    return hooks->afterSetResult;
}

class ParamHooks : public ParamTest {
protected:
    void SetUp() override {
        hooks = &log_;
        handle_ = Make();
        // Installed after Make, so the log holds just the calls that the test itself causes.
        handle_->header.beforeGet = BeforeGet;
        handle_->header.beforeSet = BeforeSet;
        handle_->header.afterSet = AfterSet;
    }
    void TearDown() override {
        // The base class goes first, while the pointer is still set, so a hook called during its
        // teardown would still find the log.
        ParamTest::TearDown();
        hooks = nullptr;
    }
    HookLog log_;
    TestHandle* handle_ = nullptr;
};

}  // namespace

TEST_F(ParamHooks, HooksSeeTheRowAndValueAroundTheStore) {
    EXPECT_EQ(SetInt(handle_, u"BitRateHz", 400000), 1);
    // Row 0 is BitRateHz. The two rates recorded by the hooks show that the store happens between
    // them.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"before 0 400000", "after 0"}));
    EXPECT_EQ(log_.bitRateSeenBefore, 100000u);  // not yet stored
    EXPECT_EQ(log_.bitRateSeenAfter, 400000u);
    log_.calls.clear();
    EXPECT_EQ(GetInt(handle_, u"BitRateHz"), 400000u);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"get 0"});
}

TEST_F(ParamHooks, ABeforeSetVetoStopsTheSet) {
    log_.beforeSetResult = 0;
    EXPECT_EQ(SetInt(handle_, u"BitRateHz", 400000), 0);
    EXPECT_EQ(handle_->bitRate, 100000u);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"before 0 400000"});  // no after-set
}

TEST_F(ParamHooks, HookResultsBecomeTheResult) {
    // Stored rows report 1 once stored; the after-set hook has the last word.
    log_.beforeSetResult = 7;
    // The 7 from the before-set hook only lets the set go on; it is not what the caller gets.
    EXPECT_EQ(SetInt(handle_, u"SlaveAddr", 0x50), 1);
    log_.afterSetResult = 0;
    EXPECT_EQ(SetInt(handle_, u"SlaveAddr", 0x51), 0);
    // A result of 0 therefore does not prove that nothing changed: a failing after-set hook does
    // not undo the store.
    EXPECT_EQ(handle_->slaveAddr, 0x51u);  // stored before the follow-up failed
    log_.afterSetResult = 5;
    EXPECT_EQ(SetInt(handle_, u"SlaveAddr", 0x52), 5);

    // A row the handle does not store is the hooks' alone.
    handle_->header.afterSet = nullptr;
    log_.calls.clear();
    // With no field to store and no after-set hook, the before-set hook's 7 is the result.
    EXPECT_EQ(SetInt(handle_, u"Abort", 1), 7);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"before 6 1"});
    DWORD value = 0;
    // The before-get hook allows this read, yet there is no field to read from, so it still gives
    // 0.
    EXPECT_EQ(ParamGet(&handle_->header, u"Abort", &value, ParamSizeInt), 0u);
}

TEST_F(ParamHooks, ABeforeGetVetoRefusesTheRead) {
    log_.beforeGetResult = 0;
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(ParamGet(&handle_->header, u"BitRateHz", &value, ParamSizeInt), 0u);
    // The caller's variable keeps its filler: a vetoed read must not write to it.
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"get 0"});
}

namespace {

// A readable page followed by one that cannot be read.
class GuardPage {
public:
    GuardPage() {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Both pages come from one mapping, so the second directly follows the first. Taking away
        // its access then makes any read across the border fault.
        void* area = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = static_cast<BYTE*>(area);
        ::mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardPage() { ::munmap(base_, 2 * page_); }
    const WCHAR* Unreadable() const { return reinterpret_cast<const WCHAR*>(base_ + page_); }
    // "Bit", unterminated, ending where the unreadable page starts.
    const WCHAR* RunsIntoUnreadable() {
        // Three units, or six bytes, before the border. A reader gets "Bit" and then faults on the
        // fourth unit while looking for the terminator.
        auto* text = reinterpret_cast<WCHAR*>(base_ + page_) - 3;
        std::memcpy(text, u"Bit", 3 * sizeof(WCHAR));
        return text;
    }

private:
    std::size_t page_;
    BYTE* base_;
};

}  // namespace

TEST_F(ParamTest, UnreadableNamesAreReportedNotFollowed) {
    TestHandle* handle = Make();
    GuardPage guard;
    // One name fails at its first unit, one after three good units, and one is null.
    const WCHAR* names[] = {guard.Unreadable(), guard.RunsIntoUnreadable(), nullptr};
    for (const WCHAR* name : names) {
        capture_.Clear();
        DWORD value = 9;
        // The message gives the start of the name, also for the one that fails later, so it is
        // built from the pointer passed in.
        const std::string expected =
            "I2C Error: config_parser, 86: Exception while accessing pointer at " + Address(name) + "\r\n";
        // This result is distinct from the null for an unknown name, which lets ParamGet and
        // ParamSet stop without adding an "Unknown parameter" line.
        EXPECT_EQ(ParamFind(&handle->header, name), ParamUnreadable);
        EXPECT_EQ(ParamGet(&handle->header, name, &value, ParamSizeInt), 0u);
        EXPECT_EQ(ParamSet(&handle->header, name, &value, ParamSizeInt, FALSE), 0);
        // One line for each of the three calls.
        EXPECT_EQ(Lines(), (std::vector<std::string>{expected, expected, expected}));  // nothing further
    }
    // Checks the helper itself: null must come out as eight zeros, or the expected line for the
    // null name would be wrong.
    EXPECT_EQ(Address(nullptr), "0x00000000");
}

TEST_F(ParamTest, UnreadableValuesAreReportedBeforeAnyHookSeesThem) {
    TestHandle* handle = Make();
    // Fails the test if it is called at all. Having no captures, the lambda converts to the plain
    // function pointer the header holds.
    handle->header.beforeSet = [](ParamHandle*, DWORD, const void*) -> int {
        ADD_FAILURE() << "the hook was handed an unreadable value";
        return 1;
    };
    GuardPage guard;
    struct Case {
        const WCHAR* name;
        const void* value;
        LONG size;
    };
    // One case for each kind of row: a choice that fails at once, a text that fails partway, and
    // an integer whose pointer is null.
    const Case cases[] = {
        {u"Mode", guard.Unreadable(), 0},
        {u"Label", guard.RunsIntoUnreadable(), 0},
        {u"BitRateHz", nullptr, ParamSizeInt},
    };
    for (const Case& c : cases) {
        capture_.Clear();
        EXPECT_EQ(ParamSet(&handle->header, c.name, c.value, c.size, FALSE), 0);
        // Exactly one line is expected, so the choice row must not also report its value as not
        // valid.
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{"I2C Error: config_parser, 296: Exception while accessing pointer at " +
                                           Address(c.value) + "\r\n"});
    }
    EXPECT_EQ(handle->mode, 0u);
    EXPECT_EQ(handle->bitRate, 100000u);
}
