/*
 * Brings a caret column to a place the caret rules allow, over one row's column codes.
 * TRowColumns::Of captures the codes and a capped width, and StepBack moves a column left onto a
 * character's start. Normalize applies its steps in a fixed order: it restores the remembered
 * column, cuts back to the row's end, steps off trail bytes and tab padding, folds for word wrap,
 * then applies the final cap. CheckInvariants checks the outcome against the same columns and
 * rules.
 */
#include "view/view_caret.h"

#include <algorithm>
#include <stdexcept>

namespace tamber {

int TRowColumns::StepBack(int c, bool inTab) const {
  while (c > 0 && At(c) == kColTrail) --c;
  if (!inTab)
    while (c > 0 && At(c) == kColTabPad) --c;
  return c;
}

TRowColumns TRowColumns::Of(std::string_view row, const ColumnRules& rules) {
  TRowColumns rc;
  rc.text = row;
  // Codes and width stop at kMaxCaretCol + 2 so a column just past a double-byte character at
  // kMaxCaretCol can still be judged without reading the rest of a long row.
  ColumnAttributesInto(row, rules, kMaxCaretCol + 2, rc.codes);
  rc.width = static_cast<int>(DisplayWidthUpTo(row, kMaxCaretCol + 2, rules));
  return rc;
}

void TViewCaret::Normalize(const TRowColumns& rc, const TCaretRules& rules, bool keep, int dir) {
  const int w = rc.width;
  auto remember = [this](int c) {
    if (remembered_ < 0) remembered_ = c;
  };
  // Stepping off a character's inside is remembered only on a row change: a
  // horizontal move means the column it ends on.
  auto rememberOnRowChange = [&](int c) {
    if (keep) remember(c);
  };
  // With keep, a remembered column replaces the current one, so a vertical move returns to it.
  if (!keep) remembered_ = -1;
  else if (remembered_ >= 0) col_ = remembered_;

  // Example: width 5, column 9 with KeepCaret remembers 9 (5 while the pointer is held), then cuts
  // to 5 unless a free row applies.
  if (!rules.FreeCaret && col_ > w) {
    if (rules.KeepCaret) remember(rules.PointerHeld ? w : col_);
    if (!(rules.FreeRow && keep && !rules.PointerHeld)) {
      col_ = w;
      if (!rules.KeepCaret) remembered_ = -1;
    }
  }
  if (rc.At(col_) == kColTrail) {
    rememberOnRowChange(col_);
    col_ += dir;
  }
  if (!rules.InTab) {
    while (col_ > 0 && rc.At(col_) == kColTabPad) {
      rememberOnRowChange(col_);
      col_ += dir;
    }
  }
  // Example: width 10 on a folded row lands on 9; otherwise a column at or past WrapByte becomes
  // max(width, WrapByte - 1). Either may land inside a character, hence the step back below.
  if (rules.WordWrap && col_ >= w) {
    rememberOnRowChange(col_);
    if (rules.RowFolded) col_ = std::max(w - 1, 0);
    else if (col_ >= rules.WrapByte) col_ = std::max(w, rules.WrapByte - 1);
    if (rc.At(col_) == kColTrail) --col_;
    if (!rules.InTab)
      while (col_ > 0 && rc.At(col_) == kColTabPad) --col_;
  }
  // Past kMaxCaretCol only the end of a double-byte character starting there may stand.
  if (col_ > kMaxCaretCol && rc.At(kMaxCaretCol) != kColLead) col_ = kMaxCaretCol;
}

void TViewCaret::CheckInvariants(const TRowColumns& rc, const TCaretRules& rules, int maxRow) const {
  const auto require = [](bool ok, const char* what) {
    if (!ok) throw std::logic_error(std::string("view invariant broken: ") + what);
  };
  require(updates_ == 0, "a caret update left open");
  require(row_ >= 0 && row_ <= maxRow, "caret row outside the rows");
  // Just past a double-byte character that starts at kMaxCaretCol is its end, two columns on.
  require(col_ >= 0 && (col_ <= kMaxCaretCol || (col_ == kMaxCaretCol + 2 && rc.At(kMaxCaretCol) == kColLead)),
          "caret column outside 0..kMaxCol");
  require(rc.At(col_) != kColTrail, "caret on a trail byte");
  require(rules.InTab || rc.At(col_) != kColTabPad, "caret in a tab's padding");
  require(col_ <= rc.width || rules.FreeCaret || rules.FreeRow, "caret past the row's end");
  require(remembered_ >= -1, "remembered column below -1");
}

}  // namespace tamber
