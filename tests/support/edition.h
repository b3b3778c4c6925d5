#pragma once

// The tests of both editions are one source, built once per edition: a test writes what it
// expects of each edition side by side and takes its own program's.
namespace TestEdition {

enum class Script
{
    Katakana,
    Hiragana
};

#ifdef SUMIRO_TEST_EDITION
inline constexpr Script kScript = Script::SUMIRO_TEST_EDITION;
#endif

// This program's edition's value of the two.
template <typename T> T Pick(T katakana, T hiragana)
{
    return kScript == Script::Katakana ? katakana : hiragana;
}

} // namespace TestEdition
