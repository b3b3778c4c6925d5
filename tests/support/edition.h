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

#ifdef SUMIRO_TEST_CLIP_RESOURCE
#include <QtGlobal>

// The edition's clips leave the program's resources and come back, as a plugin's do when it is
// unloaded and loaded again. Outside any namespace, as Qt's resource macros must be.
#define SUMIRO_CLEANUP_RESOURCE(name) Q_CLEANUP_RESOURCE(name)
#define SUMIRO_INIT_RESOURCE(name) Q_INIT_RESOURCE(name)
inline void UnloadEditionClips()
{
    SUMIRO_CLEANUP_RESOURCE(SUMIRO_TEST_CLIP_RESOURCE);
}
inline void LoadEditionClips()
{
    SUMIRO_INIT_RESOURCE(SUMIRO_TEST_CLIP_RESOURCE);
}
#endif
