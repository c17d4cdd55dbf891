#pragma once
// What Qt and the image libraries under it say while pictures are decoded:
// Qt's messages, and what a library such as libpng writes to standard error
// itself. Kept instead of printed, so that a refused picture is one line that
// names it all, and a picture taken says nothing.

#include <string>

namespace movietool {

// Holds the messages while it lives: one object at a time.
class DecoderMessages {
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // What was said so far, each message's lines joined, the messages
    // separated by "; "; empty when nothing was.
    std::string Text() const;

private:
    int savedError_ = -1;  // standard error, while it is kept
    int kept_ = -1;        // where standard error goes meanwhile
};

}  // namespace movietool
