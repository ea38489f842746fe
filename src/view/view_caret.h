// TViewCaret: where a view's caret stands — a screen row, a display column
// and the column it remembers across vertical moves — and the rule that
// brings a column to a place the caret options allow on a row.
//
// The caret does not read the text. A step that needs the caret row's
// columns is handed them as a TRowColumns (the row's column codes up to
// kMaxCaretCol + 2 and its width, exact up to there) and the options that
// matter as a TCaretRules; the view builds both from its text.
//
// Invariants (CheckInvariants, against the caret row's columns), outside an
// update hold: 0 <= Row() <= the text's MaxCaretRow(); 0 <= Col() <=
// kMaxCaretCol, or kMaxCaretCol + 2 just past a double-byte character that
// starts at kMaxCaretCol; never on a trail byte; never in tab padding unless
// InTab; past the row's width only with FreeCaret or FreeRow; Remembered() is
// -1 (none) or a column >= 0; no update hold is left open.
//
// Costs: every step is O(1) over the columns it is given, except stepping off
// a tab's padding (at most a tab's width); building a TRowColumns reads the
// row up to kMaxCaretCol + 2 columns, never more of a long row.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "editor/display_columns.h"

namespace tamber {

// The last column the caret may rest on (one more when a double-byte
// character starts there).
inline constexpr int kMaxCaretCol = static_cast<int>(kMaxColumnAttributes);

// The columns of one row as far as a caret can stand in it.
struct TRowColumns {
  std::string_view text;  // the row's bytes (borrowed from the text)
  std::string codes;      // one column code per column, up to kMaxCaretCol + 2
  int width = 0;          // exact up to kMaxCaretCol + 2, above it past that
  // The code of column c; kColEnd outside the codes.
  char At(int c) const { return c >= 0 && c < static_cast<int>(codes.size()) ? codes[c] : kColEnd; }
  // c moved left off a trail byte and, unless inTab, off tab padding.
  int StepBack(int c, bool inTab) const;
  static TRowColumns Of(std::string_view row, const ColumnRules& rules);
};

// What a caret column is brought to, besides the row's columns.
struct TCaretRules {
  bool FreeCaret = false;    // the caret may stand past a row's end
  bool FreeRow = false;      // ... after a vertical move
  bool KeepCaret = false;    // a column cut back to a row's end is remembered
  bool InTab = false;        // the caret may stand in a tab's padding
  bool WordWrap = false;     // the text folds at WrapByte
  int WrapByte = 80;
  bool RowFolded = false;    // the caret row folds into the next one
  bool PointerHeld = false;  // the left button is down: no free row, remember the width
};

class TViewCaret {
 public:
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The column a vertical move returns to; -1: none.
  int Remembered() const { return remembered_; }
  void Forget() { remembered_ = -1; }

  // Sets the row, clamped to 0..maxRow, or the column, clamped to
  // 0..kMaxCaretCol + 1 (Normalize takes a column inside a double-byte
  // character at kMaxCaretCol on to its end); Normalize then brings the
  // column to a place the options allow on the new row.
  void PlaceRow(int row, int maxRow) { row_ = std::clamp(row, 0, std::max(maxRow, 0)); }
  void PlaceCol(int col) { col_ = std::clamp(col, 0, kMaxCaretCol + 1); }
  // Brings the column to a place the rules allow in the row's columns. keep:
  // the row changed (return to a remembered column, remember what the row
  // cuts off); dir (+1/-1): the way to step off the inside of a character.
  void Normalize(const TRowColumns& rc, const TCaretRules& rules, bool keep, int dir);

  // Update holds: moves inside one report once, at the end of the outermost.
  void BeginUpdate() { ++updates_; }
  // True when this ends the outermost hold and a move is waiting to be reported.
  bool EndUpdate() {
    if (updates_ > 0) --updates_;
    if (updates_ > 0 || !pending_) return false;
    pending_ = false;
    return true;
  }
  bool Held() const { return updates_ > 0; }
  // Inside a hold a move is only noted (true); outside it is due now (false).
  bool Defer() {
    pending_ = updates_ > 0;
    return pending_;
  }

  // Throws std::logic_error naming the first invariant above that does not
  // hold; rc are the caret row's columns.
  void CheckInvariants(const TRowColumns& rc, const TCaretRules& rules, int maxRow) const;

 private:
  int row_ = 0, col_ = 0;
  int remembered_ = -1;
  int updates_ = 0;
  bool pending_ = false;
};

}  // namespace tamber
