// Printing helpers of the console host: how names, counts and lists read.
#pragma once

#include <string>
#include <vector>

namespace HostText {

/// \p text between double quotes.
std::string inQuotes(const std::string& text);
/// The items with \p separator between them.
std::string join(const std::vector<std::string>& items, const char* separator);
/// A name as the host prints it; the empty name shows as "".
std::string shown(const char* name);
/// "1 holder", "2 holders": \p count and the noun, singular or plural.
std::string counted(long long count, const char* singular, const char* plural);
/// The words of a bin status (how the document obtained the bin).
std::string statusWords(unsigned status);
/// A line as it may be echoed: NUL bytes show as \0.
std::string visible(const std::string& line);

}  // namespace HostText
