/*
 * Turns the raw bytes of a regular file into UTF-8 text that has no byte-order mark. Reading and
 * decoding are separate steps over one MallocBuffer: the first fills it, the second picks an
 * encoding from the leading bytes, then either checks the text where it stands or swaps in a
 * converted buffer. Both branches end in the same validation, so a true result means well-formed
 * UTF-8 without NUL. Failures travel as a false return with a filled DecodeFailure.
 */
#include "FileDecoding.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/Exceptions.h"
#include "runtime/Utf8Text.h"

namespace xml {

// Pairs with the malloc calls in ReadAll and Transcode; memory from new must not be stored in this
// buffer.
void MallocBuffer::Free::operator()(char* p) const { std::free(p); }

namespace {

constexpr const char* kBadCharacter = runtime::kInvalidCharacter;

std::string OpenFailureReason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return "Das System kann die angegebene Datei nicht finden";
        case EACCES:
        case EPERM: return "Zugriff verweigert";
        case ENAMETOOLONG: return "Der Dateiname ist zu lang";
        default: return std::string("Die Datei kann nicht geöffnet werden (") + std::strerror(error) + ")";
    }
}

// Returns false so that callers can record a failure and leave in one statement. ReadAll also
// calls it just to record, where the descriptor must still be closed.
bool Fail(DecodeFailure& failure, std::string reason, std::size_t offset, bool hasPosition) {
    failure.reason = std::move(reason);
    failure.offset = offset;
    failure.hasPosition = hasPosition;
    return false;
}

bool ReadAll(const std::string& fileName, MallocBuffer& bytes, DecodeFailure& failure) {
    // Non-blocking open: a FIFO named like the file must not hang the window.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail(failure, OpenFailureReason(errno), 0, false);
    struct stat st {};
    bool ok = false;
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read below, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        Fail(failure, OpenFailureReason(errno), 0, false);
    } else if (S_ISDIR(st.st_mode)) {
        Fail(failure, "Zugriff verweigert (die Datei ist ein Verzeichnis)", 0, false);
    } else if (!S_ISREG(st.st_mode)) {
        Fail(failure, "Die Datei ist keine reguläre Datei", 0, false);
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        Fail(failure, "Die Datei ist zu groß", 0, false);
    } else {
        const auto size = static_cast<std::size_t>(st.st_size);
        // The spare byte is the room MallocBuffer promises after its text. It also keeps an empty
        // file from asking for malloc(0), whose null result would pass for lack of memory.
        bytes.data.reset(static_cast<char*>(std::malloc(size + 1)));
        std::size_t got = 0;
        ok = bytes.data != nullptr;
        if (!ok) Fail(failure, "Nicht genügend Arbeitsspeicher", 0, false);
        while (ok && got < size) {
            const ssize_t n = ::read(fd, bytes.data.get() + got, size - got);
            // A signal interrupted the read before any byte arrived; `got` is unchanged, so the
            // same request is repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = Fail(failure, "Die Datei konnte nicht gelesen werden", 0, false);
            if (n <= 0) break;  // shrunk while reading: take what is there
            got += static_cast<std::size_t>(n);
        }
        // Taken from the bytes received, not from st_size: a file cut from 100 to 60 bytes while
        // being read gives 60. Bytes appended after fstat are not read.
        bytes.size = got;
    }
    ::close(fd);
    return ok;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal and
// nothing beyond it is read.
bool StartsWith(std::string_view b, std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; }

