#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostcore {

// One command-line argument from UTF-16 to UTF-8. Text that is not valid
// UTF-16 (an unpaired surrogate) becomes an empty string, as Windows'
// converter refuses it with WC_ERR_INVALID_CHARS.
std::string utf16ToUtf8(std::u16string_view text);

// The arguments the application gets: every argument after the program's
// name, converted one by one and in order. An argument that cannot be
// converted stays in its place as an empty string.
std::vector<std::string> entryArguments(const std::vector<std::u16string> &commandLine);

} // namespace hostcore
