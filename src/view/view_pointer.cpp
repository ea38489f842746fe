/*
 * Turns pixels into rows and columns and tracks the left button's press. Press sets the press and
 * last points, MoveTo moves the last point, and Hold and Release mark the button held or free.
 * BeginPendingDrag, DragFollows and EndDrag run a selection drag instead of a held press, so
 * buttonDown_ and drag_ are not set together by these methods. AutoScrollStep reads the last point
 * and these flags without changing them.
 */
#include "view/view_pointer.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tamber {

TMousePoint TViewPointer::PointAt(const TTextEditorMetrics& m, const TPointerWindow& w, int x, int y) {
  TMousePoint p;
  p.X = x;
  p.Y = y;
  // Metrics below 1 would divide by zero or flip signs.
  const int cw = std::max(m.CharWidth, 1);
  const int pitch = std::max(m.RowPitch, 1);
  // Rounds toward minus infinity, unlike C++ division: dx = -3, cw = 8 gives -((3 + 7) / 8) = -1,
  // not 0.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int dx = x - m.TextLeft;
  // A point left of the text area counts one column further left.
  p.Col = std::max(0, floorDiv(dx, cw) + w.TopCol);
  // Half a character added first: dx = 13, cw = 8 gives (13 + 4) / 8 = 2, the boundary past column
  // 1's middle.
  p.RoundedCol = std::max(0, floorDiv(dx + cw / 2, cw) + w.TopCol);
  // Not clamped: a row above the window is below TopRow, possibly negative.
  p.Row = floorDiv(y - m.TextTop, pitch) + w.TopRow;
  // Outside the client area wins over the margins, and the left margin wins over the top one.
  if (x < 0 || y < 0 || x >= m.ClientWidth || y >= m.ClientHeight) p.Area = maOutside;
  else if (x < m.TextLeft) p.Area = maLeftMargin;
  else if (y < m.TextTop) p.Area = maTopMargin;
  else p.Area = maText;
  return p;
}

void TViewPointer::Press(int x, int y) {
  pressX_ = lastX_ = x;
  pressY_ = lastY_ = y;
}

void TViewPointer::MoveTo(int x, int y) {
  lastX_ = x;
  lastY_ = y;
}

void TViewPointer::Hold() {
  buttonDown_ = true;
  rowSelecting_ = false;
}

void TViewPointer::Release() {
  buttonDown_ = false;
  rowSelecting_ = false;
}

void TViewPointer::SelectRowsFrom(int first) {
  rowSelecting_ = true;
  rowSelectFirst_ = first;
}

bool TViewPointer::NearPress(int x, int y, int charWidth) const {
  // At least 1: with charWidth 8, half is 4, so a point within 3 pixels both ways is near.
  const int half = std::max(charWidth / 2, 1);
  return std::abs(x - pressX_) < half && std::abs(y - pressY_) < half;
}

void TViewPointer::BeginPendingDrag() {
  buttonDown_ = false;  // the press ends here: the drag follows the pointer instead
  rowSelecting_ = false;
  drag_ = dsPending;
}

bool TViewPointer::DragFollows(int x, int y, int charWidth) {
  // Once dragging, it stays so until EndDrag, even back near the press.
  if (drag_ == dsPending && !NearPress(x, y, charWidth)) drag_ = dsDragging;
  return drag_ == dsDragging;
}

void TViewPointer::EndDrag(TCursor cursor) {
  drag_ = dsNone;
  cursor_ = cursor;
}

std::optional<TMousePoint> TViewPointer::AutoScrollStep(const TTextEditorMetrics& m, const TPointerWindow& w,
                                                        int caretRow, int caretCol) const {
  if (!buttonDown_ || drag_ != dsNone) return std::nullopt;
  const TMousePoint p = PointAt(m, w, lastX_, lastY_);
  // Left of the text counts as outside only when not selecting whole rows.
  const bool outside = p.Row < w.TopRow || p.Row >= w.TopRow + w.VisibleRows || p.X >= m.ClientWidth ||
                       (p.X < m.TextLeft && !rowSelecting_);
  if (!outside) return std::nullopt;
  // Each tick walks one row or column further in the pointer's direction.
  TMousePoint q = p;
  // Rows step from the caret, not the pointer: caret row 0 with the pointer above stays 0.
  if (p.Row < w.TopRow) q.Row = std::max(caretRow - 1, 0);
  else if (p.Row >= w.TopRow + w.VisibleRows) q.Row = caretRow + 1;
  else q.Row = p.Row;
  if (!rowSelecting_) {
    if (p.X >= m.ClientWidth) q.RoundedCol = caretCol + 1;
    else if (p.X < m.TextLeft) q.RoundedCol = std::max(caretCol - 1, 0);
  }
  q.X = pressX_ + m.CharWidth;  // a tick always counts as a move
  return q;
}

void TViewPointer::CheckInvariants() const {
  const auto require = [](bool ok, const char* what) {
    if (!ok) throw std::logic_error(std::string("view invariant broken: ") + what);
  };
  require(drag_ == dsNone || !buttonDown_, "a drag while the button holds a press");
  require(!rowSelecting_ || buttonDown_, "selecting rows without a press");
}

}  // namespace tamber
