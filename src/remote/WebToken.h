#pragma once
// The page's secret: 32 random bytes, base64url, kept in a file that only its
// owner may read. The service manager may pass it as a credential
// (LoadCredential=web-token:...); otherwise it lives in the user's
// configuration folder and is made there on first use.

#include <stdexcept>
#include <string>
#include <string_view>

namespace remote {

// A token file the program must not use; the message is the line to show.
class TokenRefusal : public std::runtime_error {
public:
    explicit TokenRefusal(const std::string& why) : std::runtime_error(why) {}
};

struct TokenSource {
    std::string fileName;
    bool credential = false;  // passed by the service manager, never made here
};

// $CREDENTIALS_DIRECTORY/web-token when that variable is set, else
// $XDG_CONFIG_HOME/led-matrix-player/web-token (XDG_CONFIG_HOME defaulting
// to ~/.config).
TokenSource WhereTokenLives();

// The token from `source`. A missing file in the configuration folder is
// made: the folder with mode 0700, the file with 0600 and a new token. There
// a file that others may read or write, that belongs to another user or that
// is no regular file is refused, and so is, anywhere, one without a token in
// it. Throws TokenRefusal.
std::string LoadOrMakeToken(const TokenSource& source);

// A new token: 32 bytes from the kernel's random source, base64url without padding.
std::string NewToken();

std::string Base64Url(std::string_view bytes);

// Whether `given` is `expected`, in a time that depends only on the
// expected token's length.
bool SameToken(std::string_view given, std::string_view expected);

}  // namespace remote
