// A module file written anew beside itself and put in place whole.
#include "ce/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ce/files.h"
#include "state_dir_fixture.h"

namespace {

constexpr const char* kPath = "\\Windows\\Notes.txt";

class ModuleFileReplacement : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        std::FILE* file = CeOpenModuleFile(kPath, "w");
        ASSERT_NE(file, nullptr);
        std::fputs("old text\n", file);
        std::fclose(file);
        host_ = CeModulePathToHost(kPath);
        ASSERT_EQ(::chmod(host_.c_str(), 0640), 0);
    }
    std::string Text() const {
        std::ifstream in(host_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(host_).parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string host_;
};

}  // namespace

TEST_F(ModuleFileReplacement, CommittedTextTakesThePlaceOfTheOldWithItsPermissions) {
    CeModuleFileReplacement replacement("\\WINDOWS\\notes.TXT");  // the existing file, found without case
    ASSERT_NE(replacement.File(), nullptr);
    EXPECT_EQ(replacement.HostPath(), host_);
    std::fputs("new text\n", replacement.File());
    EXPECT_EQ(Text(), "old text\n");  // nothing shows before the commit
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(Text(), "new text\n");
    struct stat after {};
    ASSERT_EQ(::stat(host_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Folder(), std::vector<std::string>{"Notes.txt"});
}

TEST_F(ModuleFileReplacement, TextNotCommittedLeavesTheOldFileAndNothingBeside) {
    {
        CeModuleFileReplacement replacement(kPath);
        ASSERT_NE(replacement.File(), nullptr);
        std::fputs("half", replacement.File());
    }
    EXPECT_EQ(Text(), "old text\n");
    EXPECT_EQ(Folder(), std::vector<std::string>{"Notes.txt"});

    CeModuleFileReplacement outside("\\..\\outside.txt");
    EXPECT_EQ(outside.File(), nullptr);
    EXPECT_EQ(outside.HostPath(), "");
    EXPECT_FALSE(outside.Commit());
}
