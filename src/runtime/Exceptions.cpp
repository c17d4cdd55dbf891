/*
 * Fills in what an exception carries and builds the message texts that contain a value.
 */
#include "Exceptions.h"

namespace runtime {

// Must stay out of line, as the header's noinline demands: inlined, __builtin_return_address(0)
// would give the return address of the function that raises, a place in its caller.
Exception::Exception(std::string kind, std::string message)
    : kind_(std::move(kind)),
      message_(std::move(message)),
      address_(__builtin_extract_return_addr(__builtin_return_address(0))) {}

std::string NotAnIntegerText(const std::string& text) { return "'" + text + "' ist kein gültiger Integerwert"; }

std::string ListIndexText(int index) { return "Listenindex überschreitet das Maximum (" + std::to_string(index) + ")"; }

std::string VariantTypeCastText(const std::string& from, const std::string& to) {
    return "Variante des Typs (" + from + ") konnte nicht in Typ (" + to + ") konvertiert werden";
}

std::string VariantOverflowText(const std::string& from, const std::string& to) {
    return "Überlauf bei der Konvertierung einer Variante vom Typ (" + from + ") in Typ (" + to + ")";
}

}  // namespace runtime
