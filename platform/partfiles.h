#pragma once

#include <QRandomGenerator>

#include <cstddef>
#include <string>
#include <string_view>

// The part files a ReplacingFile writes beside its target, named alike on every system:
// ".<name>.<8 hex digits>.part", in the system's own characters.
namespace PartFiles {

// Fresh names tried before a creation that keeps meeting a taken one gives up.
inline constexpr int kAttempts = 16;
inline constexpr std::size_t kHexDigits = 8;
inline constexpr std::string_view kSuffix = ".part";

template <typename Char> bool IsHexDigit(Char c)
{
    return (c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f')) ||
           (c >= Char('A') && c <= Char('F'));
}

template <typename Char> bool EndsWithSuffix(std::basic_string_view<Char> entry)
{
    if (entry.size() < kSuffix.size())
        return false;
    const std::basic_string_view<Char> end = entry.substr(entry.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        if (end[i] != Char(kSuffix[i]))
            return false;
    }
    return true;
}

// A new part file name for name, at random.
template <typename Char> std::basic_string<Char> Fresh(std::basic_string_view<Char> name)
{
    constexpr std::string_view kHex = "0123456789abcdef";
    const quint32 random = QRandomGenerator::global()->generate();
    std::basic_string<Char> part(1, Char('.'));
    part += name;
    part += Char('.');
    for (std::size_t digit = kHexDigits; digit-- > 0;)
        part += Char(kHex[(random >> (4 * digit)) & 0xF]);
    for (const char c : kSuffix)
        part += Char(c);
    return part;
}

// Whether entry is a part file name of name, made by this or by an earlier run.
template <typename Char>
bool IsOf(std::basic_string_view<Char> entry, std::basic_string_view<Char> name)
{
    if (entry.size() != 1 + name.size() + 1 + kHexDigits + kSuffix.size() ||
        entry.front() != Char('.') || entry.substr(1, name.size()) != name ||
        entry[1 + name.size()] != Char('.') || !EndsWithSuffix(entry))
        return false;
    for (const Char c : entry.substr(2 + name.size(), kHexDigits)) {
        if (!IsHexDigit(c))
            return false;
    }
    return true;
}

} // namespace PartFiles
