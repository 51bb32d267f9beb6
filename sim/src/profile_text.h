// Profile text as the TOML reader is given it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The text with every non-ASCII character of a basic string ("...", """...""") written as its
// \u or \U escape, which reads as the same string. (The TOML library's test of non-ASCII
// characters for white space is undefined for many letters, such as U+00E9, where it meets them
// outside an escape: a token start, the white space after a line-ending backslash.) Nothing, with
// `badLine` and `problem` set, when a non-ASCII character stands outside strings and comments,
// where TOML allows none, in a literal string ('...'), which has no escapes to write it with, or
// right after a backslash, where it would be no escape.
std::optional<std::string> EscapeProfileText(std::string_view text, int& badLine, std::string& problem);

}  // namespace sim
