#include <gtest/gtest.h>

#include "ce/text.h"

TEST(Text, LengthCopyAndCompare) {
    EXPECT_EQ(WcsLen(nullptr), 0u);
    EXPECT_EQ(WcsLen(u"I2C1"), 4u);
    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(WcsLenBounded(unterminated, 3), 3u);

    WCHAR small[4];
    EXPECT_EQ(WcsCopy(small, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(WcsCopy(small, 1, u"abc"), 0u);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(WcsCopy(small, 4, nullptr), 0u);

    EXPECT_EQ(WcsCmp(u"abc", u"abc"), 0);
    EXPECT_LT(WcsCmp(u"ABC", u"abc"), 0);
    EXPECT_EQ(WcsICmp(u"BitRateHz", u"bitratehz"), 0);
    EXPECT_EQ(WcsICmp(u"\u00C9t\u00E9", u"\u00E9T\u00C9"), 0);
    EXPECT_NE(WcsICmp(u"abc", u"abd"), 0);
    EXPECT_EQ(WcsNICmp(u"/help", u"/HX", 2), 0);
    EXPECT_EQ(WcsICmp(nullptr, u""), 0);
}

TEST(Text, Utf8Utf16RoundTripAndBounds) {
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                             "e \xF0\x9F\x98\x80";  // umlauts and an emoji
    std::u16string wide = Utf8ToUtf16(utf8);
    EXPECT_EQ(wide.size(), 8u);  // six letters and a blank, the emoji a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide), utf8);

    WCHAR buf[8];
    // The pair does not fit into what is left: the text is cut before it, never halfway.
    EXPECT_EQ(Utf8ToUtf16(utf8.c_str(), buf, 8), 6u);
    char narrow[5];
    EXPECT_EQ(Utf16ToUtf8(u"\u00FC\u00FC\u00FC", narrow, 5), 4u);  // two 2-byte characters fit
    EXPECT_EQ(Utf8ToUtf16(std::string("\xFF\x41")), std::u16string(u"\uFFFDA"));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, NarrowingKeepsLowBytes) {
    char out[16];
    EXPECT_EQ(NarrowLowBytes(u"\\Windows\\T\u0141", out, sizeof out), 11u);
    EXPECT_EQ(std::string(out), std::string("\\Windows\\T\x41"));
    EXPECT_EQ(NarrowLowBytes(u"abcdef", out, 3), 2u);
    EXPECT_EQ(std::string(out), "ab");
}
