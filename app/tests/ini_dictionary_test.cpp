#include "ini_dictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace std::literals;

// An in-memory file holding text (which may contain NUL bytes).
class TextFile {
public:
    explicit TextFile(const std::string& text) : text_(text) {
        file_ = ::fmemopen(text_.empty() ? nullptr : text_.data(), text_.size(), "r");
    }
    ~TextFile() {
        if (file_) std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

private:
    std::string text_;
    std::FILE* file_ = nullptr;
};

IniDictionary parse(const std::string& text) {
    TextFile file(text);
    return IniDictionary::Parse(file.get());
}

std::string written(const IniDictionary& dictionary) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = ::open_memstream(&buffer, &size);
    dictionary.Write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(IniKeyHash, OneAtATimeOverSignedBytes) {
    EXPECT_EQ(IniKeyHash("a"), 0xCA2E9442u);
    EXPECT_EQ(IniKeyHash("The quick brown fox jumps over the lazy dog"), 0x519E91F5u);
    // 0xFF counts as -1, not 255.
    EXPECT_EQ(IniKeyHash("\xff"), 0xAE65A494u);
}

struct ParseCase {
    std::string_view text;
    const char* key;
    const char* value;  // null: missing
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.key; }

class IniParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniParse, FindsValue) {
    const ParseCase& c = GetParam();
    std::optional<std::string> value = parse(std::string(c.text)).Get(c.key);
    if (c.value) {
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    } else {
        EXPECT_FALSE(value.has_value()) << c.text << " gave " << value.value_or("");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IniParse,
    ::testing::Values(
        ParseCase{"[I2C]\nSpeed = 400000 ; fast\n", "I2c:Speed", "400000"},
        ParseCase{"[i2c]\nDataWidth = \"255\"\n", "i2c:datawidth", "255"},
        ParseCase{"[i2c]\nInstance = ''\n", "i2c:instance", ""},
        ParseCase{"[i2c]\nInstance = \"\"\n", "i2c:instance", ""},
        ParseCase{"[i2c]\nName = \"a;b#c\" ; comment\n", "i2c:name", "a;b#c"},
        ParseCase{"[i2c]\nName = 'x y' \n", "i2c:name", "x y"},
        ParseCase{"[i2c]\n  KEY\t=  Value With Spaces   \n", "i2c:key", "Value With Spaces"},
        ParseCase{"[i2c]\nkey = v#comment\n", "i2c:key", "v"}, ParseCase{"[i2c]\r\nspeed = 5\r\n", "i2c:speed", "5"},
        ParseCase{"[i2c\nspeed=1\n", "i2c:speed", "1"}, ParseCase{"speed=400000\n[i2c]\n", ":speed", "400000"},
        ParseCase{"speed=400000\n[i2c]\n", "i2c:speed", nullptr},
        ParseCase{"[i2c]\n# speed=1\n; speed=2\n", "i2c:speed", nullptr},
        ParseCase{"[i2c]\nspeed\n=3\n", "i2c:speed", nullptr}, ParseCase{"[i2c]\nspeed =\n", "i2c:speed", nullptr},
        ParseCase{"[i2c]\nspeed=9\0junk\n"sv, "i2c:speed", "9"}, ParseCase{"[i2c]\n", "i2c", nullptr}));

TEST(IniParse, SectionEntryHasNullValue) {
    IniDictionary dictionary = parse("[Main]\n");
    const std::optional<std::string>* entry = dictionary.Find("main");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->has_value());
}

TEST(IniWrite, RegroupsKeysUnderTheirSectionsAndDropsKeysBeforeTheFirst) {
    IniDictionary dictionary = parse("early=1\n"
                                     "[I2c]\nSpeed=400000\n"
                                     "[Other]\nName = x\n"
                                     "[i2C]\nInstance=3\n");
    EXPECT_EQ(written(dictionary),
              "[i2c]\nspeed=400000\ninstance=3\n"
              "\n[other]\nname=x\n"
              "\n");
}

