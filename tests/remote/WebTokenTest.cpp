// The page's token: where it lives, how it is made, which files are refused,
// and how it is compared.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "remote/WebToken.h"
#include "support/TempFolder.h"

namespace {

using remote::TokenRefusal;
using remote::TokenSource;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. For a
// missing file st stays zeroed and the result is 0, which matches none of the expected modes.
mode_t ModeOf(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

// The token is made on first use, private in a private folder, and the same afterwards.
TEST(WebTokenTest, MadeOnceWithPrivateModes) {
    testsupport::TempFolder folder;
    // Neither of the two folders exists yet, so the call has to make both, and each is checked for
    // its mode below.
    const std::string file = folder.File("config/led-matrix-player/web-token");
    const TokenSource source{file, false};
    const std::string token = remote::LoadOrMakeToken(source);
    // 32 bytes are 256 bits. At six bits a character, 42 characters hold 252 of them and the 43rd
    // holds the last four.
    EXPECT_EQ(token.size(), 43u);  // 32 bytes, base64url without padding
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(folder.File("config/led-matrix-player")), 0700u);
    EXPECT_EQ(ModeOf(folder.File("config")), 0700u);
    // The second call finds the file and must read it back. A fresh token here would lock out
    // every browser that knows the first.
    EXPECT_EQ(remote::LoadOrMakeToken(source), token);
    EXPECT_NE(remote::NewToken(), token);
}

// Files the program must not use, each refused with one line naming it.
TEST(WebTokenTest, RefusedFiles) {
    const struct {
        const char* name;
        const char* content;
        mode_t mode;
        uid_t owner;  // 0: the test's own user
        // A part of the message that must appear; the file's name is checked separately.
        const char* refusal;
    } rows[] = {
        {"readable by others", "abc\n", 0644, 0, "is open to others (mode 0644); chmod 600 it"},
        {"readable by the group", "abc\n", 0640, 0, "is open to others (mode 0640)"},
        {"writable by the group", "abc\n", 0620, 0, "is open to others (mode 0620)"},
        {"empty", "", 0600, 0, "holds no token"},
        {"two words", "abc def\n", 0600, 0, "holds no token"},
        {"another user's", "abc\n", 0600, 65534, "belongs to another user (uid 65534)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without root the chown below would fail, so this row is left out and the others still
        // run.
        if (row.owner != 0 && ::geteuid() != 0) {
            std::cout << "skipped '" << row.name << "': only root can give a file away\n";
            continue;
        }
        testsupport::TempFolder folder;
        // The mode is set by chmod after writing, so the umask of whoever runs the test has no say
        // in it.
        const std::string file = folder.Write("web-token", row.content);
        ::chmod(file.c_str(), row.mode);
        if (row.owner != 0) {
            ASSERT_EQ(::chown(file.c_str(), row.owner, row.owner), 0);
        }
        try {
            remote::LoadOrMakeToken({file, false});
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << "not refused";
        } catch (const TokenRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(row.refusal), std::string::npos) << refusal.what();
            EXPECT_NE(std::string(refusal.what()).find(file), std::string::npos) << refusal.what();
        }
    }
}

// A link planted where the token lives is not followed.
TEST(WebTokenTest, SymbolicLinkRefused) {
    testsupport::TempFolder folder;
    // The target would pass by itself: one word, mode 0600, the test's own user. The refusal can
    // therefore only come from the link.
    const std::string target = folder.Write("elsewhere", "abc\n");
    ::chmod(target.c_str(), 0600);
    ASSERT_EQ(::symlink(target.c_str(), folder.File("web-token").c_str()), 0);
    EXPECT_THROW(remote::LoadOrMakeToken({folder.File("web-token"), false}), TokenRefusal);
}

// The service manager's credential is used as given and never made.
TEST(WebTokenTest, CredentialFromTheServiceManager) {
    testsupport::TempFolder folder;
    ::setenv("CREDENTIALS_DIRECTORY", folder.Path().c_str(), 1);
    // The variable is needed only for this call, since the result keeps the file name and the
    // credential flag. It is removed at once so that later tests in the same process do not see
    // it.
    const TokenSource source = remote::WhereTokenLives();
    ::unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(source.fileName, folder.File("web-token"));
    EXPECT_TRUE(source.credential);
    // The file does not exist yet. An ordinary source would get a new token here, but a credential
    // must be refused, and the next line checks that no file was left.
    EXPECT_THROW(remote::LoadOrMakeToken(source), TokenRefusal);
    EXPECT_FALSE(std::filesystem::exists(source.fileName));
    folder.Write("web-token", "from-the-unit\n");
    ::chmod(source.fileName.c_str(), 0440);  // as an ACL's mask shows it
    // Mode 0440 lets the group read, for which an ordinary token file is refused; the credential
    // flag lifts that rule. The line break at the end is not part of the token.
    EXPECT_EQ(remote::LoadOrMakeToken(source), "from-the-unit");
}

TEST(WebTokenTest, ConfigurationFolderWithoutCredentials) {
    ::unsetenv("CREDENTIALS_DIRECTORY");
    ::setenv("XDG_CONFIG_HOME", "/srv/shop/config", 1);
    // Only the name is worked out, so the folder need not exist.
    EXPECT_EQ(remote::WhereTokenLives().fileName, "/srv/shop/config/led-matrix-player/web-token");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    ::setenv("HOME", "/home/shop", 1);
    EXPECT_EQ(remote::WhereTokenLives().fileName, "/home/shop/.config/led-matrix-player/web-token");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(WebTokenTest, Base64Url) {
    // The bytes FB FF split into 111110, 111111 and 1111 filled up with 00, which are 62, 63 and
    // 60: "-", "_" and "8". Plain Base64 would have "+" and "/" there. The one- and two-byte rows
    // show that no "=" is added.
    const struct { std::string bytes, text; } rows[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"\xff\xfe\xfd", "__79"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(remote::Base64Url(row.bytes), row.text);
    }
}

TEST(WebTokenTest, SameTokenComparesWholeTokens) {
    // The wrong ones differ in the last letter, in the first, or only in length, so neither a
    // common beginning nor an empty token may pass.
    const struct { const char* given; bool same; } rows[] = {
        {"secret", true}, {"secreT", false}, {"secre", false}, {"secrets", false}, {"", false}, {"Secret", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(remote::SameToken(row.given, "secret"), row.same);
    }
}

}  // namespace
