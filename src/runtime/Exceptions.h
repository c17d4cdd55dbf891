#pragma once
// Failures are exceptions carrying a message text and a kind name; the kind is
// what the start-up failure report names ("Exception EConvertError in Modul ...").

#include <exception>
#include <string>

namespace runtime {

class Exception : public std::exception {
public:
    [[gnu::noinline]] Exception(std::string kind, std::string message);
    const std::string& Kind() const noexcept { return kind_; }
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // An address in the function that raised it: where its call to this
    // constructor returns to (the kinds' constructors are always inlined, so
    // that call is made there). Shown by the start-up report.
    const void* Address() const noexcept { return address_; }

private:
    std::string kind_;
    std::string message_;
    const void* address_;
};

// One class per kind so callers and tests can tell them apart by type.
#define RUNTIME_EXCEPTION_KIND(Name)                                                                        \
    class Name : public Exception {                                                                         \
    public:                                                                                                 \
        [[gnu::always_inline]] explicit Name(std::string message) : Exception(#Name, std::move(message)) {} \
    };

RUNTIME_EXCEPTION_KIND(EConvertError)          // text is not an integer
RUNTIME_EXCEPTION_KIND(EListError)             // index outside a list
RUNTIME_EXCEPTION_KIND(EIntfCastError)         // a view does not support the asked interface
RUNTIME_EXCEPTION_KIND(EVariantTypeCastError)  // a node value cannot become the asked type
RUNTIME_EXCEPTION_KIND(EVariantOverflowError)  // a node value is beyond the 32-bit range
RUNTIME_EXCEPTION_KIND(EXMLDocError)           // misuse of a document or a node
RUNTIME_EXCEPTION_KIND(EDOMParseError)         // a file could not be read or parsed
RUNTIME_EXCEPTION_KIND(EInvalidOperation)      // an operation refused in the current state

#undef RUNTIME_EXCEPTION_KIND

// The message texts, exactly as the user sees them.
std::string NotAnIntegerText(const std::string& text);  // "'%s' ist kein gültiger Integerwert"
std::string ListIndexText(int index);                   // "Listenindex überschreitet das Maximum (%d)"
inline constexpr const char* kInterfaceNotSupported = "Schnittstelle nicht unterstützt";
inline constexpr const char* kFileNameRequired = "FileName muss angegeben werden";
inline constexpr const char* kNotSingleTextNode = "Element enthält keinen einzelnen Textknoten";
inline constexpr const char* kInvalidCharacter = "Ungültiges Zeichen im Text";
std::string VariantTypeCastText(const std::string& from, const std::string& to);
std::string VariantOverflowText(const std::string& from, const std::string& to);

}  // namespace runtime