TEST(IniWrite, ValuesThatWouldNotReadBackPlainAreQuotedAndSaveUnchanged) {
    // Each value as read, and the line it is written as.
    const std::pair<std::string, std::string> cases[] = {
        {"a = \"x ; y\"", "a=\"x ; y\""},
        {"a = \"#1\"", "a=\"#1\""},
        {"a = ''", "a=\"\""},
        {"a = \"  lead\"", "a=\"  lead\""},
        {"a = '\"quoted'", "a='\"quoted'"},
        {"a = '0000);", "a=\"0000);\""},
        {"a = plain", "a=plain"},
        // Found by fuzzing: two quotes with white space after them are read as they stand, and
        // would read back as an empty value in any quotes: written as that.
        {"a = \"\" ", "a=\"\""},
    };
    for (const auto& [line, expected] : cases) {
        const std::string first = written(parse("[s]\n" + line + "\n"));
        EXPECT_EQ(first, "[s]\n" + expected + "\n\n") << line;
        EXPECT_EQ(written(parse(first)), first) << line;
    }
    // A section name with a colon in it is no section of its own, and no key line either.
    const std::string colon = written(parse("[s]\n[s:\nk=1\n"));
    EXPECT_EQ(colon, "[s]\n:k=1\n\n");
    EXPECT_EQ(written(parse(colon)), colon);
    // Found by fuzzing: such a section's keys would be written as a comment, or as a section
    // header, and read back as nothing; they are not written (the other keys are, as they were).
    // A value with both quotes in it that would need quotes has none to be written in.
    const std::string both = written(parse("[s]\nkeep=1\nk=''\"\"\n"));
    EXPECT_EQ(both, "[s]\nkeep=1\n\n");
    for (const char* header : {"[s:;x]", "[s:#x]", "[s:[x]"}) {
        const std::string odd = written(parse(std::string("[s]\nkeep=1\n") + header + "\nk=2\n"));
        EXPECT_EQ(odd, "[s]\nkeep=1\n\n") << header;
        EXPECT_EQ(written(parse(odd)), odd) << header;
    }
}

TEST(IniWrite, WithoutSectionsWritesEveryEntryFlat) {
    IniDictionary dictionary;
    dictionary.Set("a:b", "1");
    dictionary.Set(":c", "");
    EXPECT_EQ(written(dictionary), "a:b = 1\n:c = \n");
}

TEST(IniDictionary, SetReplacesTheValueOfAnEqualKey) {
    IniDictionary dictionary;
    dictionary.Set("i2c:speed", "1");
    dictionary.Set("i2c:speed", "2");
    EXPECT_EQ(dictionary.Count(), 1u);
    EXPECT_EQ(dictionary.Get("I2C:SPEED"), "2");
}

TEST(IniDictionary, GrowsByDoublingAndKeepsFileOrder) {
    std::string text = "[s]\n";
    for (int i = 0; i < 200; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    IniDictionary dictionary = parse(text);
    EXPECT_EQ(dictionary.Count(), 201u);
    EXPECT_EQ(dictionary.Capacity(), 256u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(dictionary.Get("s:key" + std::to_string(i)), std::to_string(i * 7));
    std::string out = written(dictionary);
    EXPECT_EQ(out.rfind("[s]\nkey0=0\nkey1=7\n", 0), 0u);
    EXPECT_NE(out.find("key198=1386\nkey199=1393\n\n"), std::string::npos);
}

TEST(IniBadInput, LongLinesArriveInPiecesWithoutOverrun) {
    // The piece after the first 1023 characters is a line of its own.
    std::string text = "[i2c]\n" + std::string(5000, 'x') + "\nspeed=7\n";
    EXPECT_EQ(parse(text).Get("i2c:speed"), "7");
    std::string split = "[i2c]\n" + std::string(1023, ' ') + "speed=8\n";
    EXPECT_EQ(parse(split).Get("i2c:speed"), "8");
    std::string longValue = "[i2c]\nspeed=" + std::string(3000, '1') + "\n";
    EXPECT_EQ(parse(longValue).Get("i2c:speed"), std::string(1023 - 6, '1'));
}

TEST(IniBadInput, BinaryJunkIsReadWithoutCrash) {
    std::mt19937 random(12345);
    std::string junk(1 << 16, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);
    junk += "\n[i2c]\nspeed=6\n";
    IniDictionary dictionary = parse(junk);
    EXPECT_EQ(dictionary.Get("i2c:speed"), "6");
    EXPECT_FALSE(written(dictionary).empty());
}

}  // namespace
