/*
 * Each setter stores and reports only when the value differs. Assign copies all three values and
 * calls Changed once, even when nothing differed.
 */
#include "highlight/fountain_color.h"

namespace tamber {

void TFountainColor::SetBkColor(TColor v) {
  if (bkColor_ == v) return;
  bkColor_ = v;
  Changed();
}

void TFountainColor::SetColor(TColor v) {
  if (color_ == v) return;
  color_ = v;
  Changed();
}

void TFountainColor::SetStyle(TFontStyles v) {
  if (style_ == v) return;
  style_ = v;
  Changed();
}

void TFountainColor::Assign(const TFountainColor& source) {
  bkColor_ = source.bkColor_;
  color_ = source.color_;
  style_ = source.style_;
  Changed();
}

}  // namespace tamber
