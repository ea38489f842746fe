// The editing operations on their own: over a text, a caret and a selection
// held by a small host that places the caret the way a view does, without a
// whole view.
#include "view/view_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/editor_strings.h"
#include "support/bytes.h"

namespace tamber::test {
namespace {

// The same two-byte character: two columns wide, so Backspace and overwriting have to treat its
// two bytes as one.
const std::string kNichi = Hex("93 FA");  // 日

// Places the caret as a view with a free caret does and counts the holds.
class Host : public TEditingHost {
 public:
  // text_ is held by reference, so the host must not outlive the text it is given.
  explicit Host(TTextEditorScreenStrings& text) : text_(text) {}
  // holds goes up on each hold and down on each release; every operation must leave it at 0, which
  // the tests check after each one.
  void HoldCaret() override { ++holds; }
  void ReleaseCaret() override { --holds; }
  // The row is clamped to the last caret row, then the column is stepped back off a trail byte or
  // tab padding, then normalized as a horizontal move with dir -1; with FreeCaret the column may
  // stay past the row's end.
  void PlaceCaret(int row, int col) override {
    caret.PlaceRow(row, text_.MaxCaretRow());
    caret.PlaceCol(Rows().Columns(caret.Row()).StepBack(col, false));
    caret.Normalize(Rows().Columns(caret.Row()), rules, false, -1);
  }
  // The column is normalized in the direction given, so a column landing on a trail byte moves the
  // way the edit was heading.
  void MoveCaretCol(int col, int dir) override {
    caret.PlaceCol(col);
    caret.Normalize(Rows().Columns(caret.Row()), rules, false, dir);
  }
  // A byte past the row's end is capped at the row's caret width, so the caret lands at the row's
  // end rather than past it.
  void PlaceCaretAtByte(int row, int byte) override {
    const int r = std::clamp(row, 0, text_.MaxCaretRow());
    PlaceCaret(r, std::min(Rows().ByteToCol(r, byte), Rows().CaretWidth(r)));
  }
  void ClearSelection() override { sel.Clean(); }
  // Only an active selection is extended to the caret's new place; an inactive one is left as it
  // is.
  void RefreshSelection() override {
    if (sel.Active()) sel.Update(Rows(), caret.Row(), caret.Col());
  }
  // A fresh view over the text on each call, so it always reflects the edits made so far.
  TViewRows Rows() const { return TViewRows(text_); }

  TViewCaret caret;
  TViewSelection sel;
  // A free caret is what lets a case start past a row's end, as in padding "ab" when typing at
  // column 4.
  TCaretRules rules{.FreeCaret = true};
  int holds = 0;

 private:
  TTextEditorScreenStrings& text_;
};

struct Editing {
  explicit Editing(std::string_view s) {
    // The text is loaded through a wrapper and the undo history then cleared, so loading is not an
    // undo step: the single Undo at 310 returns exactly to the starting text and CanUndo at 381
    // starts false.
    TTextEditorStrings(&text).SetTextStr(s);
    text.ClearUndo();
    ed.SetText(&text);
  }
  void CaretAt(int row, int col) { host.PlaceCaret(row, col); }
  // Same order as a view: the mode is set first, the caret is placed at the anchor, the selection
  // is anchored there, then the caret moves to the far end and the selection is stretched to its
  // normalized place.
  void Select(int r0, int c0, int r1, int c1, TSelectionMode mode = smNormal) {
    host.sel.SetMode(mode);
    CaretAt(r0, c0);
    host.sel.Start(host.Rows(), r0, c0);
    CaretAt(r1, c1);
    host.RefreshSelection();
  }
  std::string Text() const { return text.GetTextStr(); }
  std::pair<int, int> Caret() const { return {host.caret.Row(), host.caret.Col()}; }

