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
// The strokes still to write, for a screen reader: a slash or 画 is read wrongly by Japanese
// voices and by a child.
inline constexpr char16_t kLeft[] = u"あと %1かく";

} // namespace PracticeTexts
