#pragma once

// The replay's controls and where it stands, in kana as the practice's texts are.
namespace ReplayTexts {

inline constexpr char16_t kReplay[] = u"もう いちど";
inline constexpr char16_t kSlow[] = u"ゆっくり";
inline constexpr char16_t kBack[] = u"まえの かく";
inline constexpr char16_t kForward[] = u"つぎの かく";
inline constexpr char16_t kPause[] = u"とめる";
inline constexpr char16_t kGoOn[] = u"つづける";
// The strokes shown, followed by PracticeTexts::kLeft.
inline constexpr char16_t kShown[] = u"%1かくめ";

} // namespace ReplayTexts
