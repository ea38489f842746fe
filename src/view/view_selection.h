// TViewSelection: a view's selection — its mode (stream or box), its state,
// the anchor where it started and the ends recomputed from the anchor and the
// caret, and a search hit shown in its place.
//
// A stream selection runs from (Top(), StartByte()) to (Bottom(), EndByte()),
// end exclusive; its StartCol()/EndCol() are the same ends as display
// columns, capped to their rows' widths. A box covers, on every row from
// Top() to Bottom(), the characters whose first column lies in [StartCol(),
// EndCol()) (BoxRowBytes). The selection never reads the caret: each update is
// handed the caret's row and column and the text's rows (TViewRows).
//
// Invariants (CheckInvariants), while the state is not sstNone: 0 <= Top() <=
// Bottom() <= the text's MaxCaretRow(); StartByte(), EndByte() >= 0; a stream's
// StartByte() lies within the top row's bytes and EndByte() within the
// bottom row's, and on one row StartByte() <= EndByte(); a box has StartCol()
// <= EndCol(); HitLength() > 0 exactly in the state sstHit.
//
// Costs: Start, Update and Clean O(the caret row's columns up to kMaxCaretCol
// + 2, and the anchor row's); Inside O(1) but for the bottom row's width;
// BoxRowBytes O(the row's columns up to kMaxCaretCol + 2); Length and Text
// O(rows selected) for a box, Text O(bytes selected) for a stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "view/view_rows.h"

namespace tamber {

enum TSelectionMode { smNormal, smBox };
enum TSelectionState { sstNone, sstStarted, sstSelected, sstHit };

class TViewSelection {
 public:
  TSelectionMode Mode() const { return mode_; }
  // Only the mode: the caller updates a live selection for it.
  void SetMode(TSelectionMode m) { mode_ = m; }
  TSelectionState State() const { return state_; }
  bool Active() const { return state_ != sstNone; }
  bool Selected() const { return state_ == sstSelected; }

  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  int StartCol() const { return startCol_; }
  int EndCol() const { return endCol_; }
  int StartByte() const { return startByte_; }
  int EndByte() const { return endByte_; }
  int AnchorRow() const { return anchorRow_; }
  int AnchorByte() const { return anchorByte_; }

  // Anchors an empty selection at the caret (sstStarted); false, and
  // nothing selected, on an empty text.
  bool Start(const TViewRows& rows, int caretRow, int caretCol);
  // The ends anew from the anchor and the caret; a started selection becomes
  // a selection (or a hit while HitLength() > 0). Returns the rows whose look
  // may have changed: the old rows and the new ones.
  std::pair<int, int> Update(const TViewRows& rows, int caretRow, int caretCol);
  // Drops the selection and any hit; true when there was one (its rows, Top()
  // to Bottom(), are still readable for repainting).
  bool Clean();
  // Moves the anchor to byte of its row (after an edit shifted the row) and
  // marks the selection selected, ready for an Update.
  void Reanchor(const TViewRows& rows, int anchorByte);

  // ---- a search hit ----
  int HitLength() const { return hitLength_; }
  // The caret is drawn as the hit's block, HitCaretCols() wide.
  bool HitCaret() const { return hitCaret_; }
  int HitCaretCols() const { return hitCaretCols_; }
  // The selection, once set, is shown as a hit of n bytes.
  void MarkHit(int n);
  void SetHitCaret(int cols);
  // The caret is drawn as a caret again.
  void DropHitCaret() { hitCaret_ = false; }
  // The hit becomes a plain selection.
  void HitToSelection();

  // ---- what it covers ----
  // The bytes a box covers on row (start, end exclusive).
  std::pair<int, int> BoxRowBytes(const TViewRows& rows, int row) const;
  // Whether the point (row, col) lies inside: past a row's end lies its
  // break, inside on every row but the last.
  bool Inside(const TViewRows& rows, int row, int col) const;
  // The text offset of the first byte; the caller answers without a selection.
  std::int64_t StartOffset(const TViewRows& rows) const;
  // Bytes selected (a box counts a CR LF a row); 0 but when Selected().
  std::int64_t Length(const TViewRows& rows) const;
  // The bytes selected (a box's rows each end in CR LF); empty but when Selected().
  std::string Text(const TViewRows& rows) const;

  // Throws std::logic_error naming the first invariant above that does not hold.
  void CheckInvariants(const TViewRows& rows) const;

 private:
  TSelectionMode mode_ = smNormal;
  TSelectionState state_ = sstNone;
  int anchorRow_ = 0, anchorByte_ = 0, anchorCol_ = 0;
  int top_ = 0, bottom_ = 0, startCol_ = 0, endCol_ = 0, startByte_ = 0, endByte_ = 0;
  int hitLength_ = 0;
  bool hitCaret_ = false;
  int hitCaretCols_ = 0;
};

}  // namespace tamber
