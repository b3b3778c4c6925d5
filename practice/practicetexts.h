#pragma once

// What the panel says during a practice: kana only, phrase units apart, as first-grade books
// write them.
namespace PracticeTexts {

inline constexpr char16_t kInvite[] = u"なぞって みよう";
inline constexpr char16_t kBackwards[] = u"かく むきが はんたいだよ";
inline constexpr char16_t kOtherStroke[] = u"かきじゅんが ちがうよ";
inline constexpr char16_t kNoMatch[] = u"もう いちど かいて みよう";
inline constexpr char16_t kHint[] = u"おてほんを みてね";
inline constexpr char16_t kDone[] = u"よく できました";
// Writing from memory: the invitation after a traced kana, the end when the model was needed,
// and what a screen reader says of the kana, named by its sound (%1) and, where the sound is
// written in the other script, the edition's script (%2).
inline constexpr char16_t kFromMemoryInvite[] = u"こんどは みないで かいて みよう";
inline constexpr char16_t kDoneWithHelp[] = u"できたね";
inline constexpr char16_t kFromMemoryAgain[] = u"もう いちど みないで かいて みよう";
inline constexpr char16_t kFromMemoryOf[] = u"%1 の %2を みないで かいて みよう";
inline constexpr char16_t kFromMemory[] = u"%1 を みないで かいて みよう";
// The strokes still to write, for a screen reader: a slash or 画 is read wrongly by Japanese
// voices and by a child.
inline constexpr char16_t kLeft[] = u"あと %1かく";

} // namespace PracticeTexts
