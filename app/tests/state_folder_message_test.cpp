// What tandrel says of a state folder it cannot use: one that is there but may not be written
// is not reported as one that could not be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "state_dir_fixture.h"

namespace {

class StateFolderMessage : public ce_testing::FreshModuleTest {};

TEST_F(StateFolderMessage, AFolderThatCannotBeWrittenIsNotOneThatCannotBeCreated) {
    if (::geteuid() == 0 && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
    // Root writes anywhere: run as nobody.
    const std::string user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string folder = state_.path() + "/read-only";
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    // The user's own folder, so that only its mode stands in the way.
    if (::geteuid() == 0) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }
    ASSERT_EQ(::chmod(state_.path().c_str(), 0755), 0);
    const std::string err = state_.path() + "/stderr.txt";
    const std::string command = user + "env TANDREL_STATE_DIR=" + folder + " " + ce_testing::BinDir() +
        "/tandrel /a 0x50 /r 0 >/dev/null 2>" + err;
    std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("tandrel: " + folder + " cannot be the state folder: Permission denied\n"),
              std::string::npos)
        << text.str();
    EXPECT_EQ(text.str().find("cannot create"), std::string::npos) << text.str();
}

}  // namespace
