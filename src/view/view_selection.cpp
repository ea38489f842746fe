/*
 * Keeps a selection as an anchor plus ends rebuilt from the caret. Start anchors an empty
 * selection; Update orders anchor and caret into top, bottom, bytes and columns; Clean drops it
 * and Reanchor moves the anchor after an edit. MarkHit and HitToSelection switch between a search
 * hit and a plain selection. BoxRowBytes, Inside, StartOffset, Length and Text turn the stored
 * ends into bytes through TViewRows.
 */
#include "view/view_selection.h"

#include <algorithm>
#include <stdexcept>

namespace tamber {

bool TViewSelection::Start(const TViewRows& rows, int caretRow, int caretCol) {
  // Clean also zeroes the hit length, keeping a hit length only in sstHit.
  Clean();
  if (rows.Count() == 0) return false;
  state_ = sstStarted;
  anchorRow_ = caretRow;
  // The anchor keeps both its byte, for ordering stream ends, and its column, for box edges.
  anchorByte_ = rows.ColToByte(caretRow, caretCol);
  anchorCol_ = caretCol;
  top_ = bottom_ = caretRow;
  startByte_ = endByte_ = anchorByte_;
  // A box keeps the column past the row's end; a stream caps it: column 12 on a 7-wide row gives
  // 7.
  startCol_ = endCol_ = mode_ == smBox ? caretCol : std::min(caretCol, rows.CaretWidth(caretRow));
  return true;
}

std::pair<int, int> TViewSelection::Update(const TViewRows& rows, int caretRow, int caretCol) {
  // A hit length set by MarkHit before the first update makes the new state a hit.
  if (state_ == sstStarted) state_ = hitLength_ > 0 ? sstHit : sstSelected;
  // An edit that kept the selection (a box indented) may have refolded the
  // rows below it away: the anchor stays on the last row a caret can reach.
  anchorRow_ = std::min(anchorRow_, rows.Text().MaxCaretRow());
  const int oldTop = top_, oldBottom = bottom_;
  const int caretByte = rows.ColToByte(caretRow, caretCol);
  // Anchor and caret are ordered by row, then by byte on one row.
  const bool anchorFirst = anchorRow_ < caretRow || (anchorRow_ == caretRow && anchorByte_ <= caretByte);
  top_ = std::min(anchorRow_, caretRow);
  bottom_ = std::max(anchorRow_, caretRow);
  startByte_ = anchorFirst ? anchorByte_ : caretByte;
  endByte_ = anchorFirst ? caretByte : anchorByte_;
  if (mode_ == smBox) {
    startCol_ = std::min(anchorCol_, caretCol);
    endCol_ = std::max(anchorCol_, caretCol);
  } else {
    const int anchorCol = std::min(anchorCol_, rows.CaretWidth(anchorRow_));
    const int caretColCapped = std::min(caretCol, rows.CaretWidth(caretRow));
    startCol_ = anchorFirst ? anchorCol : caretColCapped;
    endCol_ = anchorFirst ? caretColCapped : anchorCol;
  }
  // Union of old and new rows, so rows just deselected repaint too: old 3..8, new 5..6 gives 3..8.
  return {std::min(oldTop, top_), std::max(oldBottom, bottom_)};
}

bool TViewSelection::Clean() {
  const bool had = state_ != sstNone;
  state_ = sstNone;
  hitLength_ = 0;
  hitCaret_ = false;
  return had;
}

void TViewSelection::Reanchor(const TViewRows& rows, int anchorByte) {
  anchorByte_ = anchorByte;
  // The column follows the shifted byte so box edges and stream caps stay aligned with it.
  anchorCol_ = rows.ByteToCol(anchorRow_, anchorByte);
  state_ = sstSelected;
}

void TViewSelection::MarkHit(int n) {
  state_ = sstHit;
  hitLength_ = n;
}

void TViewSelection::SetHitCaret(int cols) {
  hitCaret_ = true;
  hitCaretCols_ = std::max(cols, 0);
}

void TViewSelection::HitToSelection() {
  hitCaret_ = false;
  state_ = sstSelected;
  hitLength_ = 0;
}

std::pair<int, int> TViewSelection::BoxRowBytes(const TViewRows& rows, int row) const {
  // The characters whose first column lies in [StartCol, EndCol).
  const TRowColumns rc = rows.Columns(row);
  const int len = static_cast<int>(rc.text.size());
  int start = startCol_;
  while (rc.At(start) == kColTrail || rc.At(start) == kColTabPad) ++start;
  int end = endCol_;  // exclusive: on to the first column of the next character
  while (end > start && (rc.At(end) == kColTrail || rc.At(end) == kColTabPad)) ++end;
  // A start at or past the row's width covers nothing, an empty range at the row's end.
  if (start >= rc.width) return {len, len};
  const int b0 = rows.ColToByte(row, start);
  // An end past the row covers the rest of its bytes; max keeps the range from reversing.
  const int b1 = end >= rc.width ? len : rows.ColToByte(row, end);
  return {b0, std::max(b0, b1)};
}

bool TViewSelection::Inside(const TViewRows& rows, int row, int col) const {
  if (state_ == sstNone || row < top_ || row > bottom_) return false;
  if (row == top_ && col < startCol_) return false;
  // Past a row's end lies the row's break: inside when the selection runs
  // over it (every row but its last), outside on its last row.
  if (row == bottom_ && (col >= endCol_ || col > rows.Width(row))) return false;
  return true;
}

std::int64_t TViewSelection::StartOffset(const TViewRows& rows) const {
  if (mode_ == smBox) return rows.Text().RowByteToOffset(top_, BoxRowBytes(rows, top_).first);
  return rows.Text().RowByteToOffset(top_, startByte_);
}

std::int64_t TViewSelection::Length(const TViewRows& rows) const {
  // A hit shown as a highlight is no selection to the editing commands.
  if (state_ != sstSelected) return 0;
  if (mode_ == smBox) {
    std::int64_t n = 0;
    for (int r = top_; r <= bottom_; ++r) {
      const auto [b0, b1] = BoxRowBytes(rows, r);
      // Two bytes per row for the CR LF Text appends: rows covering 3 and 0 bytes give 3 + 2 + 0 +
      // 2 = 7.
      n += b1 - b0 + 2;
    }
    return n;
  }
  const TTextEditorScreenStrings& text = rows.Text();
  // A difference of text offsets, so bytes between rows are counted too.
  return text.RowByteToOffset(bottom_, endByte_) - text.RowByteToOffset(top_, startByte_);
}

std::string TViewSelection::Text(const TViewRows& rows) const {
  std::string s;
  if (state_ != sstSelected) return s;
  const TTextEditorScreenStrings& text = rows.Text();
  if (mode_ == smBox) {
    for (int r = top_; r <= bottom_; ++r) {
      const auto [b0, b1] = BoxRowBytes(rows, r);
      s += text.RowTextAt(r).substr(b0, b1 - b0);
      s += "\r\n";
    }
    return s;
  }
  for (int r = top_; r <= bottom_; ++r) {
    const std::string t = text.RowTextAt(r);
    const int from = r == top_ ? startByte_ : 0;
    const int to = r == bottom_ ? endByte_ : static_cast<int>(t.size());
    if (to > from) s.append(t, from, to - from);
    // CR LF only after a row marked raBreak; other rows join with nothing between.
    if (r < bottom_ && text.RowAttributeAt(r) == raBreak) s += "\r\n";
  }
  return s;
}

void TViewSelection::CheckInvariants(const TViewRows& rows) const {
  const auto require = [](bool ok, const char* what) {
    if (!ok) throw std::logic_error(std::string("view invariant broken: ") + what);
  };
  // Checked in every state, sstNone included.
  require((hitLength_ > 0) == (state_ == sstHit), "a hit length outside a hit");
  if (state_ == sstNone) return;
  require(top_ >= 0 && top_ <= bottom_ && bottom_ <= rows.Text().MaxCaretRow(), "selection rows outside the rows");
  require(startByte_ >= 0 && endByte_ >= 0, "selection bytes");
  if (mode_ == smNormal) {
    // Only a stream's byte ends are bounded by their rows; a box is checked by its columns.
    require(startByte_ <= rows.Bytes(top_) && endByte_ <= rows.Bytes(bottom_), "selection ends past their rows");
    require(top_ < bottom_ || startByte_ <= endByte_, "selection ends reversed");
  } else {
    require(startCol_ <= endCol_, "box edges reversed");
  }
}

}  // namespace tamber
