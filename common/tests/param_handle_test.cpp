#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "param_fixture.h"

namespace {

// Tries the lock from a second thread, because a critical section is re-entrant and a try by its
// owner would succeed even while it is held. A try that succeeds is undone at once, so the lock is
// left as it was found.
bool LockedElsewhere(ParamHandle* handle) {
    bool locked = false;
    std::thread other([&] {
        locked = !TryEnterCriticalSection(&handle->lock);
        if (!locked) LeaveCriticalSection(&handle->lock);
    });
    other.join();
    return locked;
}

}  // namespace

TEST_F(ParamTest, CreateFillsTheHeaderAndHandsTheHandleOutLocked) {
    struct Case {
        const WCHAR* instance;
        LONG number;
        const WCHAR* key;
    };
    const Case cases[] = {
        {u"I2C1", 1, u"SOFTWARE\\Velmora\\I2C1"},
        {u"I2C3", 3, u"SOFTWARE\\Velmora\\I2C3"},
        {u"I2C", 0, u"SOFTWARE\\Velmora\\I2C"},                                // no fourth character: no number
        {u"Fourteen_chars", 'r' - '0', u"SOFTWARE\\Velmora\\Fourteen_chars"},  // the longest that fits
        {u"", 0, u""},
        {nullptr, 0, u""},
    };
    for (const Case& c : cases) {
        ParamHandle* handle = ParamHandleCreate(sizeof(TestHandle), "I2C", c.instance);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->headGuard, ParamHeadGuard);
        EXPECT_EQ(handle->sizeInWords, sizeof(TestHandle) / 4);
        EXPECT_EQ(reinterpret_cast<TestHandle*>(handle)->tailGuard, ParamTailGuard);
        EXPECT_STREQ(handle->libraryName, "I2C");
        EXPECT_EQ(std::u16string(handle->instanceName), c.instance ? c.instance : u"");
        EXPECT_EQ(handle->instanceNumber, c.number);
        EXPECT_EQ(std::u16string(handle->registryKey), c.key);
        EXPECT_EQ(handle->table, nullptr);
        EXPECT_EQ(reinterpret_cast<TestHandle*>(handle)->bitRate, 0u);  // zero-filled
        EXPECT_TRUE(LockedElsewhere(handle));
        ParamHandleFree(handle);
    }
}

TEST_F(ParamTest, CreateRefusesNamesThatDoNotFitAndHandlesWithoutRoom) {
    EXPECT_EQ(ParamHandleCreate(sizeof(TestHandle), "I2C", u"Fifteen_chars_x"), nullptr);
    // Eight characters are refused and the seven of LIBRAR7 below are accepted.
    EXPECT_EQ(ParamHandleCreate(sizeof(TestHandle), "LIBRARY8", nullptr), nullptr);
    EXPECT_EQ(ParamHandleCreate(sizeof(ParamHandle), "I2C", nullptr), nullptr);  // no word for the tail guard
    ParamHandle* smallest = ParamHandleCreate(sizeof(ParamHandle) + 4, "LIBRAR7", nullptr);
    ASSERT_NE(smallest, nullptr);
    EXPECT_EQ(ParamHandleCheck(smallest, "LIBRAR7", TRUE), smallest);
    ParamHandleFree(smallest);
    // The refusals above leave no report; the null result is the only sign of them.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ParamTest, LockAndCheckTakeTheLockAsAsked) {
    TestHandle* handle = Make();
    ParamHandle* header = &handle->header;
    EXPECT_FALSE(LockedElsewhere(header));
    ASSERT_EQ(ParamHandleLock(handle, "I2C"), header);
    EXPECT_TRUE(LockedElsewhere(header));
    EXPECT_EQ(ParamHandleLock(handle, "I2C"), header);  // re-entrant for its owner
    // Two successful locks need two unlocks before another thread can get in.
    ParamHandleUnlock(header);
    ParamHandleUnlock(header);
    EXPECT_FALSE(LockedElsewhere(header));

    // TRUE makes the check validate without keeping the lock, FALSE makes it return with the lock
    // held. Passing the same flag to ParamHandleUnlock keeps the pair balanced, since TRUE turns
    // the unlock into a no-op.
    EXPECT_EQ(ParamHandleCheck(handle, "I2C", TRUE), header);
    EXPECT_FALSE(LockedElsewhere(header));
    ParamHandleUnlock(header, TRUE);
    EXPECT_EQ(ParamHandleCheck(handle, "I2C", FALSE), header);
    EXPECT_TRUE(LockedElsewhere(header));
    ParamHandleUnlock(header, TRUE);  // the flag leaves the lock held
    EXPECT_TRUE(LockedElsewhere(header));
    ParamHandleUnlock(header, FALSE);
    EXPECT_FALSE(LockedElsewhere(header));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ParamTest, BadHandlesAreReportedWithoutBeingTouched) {
    TestHandle* sys = reinterpret_cast<TestHandle*>(ParamHandleCreate(sizeof(TestHandle), "SYS", nullptr));
    ASSERT_NE(sys, nullptr);
    ParamHandle* freed = ParamHandleCreate(sizeof(TestHandle), "I2C", u"I2C1");
    ASSERT_NE(freed, nullptr);
    ParamHandleFree(freed);

    // A perfect copy of a handle's guards and name is still no handle of ours.
    TestHandle forged{};
    forged.header.headGuard = ParamHeadGuard;
    std::strcpy(forged.header.libraryName, "I2C");
    forged.header.sizeInWords = sizeof(TestHandle) / 4;
    forged.tailGuard = ParamTailGuard;

    const long page = ::sysconf(_SC_PAGESIZE);
    void* unmapped = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    void* bad[] = {sys, freed, &forged, unmapped, reinterpret_cast<void*>(0x10)};
    for (void* handle : bad) {
        capture_.Clear();
        EXPECT_EQ(ParamHandleLock(handle, "I2C"), nullptr);
        EXPECT_EQ(ParamHandleCheck(handle, "I2C", FALSE), nullptr);
        EXPECT_EQ(ParamHandleCheck(handle, "I2C", TRUE), nullptr);
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{"I2C Error: config_parser, 455: invalid handle\r\n",
                                            "I2C Error: config_parser, 503: invalid handle\r\n",
                                            "I2C Error: config_parser, 503: invalid handle\r\n"}));
    }
    ::munmap(unmapped, static_cast<std::size_t>(page));

    capture_.Clear();
    EXPECT_EQ(ParamHandleLock(nullptr, "SYS"), nullptr);
    EXPECT_EQ(ParamHandleCheck(nullptr, "SYS", TRUE), nullptr);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"SYS Error: config_parser, 458: handle not initialized\r\n",
                                        "SYS Error: config_parser, 506: handle not initialized\r\n"}));
    // The SYS handle itself is fine for its own library, and freeing an unknown pointer does nothing.
    EXPECT_EQ(ParamHandleCheck(sys, "SYS", TRUE), &sys->header);
    ParamHandleFree(&forged.header);
    ParamHandleFree(&sys->header);
}