  // text is declared before host and ed, so it is built before they take references to it;
  // reordering these members would hand them an unbuilt text.
  TTextEditorScreenStrings text;
  TTextEditorCaret options;
  Host host{text};
  TViewEditing ed{host, host.caret, host.sel, options};
};

TEST(ViewEditing, EachOperationChangesTheTextAndPutsTheCaretAfterIt) {
  const struct Case {
    const char* name;
    std::string text;
    int row, col;
    std::function<void(Editing&)> op;
    std::string after;
    std::pair<int, int> caret;
  } cases[] = {
      {"typing at the caret", "abc", 0, 1, [](Editing& e) { e.ed.InsertText("XY"); }, "aXYbc", {0, 3}},
      {"typing past the row's end pads it", "ab\r\ncd", 0, 4, [](Editing& e) { e.ed.InsertText("X"); },
       "ab  X\r\ncd", {0, 5}},
      {"overwriting", "abcd", 0, 1,
       [](Editing& e) {
         e.ed.SetOverWrite(true);
         e.ed.InsertText("XY");
       },
       "aXYd", {0, 3}},
      {"overwriting a lead byte leaves a space for its trail", "a" + kNichi + "b", 0, 0,
       [](Editing& e) {
         // X replaces a and Y the lead byte of the character after it; its trail byte, left alone,
         // becomes a space, giving "XY b".
         e.ed.SetOverWrite(true);
         e.ed.InsertText("XY");
       },
       "XY b", {0, 2}},
      {"Backspace at column 0 joins the rows", "ab\r\ncd", 1, 0, [](Editing& e) { e.ed.Backspace(); }, "abcd",
       {0, 2}},
      {"Backspace takes a double-byte character", "a" + kNichi + "b", 0, 3, [](Editing& e) { e.ed.Backspace(); },
       "ab", {0, 1}},
      {"Delete past the row's end pads and joins", "ab\r\ncd", 0, 4, [](Editing& e) { e.ed.Delete(); }, "ab  cd",
       {0, 4}},
      {"Delete on the last row's end does nothing", "ab", 0, 2, [](Editing& e) { e.ed.Delete(); }, "ab", {0, 2}},
      {"Enter keeps the indent", "  ab", 0, 4, [](Editing& e) { e.ed.Enter(false); }, "  ab\r\n  ", {1, 2}},
      {"Shift+Enter opens a line above", "  ab", 0, 3, [](Editing& e) { e.ed.Enter(true); }, "  \r\n  ab",
       {0, 2}},
      {"Tab inserts a tab", "ab", 0, 1, [](Editing& e) { e.ed.Tab(false); }, "a\tb", {0, 8}},
      {"Tab with Shift or Ctrl does nothing", "ab", 0, 1, [](Editing& e) { e.ed.Tab(true); }, "ab", {0, 1}},
      {"a soft tab inserts spaces to the stop", "ab", 0, 1,
       [](Editing& e) {
         // ed holds these options, so the soft tab set here applies to the Tab just after; from
         // column 1 it inserts seven spaces to reach the stop at column 8, where the hard tab case
         // also leaves the caret.
         e.options.SetSoftTab(true);
         e.ed.Tab(false);
       },
       "a       b", {0, 8}},
      {"a box pasted into a text without a final break keeps it so", "abc", 0, 1,
       [](Editing& e) { e.ed.BoxPaste("X"); }, "aXbc", {0, 2}},
      {"a box runs down over new rows", "abc", 0, 1, [](Editing& e) { e.ed.BoxPaste("X\r\nY"); }, "aXbc\r\n Y",
       {1, 2}},
      {"deleting a row", "a\r\nb\r\nc", 1, 1, [](Editing& e) { e.ed.DeleteRow(1); }, "a\r\nc", {1, 0}},
      {"pasting lines at the caret", "ab", 0, 1, [](Editing& e) { e.ed.SetSelTextBuf("1\n2"); }, "a1\r\n2b", {1, 1}},
  };
  // Each case builds its own text, host and editor, so no state carries over from one operation to
  // the next.
  for (const Case& c : cases) {
    Editing e(c.text);
    e.CaretAt(c.row, c.col);
    c.op(e);
    EXPECT_EQ(e.Text(), c.after) << c.name;
    EXPECT_EQ(e.Caret(), c.caret) << c.name;
    EXPECT_EQ(e.host.holds, 0) << c.name << ": a caret hold left open";
    // Whatever changed is one undo step.
    if (c.after != c.text) {
      // One Undo must restore the starting text, so an operation that recorded several steps would
      // fail here.
      EXPECT_TRUE(e.text.Undo()) << c.name;
      EXPECT_EQ(e.Text(), c.text) << c.name;
    }
  }
}

TEST(ViewEditing, OperationsOverTheSelectionReplaceWhatItCovers) {
  const struct Case {
    const char* name;
    std::string text;
    int r0, c0, r1, c1;
    TSelectionMode mode;
    std::function<void(Editing&)> op;
    std::string after;
  } cases[] = {
      {"typing over a stream", "abc\r\ndef", 0, 1, 1, 1, smNormal, [](Editing& e) { e.ed.InsertText("X"); },
       "aXef"},
      {"deleting a stream", "abc\r\ndef", 0, 1, 1, 1, smNormal, [](Editing& e) { e.ed.DeleteSelection(); }, "aef"},
      {"Backspace deletes a box", "abcd\r\nefgh", 0, 1, 1, 3, smBox, [](Editing& e) { e.ed.Backspace(); },
       "ad\r\neh"},
      {"typing into a box replaces it with one copy", "abcd\r\nefgh", 0, 1, 1, 3, smBox,
       [](Editing& e) { e.ed.InsertText("X"); }, "aXd\r\neh"},
      {"indenting a stream's rows", "a\r\nb\r\nc", 0, 0, 2, 0, smNormal, [](Editing& e) { e.ed.IndentSelection(); },
       " a\r\n b\r\nc"},
      {"un-indenting a box", "a  b\r\nc  d", 0, 1, 1, 2, smBox, [](Editing& e) { e.ed.UnindentSelection(); },
       "a b\r\nc d"},
      {"moving a selection to the end", "abc\r\ndef", 0, 0, 0, 1, smNormal, [](Editing& e) { e.ed.MoveSelection(1, 3); },
       "bc\r\ndefa"},
      {"copying a selection there", "abc\r\ndef", 0, 0, 0, 1, smNormal, [](Editing& e) { e.ed.CopySelection(1, 3); },
       "abc\r\ndefa"},
      {"a drop inside the selection right of a row's end only deselects", "aaa\r\nbbb\r\nccc", 0, 1, 2, 2,
       smNormal, [](Editing& e) { e.ed.MoveSelection(1, 6); }, "aaa\r\nbbb\r\nccc"},
  };
  for (const Case& c : cases) {
    Editing e(c.text);
    e.Select(c.r0, c.c0, c.r1, c.c1, c.mode);
    // The selection must exist before the operation, so a case cannot pass by acting on an empty
    // selection.
    ASSERT_TRUE(e.host.sel.Selected()) << c.name;
    c.op(e);
    EXPECT_EQ(e.Text(), c.after) << c.name;
    EXPECT_EQ(e.host.holds, 0) << c.name;
  }
}

TEST(ViewEditing, IndentingKeepsTheSelectionOnItsCharacters) {
  Editing e("ab\r\ncd\r\nef");
  e.Select(0, 1, 1, 1);
  e.ed.IndentSelection();
  EXPECT_EQ(e.Text(), " ab\r\n cd\r\nef");
  EXPECT_TRUE(e.host.sel.Selected());
  // One space went in at the start of rows 0 and 1, so both ends move from byte 1 to byte 2 and
  // the selection covers the inserted space before c.
  EXPECT_EQ(e.host.sel.StartByte(), 2);
  EXPECT_EQ(e.host.sel.EndByte(), 2);
  EXPECT_EQ(e.host.sel.Text(e.host.Rows()), "b\r\n c");
}

TEST(ViewEditing, ReadOnlyRefusesEveryEditButCopying) {
  Editing e("abc\r\ndef");
  TMemoryClipboard clip;
  e.ed.SetClipboard(&clip);
  e.Select(0, 0, 0, 2);
  e.ed.SetReadOnly(true);
  // Read-only also refuses a drag, since a drag would move the selected text.
  EXPECT_FALSE(e.ed.CanDragSelection());
  e.ed.InsertText("X");
  e.ed.Backspace();
  e.ed.Delete();
  e.ed.Enter(false);
  e.ed.Tab(false);
  e.ed.DeleteSelection();
  e.ed.BoxPaste("Z");
  e.ed.CutToClipboard();
  e.ed.PasteFromClipboard();
  EXPECT_EQ(e.Text(), "abc\r\ndef");
  // No edit went into the undo history either; the history was empty from the start.
  EXPECT_FALSE(e.text.CanUndo());
  EXPECT_EQ(clip.Text(), "ab");  // the cut copied, and deleted nothing
}

TEST(ViewEditing, TheClipboardCarriesStreamsAndBoxes) {
  Editing e("abcd\r\nefgh");
  TMemoryClipboard clip;
  e.ed.SetClipboard(&clip);
  e.Select(0, 1, 1, 3, smBox);
  e.ed.CutToClipboard();
  EXPECT_EQ(e.Text(), "ad\r\neh");
  ASSERT_TRUE(clip.HasBoxText());
  // A box comes onto the clipboard with a break after each of its rows, the last one included.
  EXPECT_EQ(clip.Text(), "bc\r\nfg\r\n");
  e.CaretAt(0, 1);
  e.ed.PasteFromClipboard();  // pasted back as a box
  EXPECT_EQ(e.Text(), "abcd\r\nefgh");
  // Replaced by a plain stream; pasted at the end of row 1, its two characters leave the caret at
  // column 6.
  clip.SetText("XY", false);
  e.CaretAt(1, 4);
  e.ed.PasteFromClipboard();
  EXPECT_EQ(e.Text(), "abcd\r\nefghXY");
  EXPECT_EQ(e.Caret(), std::make_pair(1, 6));
  // Without a clipboard nothing happens.
  e.ed.SetClipboard(nullptr);
  e.ed.PasteFromClipboard();
  EXPECT_EQ(e.Text(), "abcd\r\nefghXY");
}

}  // namespace
}  // namespace tamber::test
