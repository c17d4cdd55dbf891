#pragma once
// Node values: the text of a node, where empty text is the null value.

#include <cstdint>
#include <optional>
#include <string>

namespace xml {

using Variant = std::optional<std::string>;  // nullopt is the null value

// Decimal integer text (blanks around it allowed) gives its value, "True" or
// "False" in any case 1 or 0. Null fails with EVariantTypeCastError (Null ->
// Integer), other text with EVariantTypeCastError (OleStr -> Boolean), a
// number beyond 32 bits with EVariantOverflowError (OleStr -> Integer).
std::int32_t VarToInt(const Variant& value);

// The text; null fails with EVariantTypeCastError (Null -> String).
std::string VarToStr(const Variant& value);

}  // namespace xml