TEST_F(ParamTest, AHandleWhoseGuardsWereOverwrittenIsInvalid) {
    TestHandle* handle = Make();
    struct Case {
        DWORD* word;
        const char* what;
    };
    const Case cases[] = {
        {&handle->header.headGuard, "head guard"},
        {&handle->tailGuard, "tail guard"},
        {&handle->header.sizeInWords, "size"},
    };
    // One word is damaged per round and then restored, so each refusal is down to that word alone.
    for (const Case& c : cases) {
        capture_.Clear();
        const DWORD saved = *c.word;
        *c.word = 0x12345678;
        EXPECT_EQ(ParamHandleLock(handle, "I2C"), nullptr) << c.what;
        EXPECT_EQ(Lines(), std::vector<std::string>{"I2C Error: config_parser, 455: invalid handle\r\n"}) << c.what;
        *c.word = saved;
    }
    // A refused lock does not retire the handle: with its words restored it is accepted again,
    // which TearDown also needs.
    EXPECT_EQ(ParamHandleLock(handle, "I2C"), &handle->header);
    ParamHandleUnlock(&handle->header);
}

TEST_F(ParamTest, TheLiveSetKeepsUpWithManyHandlesComingAndGoing) {
    // Thousands of handles made and freed: the set keeps up and forgets every freed one.
    std::vector<ParamHandle*> live;
    // Every third round, starting with the first, frees the oldest handle. Of the 3000 made, 1000
    // go inside the loop and 2000 remain.
    for (int i = 0; i < 3000; ++i) {
        ParamHandle* handle = ParamHandleCreate(sizeof(TestHandle), "I2C", nullptr);
        ASSERT_NE(handle, nullptr);
        ParamHandleUnlock(handle);
        live.push_back(handle);
        if (i % 3 == 0) {
            ParamHandleLock(live.front(), "I2C");
            ParamHandleFree(live.front());
            live.erase(live.begin());
        }
    }
    // TRUE keeps these checks from leaving 2000 locks held.
    for (ParamHandle* handle : live) ASSERT_EQ(ParamHandleCheck(handle, "I2C", TRUE), handle);
    for (ParamHandle* handle : live) {
        ParamHandleLock(handle, "I2C");
        ParamHandleFree(handle);
    }
    // This has to come before the last loop, where the checks of freed handles are expected to
    // fail.
    EXPECT_TRUE(Lines().empty());
    for (ParamHandle* handle : live) EXPECT_EQ(ParamHandleCheck(handle, "I2C", TRUE), nullptr);
}
