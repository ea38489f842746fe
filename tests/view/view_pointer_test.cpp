// The pointer on its own: pixels to rows and columns, the drag threshold,
// and which way auto-scrolling walks from where the pointer lies.
#include "view/view_pointer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tamber::test {
namespace {

// 10 x 20 pixel cells, the text from (40, 20), 400 x 220 pixels: 10 rows shown.
TTextEditorMetrics Metrics() {
  TTextEditorMetrics m;
  m.TextLeft = 40;
  m.TextTop = 20;
  m.CharWidth = 10;
  m.RowPitch = 20;
  m.ClientWidth = 400;
  m.ClientHeight = 220;
  return m;
}

TEST(ViewPointer, PointAtTurnsPixelsIntoRowsColumnsAndAreas) {
  const TPointerWindow w{5, 2, 10};
  const struct {
    int x, y;
    int row, col, rounded;
    TMouseArea area;
  } cases[] = {
      {40, 20, 5, 2, 2, maText},        // the first cell shown
      {44, 39, 5, 2, 2, maText},        // left half of the cell
      {45, 40, 6, 2, 3, maText},        // right half: rounds to the next boundary
      {35, 30, 5, 1, 2, maLeftMargin},  // left of the text: one column further left
      {60, 10, 4, 4, 4, maTopMargin},   // above the text: the row above the window
      {0, 0, 4, 0, 0, maLeftMargin},    // columns never go below 0
      {-5, 100, 9, 0, 0, maOutside},
      {400, 100, 9, 38, 38, maOutside},
      {100, 260, 17, 8, 8, maOutside},  // below the client: rows past the window
  };
  for (const auto& c : cases) {
    const TMousePoint p = TViewPointer::PointAt(Metrics(), w, c.x, c.y);
    EXPECT_EQ(p.Row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(p.Col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(p.RoundedCol, c.rounded) << c.x << "," << c.y;
    EXPECT_EQ(p.Area, c.area) << c.x << "," << c.y;
  }
}

TEST(ViewPointer, APendingDragRunsOnceThePointerLeavesThePressByHalfACharacter) {
  TViewPointer p;
  p.Press(100, 100);
  p.Hold();
  p.BeginPendingDrag();
  EXPECT_FALSE(p.ButtonDown());  // the press ends where the drag begins
  EXPECT_EQ(p.DragState(), dsPending);
  EXPECT_FALSE(p.DragFollows(104, 96, 10));  // 4 pixels: under half of 10
  EXPECT_EQ(p.DragState(), dsPending);
  EXPECT_TRUE(p.DragFollows(105, 100, 10));  // 5 pixels: half a character
  EXPECT_EQ(p.DragState(), dsDragging);
  EXPECT_TRUE(p.DragFollows(100, 100, 10));  // once running, it runs
  p.EndDrag(crIBeam);
  EXPECT_EQ(p.DragState(), dsNone);
  EXPECT_EQ(p.Cursor(), crIBeam);
  // A character one pixel wide still needs a pixel's move.
  p.Press(0, 0);
  EXPECT_TRUE(p.NearPress(0, 0, 1));
  EXPECT_FALSE(p.NearPress(1, 0, 1));
  EXPECT_FALSE(p.NearPress(0, -1, 1));
}

TEST(ViewPointer, AutoScrollWalksOneRowOrColumnTowardsThePointer) {
  const TTextEditorMetrics m = Metrics();
  const TPointerWindow w{5, 0, 10};
  const struct {
    const char* name;
    int x, y;
    bool rows;  // selecting whole rows
    bool scrolls;
    int row, col;
  } cases[] = {
      {"inside the window", 100, 100, false, false, 0, 0},
      {"above", 100, 5, false, true, 6, 6},
      {"below", 100, 240, false, true, 8, 6},
      {"right of the client", 420, 100, false, true, 9, 8},
      {"left of the text", 10, 100, false, true, 9, 6},
      {"left of the text selecting rows: in the margin, no scroll", 10, 100, true, false, 0, 0},
      {"below selecting rows: rows only", 420, 240, true, true, 8, 38},
  };
  for (const auto& c : cases) {
    TViewPointer p;
    p.Press(100, 100);
    p.Hold();
    if (c.rows) p.SelectRowsFrom(5);
    p.MoveTo(c.x, c.y);
    const auto q = p.AutoScrollStep(m, w, 7, 7);
    ASSERT_EQ(q.has_value(), c.scrolls) << c.name;
    if (!q) continue;
    EXPECT_EQ(q->Row, c.row) << c.name;
    EXPECT_EQ(q->RoundedCol, c.col) << c.name;
    EXPECT_FALSE(p.NearPress(q->X, q->Y, m.CharWidth)) << c.name << ": a tick counts as a move";
  }
  // Nothing scrolls without a held button or during a drag.
  TViewPointer up;
  up.MoveTo(100, 5);
  EXPECT_FALSE(up.AutoScrollStep(m, w, 7, 7));
  TViewPointer dragging;
  dragging.Press(100, 100);
  dragging.BeginPendingDrag();
  dragging.MoveTo(100, 5);
  EXPECT_FALSE(dragging.AutoScrollStep(m, w, 7, 7));
}

TEST(ViewPointer, ReleaseEndsThePressAndTheRowSelecting) {
  TViewPointer p;
  p.Press(1, 1);
  p.Hold();
  p.SelectRowsFrom(3);
  EXPECT_NO_THROW(p.CheckInvariants());
  p.Release();
  EXPECT_FALSE(p.ButtonDown());
  EXPECT_FALSE(p.RowSelecting());
  EXPECT_NO_THROW(p.CheckInvariants());
  // Selecting rows with no press is a broken state.
  TViewPointer q;
  q.SelectRowsFrom(0);
  EXPECT_THROW(q.CheckInvariants(), std::logic_error);
}

}  // namespace
}  // namespace tamber::test