// `n` must not exceed the size, or the subtraction wraps around. EncodingOf keeps to this by
// reporting a mark only after matching its bytes. Source and target overlap, hence memmove.
void DropPrefix(MallocBuffer& b, std::size_t n) {
    std::memmove(b.data.get(), b.data.get() + n, b.size - n);
    b.size -= n;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The encoding named by an XML declaration at the start, or empty text.
std::string DeclaredEncoding(std::string_view b) {
    if (!StartsWith(b, "<?xml")) return {};
    const std::string_view head = b.substr(0, 512);
    const std::size_t end = head.find("?>");
    // Without "?>" in the first 512 bytes `end` is npos, and substr then takes the whole head.
    const std::string_view decl = head.substr(0, end);
    std::size_t i = decl.find("encoding");
    if (i == std::string_view::npos) return {};
    // Steps over the eight letters of "encoding". For `encoding = "ISO-8859-1"` the loop then
    // skips the blanks and the equals sign, and the text up to the next quote of the same kind is
    // the name.
    i += 8;
    while (i < decl.size() &&
           (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n' || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
    const std::size_t close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(i + 1, close - i - 1));
}

// Checks the text in place: well-formed UTF-8 without NUL, which is no XML
// character although UTF-8 allows it. Fails at the first offending byte.
bool ValidateUtf8(const MallocBuffer& b, DecodeFailure& failure) {
    const std::string_view text(b.data.get(), b.size);
    const std::size_t malformed = runtime::FirstMalformedOffset(text);
    // find gives npos when there is no NUL, so min picks whichever fault comes first; a NUL after
    // the malformed byte need not be looked for.
    const std::size_t bad = std::min(text.substr(0, malformed).find('\0'), malformed);
    if (bad < text.size()) return Fail(failure, kBadCharacter, bad, true);
    return true;
}

bool Transcode(const char* from, MallocBuffer& text, DecodeFailure& failure) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Fail(failure, std::string("Die Codierung '") + from + "' wird nicht unterstützt", 0, true);
    // A character of a single-byte charset takes at most three bytes in UTF-8 within the Basic
    // Multilingual Plane, and UTF-16 needs less per input byte. 100 input bytes give a capacity of
    // 304, plus one byte for the parser's NUL.
    const std::size_t capacity = text.size * 3 + 4;
    MallocBuffer out;
    out.data.reset(static_cast<char*>(std::malloc(capacity + 1)));
    if (!out.data) {
        iconv_close(cd);
        return Fail(failure, "Nicht genügend Arbeitsspeicher", 0, false);
    }
    char* in = text.data.get();
    std::size_t inLeft = text.size;
    char* dst = out.data.get();
    std::size_t outLeft = capacity;
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft as it writes, so the difference is the converted length, even when it
    // stopped halfway.
    out.size = capacity - outLeft;
    const bool ok = rc != static_cast<std::size_t>(-1);
    // Done before the result is checked: on failure the caller needs the converted part, whose
    // length is also the reported offset, to count lines up to the fault.
    text = std::move(out);
    if (!ok) return Fail(failure, kBadCharacter, text.size, true);
    // The converted text is UTF-8 now; a NUL in it is still no XML character.
    return ValidateUtf8(text, failure);
}

}  // namespace

// The order decides: a byte-order mark wins over the byte pattern of "<?", and both win over the
// declaration, which can only be read here in an ASCII-compatible encoding.
TextEncoding EncodingOf(std::string_view bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return {"UTF-8", 3};
    if (StartsWith(bytes, "\xFF\xFE")) return {"UTF-16LE", 2};
    if (StartsWith(bytes, "\xFE\xFF")) return {"UTF-16BE", 2};
    // The length is given because the literal contains NUL bytes, at which a plain C string would
    // end.
    if (StartsWith(bytes, std::string_view("<\0?\0", 4))) return {"UTF-16LE", 0};
    if (StartsWith(bytes, std::string_view("\0<\0?", 4))) return {"UTF-16BE", 0};
    const std::string declared = Lower(DeclaredEncoding(bytes));
    if (declared.empty() || declared == "utf-8" || declared == "utf8") return {"UTF-8", 0};
    return {declared, 0, true};
}

bool ReadFileBytes(const std::string& fileName, MallocBuffer& bytes, DecodeFailure& failure) {
    return ReadAll(fileName, bytes, failure);
}

bool DecodeAsUtf8(MallocBuffer& text, DecodeFailure& failure) {
    const TextEncoding encoding = EncodingOf({text.data.get(), text.size});
    DropPrefix(text, encoding.markBytes);
    if (encoding.name == "UTF-8") return ValidateUtf8(text, failure);
    const std::string& name = encoding.name;
    // The declaration was matched one byte per character, so the file cannot be in the wide
    // encoding it names. Names derived from a mark or from "<?" have `declared` false and go on to
    // Transcode.
    if (encoding.declared &&
        (name.rfind("utf-16", 0) == 0 || name.rfind("utf-32", 0) == 0 || name.rfind("ucs", 0) == 0))
        return Fail(failure, "Wechsel von der aktuellen Codierung zur angegebenen Codierung wird nicht unterstützt", 0,
                    true);
    return Transcode(name.c_str(), text, failure);
}

bool ReadFileAsUtf8(const std::string& fileName, MallocBuffer& text, DecodeFailure& failure) {
    // The short circuit keeps the reason of a failed read from being overwritten by decoding.
    return ReadFileBytes(fileName, text, failure) && DecodeAsUtf8(text, failure);
}

}  // namespace xml
