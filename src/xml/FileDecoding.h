#pragma once
// Reading an XML file's bytes and turning them into UTF-8, honouring the
// encoding the file marks (byte-order mark) or declares (<?xml encoding=...?>).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace xml {

// A malloc'd buffer: the parser takes it over and frees it with free().
// It always has room for one byte after `size`, for the parser's NUL.
struct MallocBuffer {
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> data;
    std::size_t size = 0;
};

// Why a file could not be turned into text, and where (byte offset into the
// UTF-8 text decoded so far, which has the file's own line breaks).
struct DecodeFailure {
    std::string reason;
    std::size_t offset = 0;
    bool hasPosition = false;  // false: the file could not be read at all
};

// Files larger than this are refused rather than parsed into several times
// their size of memory.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;

// How a file's bytes are encoded, as ReadFileAsUtf8 tells: by a byte-order
// mark (`markBytes` long), by the first characters "<?" in UTF-16, or by the
// XML declaration (`declared`, the name in lower case). "UTF-8" when none
// says otherwise; "UTF-16LE" or "UTF-16BE" when the mark or the "<?" says so.
struct TextEncoding {
    std::string name;
    std::size_t markBytes = 0;
    bool declared = false;
};
TextEncoding EncodingOf(std::string_view bytes);

// Reads a regular file (never blocking on a pipe or device) and returns its
// text as UTF-8. On failure returns false and fills `failure`; `text` then
// holds the part decoded before the failure.
bool ReadFileAsUtf8(const std::string& fileName, MallocBuffer& text, DecodeFailure& failure);

// The two steps of ReadFileAsUtf8, for a caller that needs the file's own
// bytes as well: reading them as they are, then decoding them in place.
bool ReadFileBytes(const std::string& fileName, MallocBuffer& bytes, DecodeFailure& failure);
bool DecodeAsUtf8(MallocBuffer& text, DecodeFailure& failure);

}  // namespace xml
