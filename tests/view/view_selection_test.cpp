// The selection on its own over a small text: its ends recomputed from the
// anchor and the caret, a box's bytes per row, which points lie inside, and
// the invariants it checks.
#include "view/view_selection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "editor/editor_strings.h"
#include "support/bytes.h"

namespace tamber::test {
namespace {

const std::string kNichi = Hex("93 FA");  // 日
const std::string kHon = Hex("96 7B");    // 本

struct SelectionOver {
  explicit SelectionOver(std::string_view s) { TTextEditorStrings(&text).SetTextStr(s); }
  TViewRows Rows() const { return TViewRows(text); }
  void Select(int anchorRow, int anchorCol, int caretRow, int caretCol) {
    ASSERT_TRUE(sel.Start(Rows(), anchorRow, anchorCol));
    sel.Update(Rows(), caretRow, caretCol);
  }
  TTextEditorScreenStrings text;
  TViewSelection sel;
};

TEST(ViewSelection, AStreamRunsFromTheAnchorToTheCaretWhicheverComesFirst) {
  const std::string text = "a" + kNichi + "c\r\nde\r\nf";
  for (const bool caretFirst : {false, true}) {
    SelectionOver s(text);
    if (caretFirst) s.Select(1, 1, 0, 1);
    else s.Select(0, 1, 1, 1);
    EXPECT_EQ(s.sel.State(), sstSelected);
    EXPECT_EQ(s.sel.Top(), 0);
    EXPECT_EQ(s.sel.Bottom(), 1);
    EXPECT_EQ(s.sel.StartByte(), 1);
    EXPECT_EQ(s.sel.EndByte(), 1);
    EXPECT_EQ(s.sel.Text(s.Rows()), kNichi + "c\r\nd");
    EXPECT_EQ(s.sel.Length(s.Rows()), 6);
    EXPECT_EQ(s.sel.StartOffset(s.Rows()), 1);
    EXPECT_NO_THROW(s.sel.CheckInvariants(s.Rows()));
  }
  // An anchor past its row's end: the column is capped to the row, the byte is its end.
  SelectionOver past(text);
  past.Select(1, 6, 2, 1);
  EXPECT_EQ(past.sel.StartCol(), 2);
  EXPECT_EQ(past.sel.StartByte(), 2);
  EXPECT_EQ(past.sel.Text(past.Rows()), "\r\nf");
  // Updating reports the old rows and the new ones for repainting.
  SelectionOver grow("a\r\nb\r\nc\r\nd");
  grow.Select(0, 0, 3, 1);
  EXPECT_EQ(grow.sel.Update(grow.Rows(), 1, 0), std::make_pair(0, 3));
  EXPECT_EQ(grow.sel.Update(grow.Rows(), 2, 0), std::make_pair(0, 2));
}

TEST(ViewSelection, ABoxTakesTheCharactersStartingInItsColumnsOnEachRow) {
  SelectionOver s("abcd\r\n" + kNichi + kHon + "\r\nxy\r\n\tz");
  s.sel.SetMode(smBox);
  s.Select(0, 1, 3, 3);
  EXPECT_EQ(s.sel.StartCol(), 1);
  EXPECT_EQ(s.sel.EndCol(), 3);
  const struct {
    int row;
    std::pair<int, int> bytes;
  } rows[] = {
      {0, {1, 3}},  // bc
      {1, {2, 4}},  // 本: 日 starts left of the box, 本 inside it
      {2, {1, 2}},  // y: the row ends inside the box
      {3, {1, 1}},  // a tab starting left of the box: nothing
  };
  for (const auto& r : rows) EXPECT_EQ(s.sel.BoxRowBytes(s.Rows(), r.row), r.bytes) << "row " << r.row;
  EXPECT_EQ(s.sel.Text(s.Rows()), "bc\r\n" + kHon + "\r\ny\r\n\r\n");
  EXPECT_EQ(s.sel.Length(s.Rows()), 2 + 2 + 2 + 2 + 1 + 2 + 0 + 2);
  EXPECT_EQ(s.sel.StartOffset(s.Rows()), 1);
}

TEST(ViewSelection, APointPastARowsEndIsInsideWhereTheSelectionRunsOverTheBreak) {
  SelectionOver s("aaa\r\nbbb\r\nccc");
  s.Select(0, 1, 2, 2);
  const struct {
    int row, col;
    bool inside;
  } points[] = {
      {0, 0, false}, {0, 1, true},  {0, 6, true},  {1, 0, true},  {1, 6, true},
      {2, 1, true},  {2, 2, false}, {2, 6, false}, {3, 0, false}, {-1, 0, false},
  };
  for (const auto& p : points)
    EXPECT_EQ(s.sel.Inside(s.Rows(), p.row, p.col), p.inside) << p.row << "," << p.col;
  s.sel.Clean();
  EXPECT_FALSE(s.sel.Inside(s.Rows(), 1, 1));
}

TEST(ViewSelection, AHitIsShownInPlaceOfTheSelectionUntilItBecomesOne) {
  SelectionOver s("find me");
  s.Select(0, 0, 0, 4);
  s.sel.MarkHit(4);
  s.sel.SetHitCaret(4);
  EXPECT_EQ(s.sel.State(), sstHit);
  EXPECT_EQ(s.sel.Length(s.Rows()), 0);  // no selection to the editing commands
  EXPECT_EQ(s.sel.Text(s.Rows()), "");
  EXPECT_NO_THROW(s.sel.CheckInvariants(s.Rows()));
  s.sel.HitToSelection();
  EXPECT_EQ(s.sel.HitLength(), 0);
  EXPECT_FALSE(s.sel.HitCaret());
  EXPECT_EQ(s.sel.Text(s.Rows()), "find");
  EXPECT_TRUE(s.sel.Clean());
  EXPECT_FALSE(s.sel.Clean());
  EXPECT_EQ(s.sel.State(), sstNone);
  // Nothing to anchor in an empty text.
  SelectionOver empty("");
  EXPECT_FALSE(empty.sel.Start(empty.Rows(), 0, 0));
  EXPECT_EQ(empty.sel.State(), sstNone);
}

TEST(ViewSelection, CheckInvariantsCatchesEndsTheTextNoLongerHas) {
  SelectionOver s("abcdef\r\nxyz");
  s.Select(0, 2, 0, 6);
  ASSERT_NO_THROW(s.sel.CheckInvariants(s.Rows()));
  TTextEditorStrings(&s.text).SetTextStr("ab");
  EXPECT_THROW(s.sel.CheckInvariants(s.Rows()), std::logic_error);
  s.sel.Clean();
  EXPECT_NO_THROW(s.sel.CheckInvariants(s.Rows()));
}

}  // namespace
}  // namespace tamber::test
