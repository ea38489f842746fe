// TViewPointer: what the left mouse button is doing in a view — the press
// point, the last point seen, whether the button holds, whether whole rows are
// being selected from the left margin, the drag of a selection (pending until
// the pointer leaves the press by half a character, then dragging), and the
// cursor shape to show.
//
// The pointer knows pixels, not text: PointAt turns a pixel into rows and
// columns over the view's metrics and scroll position, and AutoScrollStep
// says where a tick of auto-scrolling moves the caret while the pointer lies
// outside the rows shown. The view does what a press, a move and a release
// mean to its caret and selection.
//
// Invariants (CheckInvariants): a drag (pending or running) and a held
// button never go together (a press that starts a drag ends the press);
// RowSelecting() only while the button holds.
//
// Costs: every operation O(1).
#pragma once

#include <optional>

#include "view/caret_options.h"

namespace tamber {

enum TDragState { dsNone, dsPending, dsDragging };

// Modifier keys and mouse buttons held during an event.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;

// Where a mouse point lies.
enum TMouseArea { maText, maLeftMargin, maTopMargin, maOutside };

// The view's pixel layout, set by whoever lays the view out.
struct TTextEditorMetrics {
  int TextLeft = 0;        // x of column TopCol
  int TextTop = 0;         // y of row TopRow
  int CharWidth = 8;       // pixels per column
  int RowPitch = 16;       // pixels per row
  int FontHeight = 16;
  int CharacterMargin = 0;  // pixels of a column left blank between characters
  int ClientWidth = 640;
  int ClientHeight = 480;
  bool operator==(const TTextEditorMetrics&) const = default;
};

// A mouse point in rows and columns.
struct TMousePoint {
  int X = 0, Y = 0;
  int Row = 0;
  int Col = 0;         // the column the point is in
  int RoundedCol = 0;  // the column boundary nearest to the point
  TMouseArea Area = maText;
};

// The rows and columns a view shows, as the pointer needs them.
struct TPointerWindow {
  int TopRow = 0, TopCol = 0;
  int VisibleRows = 1;
};

class TViewPointer {
 public:
  // The pixel (x, y) in rows and columns: a point left of the text counts
  // one column further left, and rows above or below the window lie outside
  // the rows shown (negative or past them).
  static TMousePoint PointAt(const TTextEditorMetrics& m, const TPointerWindow& w, int x, int y);

  TDragState DragState() const { return drag_; }
  bool ButtonDown() const { return buttonDown_; }
  bool RowSelecting() const { return rowSelecting_; }
  int RowSelectFirst() const { return rowSelectFirst_; }
  int PressX() const { return pressX_; }
  int PressY() const { return pressY_; }
  int LastX() const { return lastX_; }
  int LastY() const { return lastY_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c) { cursor_ = c; }

  // The button went down at (x, y); the press and the last point are there.
  void Press(int x, int y);
  // The press holds the button (no rows selected yet).
  void Hold();
  // The pointer moved to (x, y) (a drag or a press moving on).
  void MoveTo(int x, int y);
  // The button went up, or the view lost the focus: no press holds, no rows are selected.
  void Release();
  // Whole rows are selected from first as the pointer moves.
  void SelectRowsFrom(int first);

  // (x, y) lies less than half a character from the press in both ways: no
  // move yet as far as selecting and dragging go.
  bool NearPress(int x, int y, int charWidth) const;
  // A press inside a selection that may be dragged: the drag waits for a move.
  void BeginPendingDrag();
  // A pending drag runs once (x, y) leaves the press; true while it runs.
  bool DragFollows(int x, int y, int charWidth);
  // The drag ends (dropped or cancelled); the cursor goes back to cursor.
  void EndDrag(TCursor cursor);

  // Where one tick of auto-scrolling takes the caret at (caretRow,
  // caretCol) while the button holds out of the window: one row or column
  // further in the pointer's direction (columns only when not selecting whole
  // rows); nothing while the last point lies inside the rows shown, or while
  // no button holds, or during a drag.
  std::optional<TMousePoint> AutoScrollStep(const TTextEditorMetrics& m, const TPointerWindow& w, int caretRow,
                                            int caretCol) const;

  // Throws std::logic_error naming the first invariant above that does not hold.
  void CheckInvariants() const;

 private:
  TDragState drag_ = dsNone;
  bool buttonDown_ = false;
  bool rowSelecting_ = false;
  int rowSelectFirst_ = 0;
  int pressX_ = 0, pressY_ = 0;
  int lastX_ = 0, lastY_ = 0;
  TCursor cursor_ = crIBeam;
};

}  // namespace tamber
