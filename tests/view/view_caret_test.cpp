// The caret on its own: a column brought to a legal place over one row's
// column codes, the remembered column across rows, and the update holds.
#include "view/view_caret.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/bytes.h"

namespace tamber::test {
namespace {

// A two-byte character: in a row it fills two columns, its lead byte at the first and its trail
// byte at the second, so a caret on the second column is in an illegal place.
const std::string kNichi = Hex("93 FA");  // 日

// Builds the column codes of one row with the given tab width; the default of 4 is what the tab
// cases rely on: in "a\tb" the tab at column 1 pads columns 2 and 3, so b lands on column 4.
TRowColumns Cols(const std::string& row, int tab = 4) {
  ColumnRules rules;
  rules.tabSpaceCount = tab;
  return TRowColumns::Of(row, rules);
}

// A caret on the given row of a text whose last row is 10, placed at a raw column without
// normalizing, so it can start on a trail byte, in tab padding or past the row's end.
TViewCaret At(int col, int row = 0) {
  TViewCaret c;
  c.PlaceRow(row, 10);
  c.PlaceCol(col);
  return c;
}

TEST(ViewCaret, NormalizeBringsTheColumnToAPlaceTheRulesAllow) {
  // Each rule set starts from the default, bounded one (wrapped from the free one) and sets only
  // the flags it is named for, so each case shows the effect of those flags alone.
  TCaretRules bounded;
  TCaretRules freeCaret;
  freeCaret.FreeCaret = true;
  TCaretRules inTab = bounded;
  inTab.InTab = true;
  TCaretRules freeRow = bounded;
  freeRow.FreeRow = true;
  TCaretRules freeRowHeld = freeRow;
  freeRowHeld.PointerHeld = true;
  TCaretRules folded = bounded;
  folded.WordWrap = true;
  folded.RowFolded = true;
  TCaretRules wrapped = freeCaret;
  wrapped.WordWrap = true;
  wrapped.WrapByte = 6;
  // keep is true for a move onto another row and false for a horizontal one; dir is the way a
  // column steps when it has to leave an illegal place; from is the raw column, to the one
  // expected.
  struct Case {
    const char* name;
    std::string row;
    TCaretRules rules;
    bool keep;
    int dir, from, to;
  } cases[] = {
      {"a trail byte steps right", "a" + kNichi + "b", bounded, false, 1, 2, 3},
      {"a trail byte steps left", "a" + kNichi + "b", bounded, false, -1, 2, 1},
      {"tab padding steps back to the tab", "a\tb", bounded, false, -1, 3, 1},
      {"tab padding steps past the tab", "a\tb", bounded, false, 1, 2, 4},
      {"InTab stays in the padding", "a\tb", inTab, false, -1, 3, 3},
      {"a bounded caret stops at the row's end", "abc", bounded, false, 1, 7, 3},
      {"a free caret stays past it", "abc", freeCaret, false, 1, 7, 7},
      {"FreeRow keeps the column on a row change", "abc", freeRow, true, -1, 7, 7},
      {"FreeRow does not free a horizontal move", "abc", freeRow, false, 1, 7, 3},
      {"FreeRow does not free a held pointer", "abc", freeRowHeld, true, -1, 7, 3},
      {"a folded row ends before its last column", "abcdef", folded, false, 1, 6, 5},
      {"a free caret on an unfolded wrapped row stops before the wrap column", "abc", wrapped, false, 1, 8, 5},
      {"past kMaxCol without a double-byte character there", std::string(1005, 'a'), freeCaret, false, 1,
       kMaxCaretCol + 1, kMaxCaretCol},
      {"a double-byte character at kMaxCol is passed whole", std::string(kMaxCaretCol, 'a') + kNichi, bounded,
       false, 1, kMaxCaretCol + 1, kMaxCaretCol + 2},
  };
  // For the limit cases: 1005 plain bytes placed at kMaxCaretCol + 1 come back to kMaxCaretCol,
  // while a two-byte character starting at kMaxCaretCol makes kMaxCaretCol + 1 its trail, so the
  // caret steps right past the whole character to kMaxCaretCol + 2.
  for (const Case& c : cases) {
    TViewCaret caret = At(c.from);
    const TRowColumns rc = Cols(c.row);
    caret.Normalize(rc, c.rules, c.keep, c.dir);
    EXPECT_EQ(caret.Col(), c.to) << c.name;
    // The normalized caret must also pass its own check against the same row and rules, so no case
    // reaches its column through a state the caret itself would reject.
    EXPECT_NO_THROW(caret.CheckInvariants(rc, c.rules, 10)) << c.name;
  }
}

TEST(ViewCaret, AVerticalMoveRemembersTheColumnARowCutsOff) {
  TCaretRules keep;
  keep.KeepCaret = true;
  TViewCaret caret = At(6);
  // keep is false here, so column 6 on an eight-column row is settled as a horizontal move would
  // settle it.
  caret.Normalize(Cols("abcdefgh"), keep, false, 1);
  ASSERT_EQ(caret.Col(), 6);
  // Down onto a short row: cut to its end, the column remembered.
  caret.PlaceRow(1, 10);
  caret.Normalize(Cols("ab"), keep, true, -1);
  EXPECT_EQ(caret.Col(), 2);
  EXPECT_EQ(caret.Remembered(), 6);
  // Down onto a long row: back at the remembered column.
  caret.PlaceRow(2, 10);
  caret.Normalize(Cols("abcdefgh"), keep, true, -1);
  EXPECT_EQ(caret.Col(), 6);
  // A horizontal move forgets it.
  caret.PlaceCol(5);
  caret.Normalize(Cols("abcdefgh"), keep, false, -1);
  // -1 is the value Remembered reports once no column is kept.
  EXPECT_EQ(caret.Remembered(), -1);

  // Without KeepCaret the cut column is not remembered.
  TViewCaret plain = At(6);
  plain.PlaceRow(1, 10);
  plain.Normalize(Cols("ab"), TCaretRules{}, true, -1);
  plain.PlaceRow(2, 10);
  plain.Normalize(Cols("abcdefgh"), TCaretRules{}, true, -1);
  EXPECT_EQ(plain.Col(), 2);
  // A trail byte stepped off on a row change is remembered even so.
  TViewCaret wide = At(2);
  wide.PlaceRow(1, 10);
  wide.Normalize(Cols(kNichi + kNichi), TCaretRules{}, true, -1);
  EXPECT_EQ(wide.Col(), 2);
  // Column 2 stays legal at 110 because it is the second character's lead; here it is the trail of
  // the character after a, so dir -1 steps back to 1 and 2 is what gets remembered.
  wide.Normalize(Cols("a" + kNichi), TCaretRules{}, true, -1);
  EXPECT_EQ(wide.Col(), 1);
  EXPECT_EQ(wide.Remembered(), 2);
}

TEST(ViewCaret, RowsAndColumnsAreClampedAndStepBackSkipsInsides) {
  TViewCaret c;
  // Rows are clamped to 0..maxRow and columns to 0..kMaxCaretCol + 1; 5000 becomes kMaxCaretCol +
  // 1, a column the limit case above brings back to kMaxCaretCol.
  c.PlaceRow(-3, 4);
  EXPECT_EQ(c.Row(), 0);
  c.PlaceRow(9, 4);
  EXPECT_EQ(c.Row(), 4);
  c.PlaceCol(-1);
  EXPECT_EQ(c.Col(), 0);
  c.PlaceCol(5000);
  EXPECT_EQ(c.Col(), kMaxCaretCol + 1);

  const TRowColumns rc = Cols("a" + kNichi + "\tb");  // a 日 tab(3..3) b
  // StepBack moves a trail column onto its lead and leaves a character's start alone; the tab at
  // column 3 already reaches the stop at 4, so it has no padding and 3 stays.
  EXPECT_EQ(rc.StepBack(2, false), 1);
  EXPECT_EQ(rc.StepBack(3, false), 3);
  const TRowColumns tab = Cols("a\tb");
  // In "a\tb" column 3 is padding and steps back to the tab at 1, unless the second argument is
  // true, which leaves the column where it is.
  EXPECT_EQ(tab.StepBack(3, false), 1);
  EXPECT_EQ(tab.StepBack(3, true), 3);
  EXPECT_EQ(tab.At(100), kColEnd);
}

TEST(ViewCaret, MovesInsideNestedHoldsAreReportedOnceAtTheEnd) {
  TViewCaret c;
  EXPECT_FALSE(c.Defer());  // no hold: due now
  c.BeginUpdate();
  c.BeginUpdate();
  // Inside a hold a move is recorded to report later, and Defer returns true instead of reporting
  // it now.
  EXPECT_TRUE(c.Defer());
  // While a hold is open the invariant check throws, whatever the row and rules.
  EXPECT_THROW(c.CheckInvariants(Cols(""), TCaretRules{}, 0), std::logic_error);
  // Only the outermost EndUpdate reports the move deferred at 142; the inner one returns false and
  // the hold stays open.
  EXPECT_FALSE(c.EndUpdate());
  EXPECT_TRUE(c.Held());
  EXPECT_TRUE(c.EndUpdate());
  EXPECT_FALSE(c.Held());
  // A hold without a move has nothing to report.
  c.BeginUpdate();
  EXPECT_FALSE(c.EndUpdate());
}

TEST(ViewCaret, CheckInvariantsNamesAColumnTheRulesForbid) {
  const struct {
    std::string row;
    int col;
    const char* what;
  } cases[] = {
      {"a" + kNichi, 2, "trail"},
      {"a\tb", 2, "padding"},
      {"ab", 5, "past the row"},
  };
  for (const auto& c : cases) {
    const TViewCaret caret = At(c.col);
    // The check must throw a logic_error whose message contains the case's word; getting past the
    // call means nothing was caught.
    try {
      caret.CheckInvariants(Cols(c.row), TCaretRules{}, 10);
      ADD_FAILURE() << c.what << " not caught";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tamber::test
