#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/CardLibraryLookup.h"

namespace card {
namespace {

std::vector<std::string> Strings(const std::vector<std::filesystem::path>& paths) {
    return {paths.begin(), paths.end()};
}

// Loading runs code, so only absolute folders may yield candidates: an empty or
// relative entry would reach into the working folder.
TEST(CardLibraryCandidates, TakesProgramFolderThenAbsoluteSearchPathsThenStandardFolders) {
    // The folders the dynamic loader searches on Debian, in its order, the
    // multiarch ones named for the architecture this build is for.
    const std::string multiarch = TEST_MULTIARCH;
    ASSERT_FALSE(multiarch.empty()) << "the build names no multiarch folder";
    const std::vector<std::string> standard = {
        "/usr/local/lib/libk8055d.so",
        "/usr/local/lib/" + multiarch + "/libk8055d.so",
        "/lib/" + multiarch + "/libk8055d.so",
        "/usr/lib/" + multiarch + "/libk8055d.so",
        "/lib/libk8055d.so",
        "/usr/lib/libk8055d.so",
    };

    const struct {
        const char* name;
        const char* programDir;
        const char* ldLibraryPath;
        std::vector<std::string> expectedFirst;  // followed by the standard folders
    } rows[] = {
        {"program folder first", "/opt/player", "", {"/opt/player/libk8055d.so"}},
        {"then each absolute entry in order", "/opt/player", "/a:/b/c/",
         {"/opt/player/libk8055d.so", "/a/libk8055d.so", "/b/c/libk8055d.so"}},
        {"empty entries are skipped", "/p", ":/a::/b:", {"/p/libk8055d.so", "/a/libk8055d.so", "/b/libk8055d.so"}},
        {"relative entries are skipped", "/p", ".:lib:./x:../y:/a", {"/p/libk8055d.so", "/a/libk8055d.so"}},
        {"a lone colon yields nothing", "/p", ":", {"/p/libk8055d.so"}},
        {"an unknown program folder is skipped", "", "/a", {"/a/libk8055d.so"}},
        {"a relative program folder is skipped", "bin", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> expected = row.expectedFirst;
        expected.insert(expected.end(), standard.begin(), standard.end());
        EXPECT_EQ(Strings(CardLibraryCandidates(row.programDir, row.ldLibraryPath)), expected);
    }
}

}  // namespace
}  // namespace card
