// TTextEditor: one view of a text — its caret, selection, scroll position and
// options, and what keys and the left mouse button do to them. The widget
// owns one, tells it the layout (visible size and pixel metrics) and turns
// key, mouse and focus events into the calls below; this class never paints.
//
// It is the façade over parts that each keep their own state and contract:
// the caret (view_caret.h), the selection (view_selection.h), the pointer
// (view_pointer.h) and the editing operations (view_editing.h), which see the
// text's rows through TViewRows (view_rows.h). This class keeps the scroll
// position, the layout, the options and the events, and reports what the
// parts change.
//
// Coordinates: a row is a screen row of the shared text; a column is a
// display column (a double-byte character takes 2, a tab runs to its stop); a
// byte is a position in a row's bytes; an offset counts bytes from the start
// of the text with CR LF as 2.
//
// Invariants, outside a caret update: 0 <= Row() <= the text's MaxCaretRow();
// 0 <= Col() <= kMaxCol (or just past a double-byte character that starts at
// kMaxCol), never on a trail byte, never in tab padding
// unless Caret().InTab(); past the row's end only with FreeCaret (or FreeRow
// after a vertical key move); 0 <= TopRow() <= row count; 0 <= TopCol() <=
// kMaxCol - VisibleCols() / 2. A selection is recomputed from the anchor and
// the caret whenever it is updated.
//
// Costs: a caret move reads the caret row's columns up to kMaxCol + 2 (never
// more of a long row); a selection update O(rows of the selection) only for a
// box's text and length. Typing, Backspace, Delete and Enter at the caret hand
// the text one edit value (see TTextEditorScreenStrings::Splice).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/notify.h"
#include "editor/display_columns.h"
#include "editor/editor_strings.h"
#include "editor/screen_strings.h"
#include "editor/text_view.h"
#include "view/caret_options.h"
#include "view/clipboard.h"
#include "view/token_source.h"
#include "view/view_caret.h"
#include "view/view_editing.h"
#include "view/view_pointer.h"
#include "view/view_rows.h"
#include "view/view_selection.h"

namespace tamber {

// The keys the view handles itself.
enum class TEditorKey { Left, Right, Up, Down, Home, End, PageUp, PageDown, Escape };

// What a release of the mouse asks of the editing operations: the caret
// stands at the drop position of a dragged selection.
enum TMouseDrop { mdNone, mdMoveSelection, mdCopySelection };

// A rectangle in the view's pixels.
struct TCaretRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TCaretRect&) const = default;
};

class TTextEditor : public TTextChangeListener, public TReparsePolicy, private TEditingHost {
 public:
  // The last column the caret may rest on (one more when a double-byte
  // character starts there).
  static constexpr int kMaxCol = kMaxCaretCol;

  // A view with a text of its own.
  TTextEditor();
  ~TTextEditor() override;
  TTextEditor(const TTextEditor&) = delete;
  TTextEditor& operator=(const TTextEditor&) = delete;

  // ---- text ----
  TTextEditorScreenStrings& Text() const { return *text_; }
  TTextEditorStrings& Lines() { return lines_; }
  // Shows other's text from now on (a split view); this view keeps its own
  // caret, selection and scroll position. Its own text goes when no other
  // view shows it.
  void AttachText(TTextEditor& other);

  // ---- options ----
  TTextEditorCaret& Caret() { return caret_; }
  TTextEditorSpeed& Speed() { return speed_; }
  TTextEditorHitStyle HitStyle() const { return hitStyle_; }
  // Drops the current selection or hit.
  void SetHitStyle(TTextEditorHitStyle v);
  bool ReadOnly() const { return editing_.ReadOnly(); }
  void SetReadOnly(bool v) { editing_.SetReadOnly(v); }
  bool OverWrite() const { return editing_.OverWrite(); }
  void SetOverWrite(bool v) { editing_.SetOverWrite(v); }
  // Byte values that end a word (held by the text, which folds with them).
  const TDelimiters& Delimiters() const { return text_->Delimiters(); }
  void SetDelimiters(const TDelimiters& d);
  // The fountain seam; a new one reparses the text (its states are the fountain's).
  void SetTokenSource(TTextEditorTokenSource* source);

  // ---- layout ----
  int VisibleRows() const { return visibleRows_; }
  int VisibleCols() const { return visibleCols_; }
  void SetVisibleSize(int rows, int cols);
  const TTextEditorMetrics& Metrics() const { return metrics_; }
  void SetMetrics(const TTextEditorMetrics& m) { metrics_ = m; }
  void SetFocused(bool focused);
  void SetLoadingOrDestroying(bool v) { loading_ = v; }

  // ---- caret ----
  int Row() const { return pos_.Row(); }
  int Col() const { return pos_.Col(); }
  void SetRow(int r);
  void SetCol(int c);
  void SetRowCol(int r, int c);
  int TopRow() const override { return topRow_; }
  void SetTopRow(int r);
  int TopCol() const { return topCol_; }
  void SetTopCol(int c);
  void ScrollRows(int n);
  void ScrollCaret();
  void CaretBeginUpdate();
  void CaretEndUpdate();
  // The caret is shown: the view has the focus, no update holds it, and it
  // lies inside the window.
  bool CaretShown() const;
  // The caret's cell for the current mode and position, in pixels.
  TCaretRect CaretShape() const;
  // The byte position of column col in row (off a trail byte, out of tab
  // padding) plus the bytes of the folded rows above it in its line.
  int LogicalColumn(int row, int col) const;

  // ---- selection ----
  TSelectionMode SelectionMode() const { return sel_.Mode(); }
  void SetSelectionMode(TSelectionMode m);
  TSelectionState SelectionState() const { return sel_.State(); }
  TDragState DragState() const { return pointer_.DragState(); }
  bool Selected() const { return sel_.Selected(); }
  void StartSelection();
  void UpdateSelection();
  void CleanSelection();
  int SelTopRow() const { return sel_.Top(); }
  int SelBottomRow() const { return sel_.Bottom(); }
  // Display columns: box edges (end exclusive), or the stream's ends capped
  // to their rows' widths.
  int SelStartCol() const { return sel_.StartCol(); }
  int SelEndCol() const { return sel_.EndCol(); }
  // Stream bytes: from SelStartByte() on the top row to SelEndByte()
  // (exclusive) on the bottom row.
  int SelStartByte() const { return sel_.StartByte(); }
  int SelEndByte() const { return sel_.EndByte(); }
  // The bytes a box selection covers on row (start, end exclusive).
  std::pair<int, int> BoxRowBytes(int row) const { return sel_.BoxRowBytes(Rows(), row); }
  std::int64_t SelStart() const;
  void SetSelStart(std::int64_t offset);
  std::int64_t SelLength() const;
  void SetSelLength(std::int64_t n);
  std::string SelText() const;
  int HitLength() const { return sel_.HitLength(); }
  // Shows a search hit of n bytes from the caret the HitStyle way.
  void ShowHit(int n);
  // The hit becomes a selection (before it is replaced).
  void HitToSelection();

  // ---- editing (TViewEditing does the work) ----
  // Every operation below does nothing while ReadOnly (copying aside), makes
  // one undo step (Enter and BoxPaste over a selection delete it first, a
  // step of its own), and puts the caret by text offset, which stays right
  // across refolding.
  bool WantTabs() const { return editing_.WantTabs(); }
  void SetWantTabs(bool v) { editing_.SetWantTabs(v); }
  // Types s (no line breaks): replaces the selection, else inserts or, in
  // OverWrite mode, overwrites at the caret; past a row's end the row is
  // padded with spaces up to the caret column.
  void InsertText(std::string_view s) { editing_.InsertText(s); }
  // Replaces the selection, or inserts at the caret, with s (line breaks
  // allowed; never overwrites). An empty s deletes the selection.
  void SetSelTextBuf(std::string_view s) { editing_.SetSelTextBuf(s); }
  void SetSelText(std::string_view s) { SetSelTextBuf(s); }
  void Backspace() { editing_.Backspace(); }
  void Delete() { editing_.Delete(); }
  // Enter (shift: Shift+Enter opens a line above the caret's line).
  void Enter(bool shift = false) { editing_.Enter(shift); }
  // Tab key; ignored with Shift or Ctrl held or when WantTabs is off.
  void Tab(TShiftState shift = 0) { editing_.Tab(shift & (ssShift | ssCtrl)); }
  void DeleteSelection() { editing_.DeleteSelection(); }
  void SelectAll();
  void DeleteRow(int row) { editing_.DeleteRow(row); }
  void IndentSelection() { editing_.IndentSelection(); }
  void UnindentSelection() { editing_.UnindentSelection(); }
  // A dragged selection dropped at (row, col): moved (one step) or copied.
  void MoveSelection(int row, int col) { editing_.MoveSelection(row, col); }
  void CopySelection(int row, int col) { editing_.CopySelection(row, col); }
  // Pastes the lines of s as a box at the caret column (or the selection's
  // start column, after deleting the selection).
  void BoxPaste(std::string_view s) { editing_.BoxPaste(s); }
  // The clipboard the next three use (the widget sets the platform's); none: nothing happens.
  void SetClipboard(TTextEditorClipboard* c) { editing_.SetClipboard(c); }
  void CopyToClipboard() { editing_.CopyToClipboard(); }
  void CutToClipboard() { editing_.CutToClipboard(); }
  void PasteFromClipboard() { editing_.PasteFromClipboard(); }
  // The shared text's history.
  bool Undo() { return text_->Undo(); }
  bool Redo() { return text_->Redo(); }
  bool CanUndo() const { return text_->CanUndo(); }
  bool CanRedo() const { return text_->CanRedo(); }
  void ClearUndo() { text_->ClearUndo(); }
  int UndoListMax() const { return text_->UndoListMax(); }
  void SetUndoListMax(int v) { text_->SetUndoListMax(v); }

  // ---- row marks (text_editor_marks.cpp) ----
  // Mark m is bit m of a row's marks: bookmarks 0-9 (each on one row at
  // most), image marks 0-5 as m = 10 + n (on any number of rows). A change
  // repaints the row in every view of the text.
  // Sets mark m on row (a bookmark leaves the row that had it first).
  void PutRowMark(int row, int m);
  void DeleteRowMark(int row, int m);
  // The caret goes to the first row with mark m (the row brought to the
  // window's middle when it lies outside); false when no row has it.
  bool GotoRowMark(int m);
  std::uint16_t RowMarks(int row) const { return text_->RowMarksAt(row); }
  bool HasRowMark(int row, int m) const { return m >= 0 && m < 16 && (RowMarks(row) >> m & 1); }
  // The union of the marks set anywhere in the text.
  std::uint16_t UsedMarks() const { return text_->UsedMarks(); }
  // Return and Enter reach the view (else they are left to the dialog).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v) { wantReturns_ = v; }
  TTextEditorClipboard* Clipboard() const { return editing_.Clipboard(); }

  // ---- keys and mouse ----
  // Returns whether the key was handled.
  bool KeyDown(TEditorKey key, TShiftState shift, bool repeat = false);
  void KeyUp() { keyRepeat_ = false; }
  TMousePoint PointAt(TPixelPoint at) const;
  // Left button. MouseDown returns true when the press asks for a system drag
  // of the selection (SelDragMode dmManual).
  bool MouseDown(TPixelPoint at, TShiftState shift);
  void MouseMove(TPixelPoint at, TShiftState shift);
  TMouseDrop MouseUp(TPixelPoint at, TShiftState shift);
  // Auto-scrolling while a selection is dragged out of the window: call on a
  // timer while it returns true.
  bool MouseTick();
  // Ctrl pressed or released while a selection is dragged.
  void DragCopyKey(bool ctrlDown);
  TCursor Cursor() const { return pointer_.Cursor(); }

  // ---- words and tokens ----
  void MoveWord(int row, int col, int direction);
  void SelectTokenAt(int row, int col);
  void SelectTokenAtCaret() { SelectTokenAt(pos_.Row(), pos_.Col()); }
  TTokenKind TokenKindAt(int row, int col) const;
  std::string TokenTextAt(int row, int col) const;

  // ---- events ----
  std::function<void(TTextEditor&)> OnCaretMoved;
  std::function<void(TTextEditor&)> OnChange;
  std::function<void(TTextEditor&, bool selected)> OnSelectionChange;
  std::function<void(TTextEditor&)> OnSelectionModeChange;
  // A view that listens to these repaints what scrolled itself; without a
  // listener a scroll invalidates every row shown.
  std::function<void(TTextEditor&)> OnTopRowChange;
  std::function<void(TTextEditor&)> OnTopColChange;
  // Rows first..last need repainting (painting belongs to the widget).
  std::function<void(int first, int last)> OnInvalidateRows;
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }

  // ---- TTextChangeListener ----
  bool HasFocus() const override { return focused_; }
  TRowCol CaretPosition() const override { return {pos_.Row(), pos_.Col()}; }
  void SetCaretPosition(TRowCol at) override { SetRowCol(at.Row, at.Col); }
  void SetCaretByte(TRowByte at) override;
  void DropSelection() override { CleanSelection(); }
  void PullInsideRows(tamber::Row maxRow) override;
  void TextChanged(const TLastChange& change) override;
  void InvalidateRow(tamber::Row row) override;
  void Relayout() override;
  void LinesUpdateBegun() override { CaretBeginUpdate(); }
  void LinesUpdateEnded() override { CaretEndUpdate(); }

  // ---- TReparsePolicy (the text follows the policy of the view that made it) ----
  // The rows of the client height: whole rows of the metrics' pitch.
  tamber::Row ScreenRows() const override { return metrics_.ClientHeight / std::max(metrics_.RowPitch, 1); }
  bool InitBracketsFull() const override { return speed_.InitBracketsFull; }
  bool IsLoadingOrDestroying() const override { return loading_; }
  std::unique_ptr<TRowParser> CreateRowParser() override;

  // ---- edit-control queries (text_editor_queries.cpp) ----
  // What a system edit control answers, with whole text offsets. Rows are
  // screen rows; an offset past the text is taken as its end.
  struct TEditSel {
    std::int64_t Start = 0, End = 0;
    bool operator==(const TEditSel&) const = default;
  };
  // The selection as offsets; without one the caret offset twice.
  TEditSel GetSel() const;
  // (0, -1) selects all; start -1 drops the selection; end -1 is the end of
  // the text; else the caret goes to the larger end with the smaller one
  // anchored (so SetSel(5, 2) selects 2..5 with the caret at 5).
  void SetSel(std::int64_t start, std::int64_t end);
  int LineCount() const { return text_->Count(); }
  // The offset of the start of row (-1: the caret row); -1 when row is no row.
  std::int64_t LineIndex(int row) const;
  // offset -1: with a selection the bytes of its bottom row outside it, else
  // the caret row's length; otherwise the length of the row holding offset.
  int LineLength(std::int64_t offset) const;
  // offset -1: the selection's top row, else the caret row; otherwise the
  // row holding offset (the last row holds everything after it).
  int LineFromChar(std::int64_t offset) const;
  // The pixel of offset in the view's coordinates.
  TPixelPoint PosFromChar(std::int64_t offset) const;
  // The offset at pixel (x, y) and its row; -1 outside the client area.
  std::int64_t CharFromPos(TPixelPoint at, int* row = nullptr) const;
  // Row's bytes (empty for no row).
  std::string GetLine(int row) const;
  int FirstVisibleLine() const { return topRow_; }
  // Brings the caret into the window a third of it away from the edge.
  void ScrollCaretEm();
  std::string GetText() const { return text_->GetTextStr(); }
  std::int64_t GetTextLength() const { return text_->TextLength(); }
  // Replaces the whole text; refused (false) while ReadOnly.
  bool SetText(std::string_view s);
  bool GetModify() const { return modified_; }
  // Refused (false) while ReadOnly.
  bool SetModify(bool v);

  // ---- line commands (text_editor_queries.cpp) ----
  // 1-based numbers of the logical line of the selection's top row and of
  // the line before its bottom row; 0 without a stream selection.
  int SelFirstLine() const;
  int SelLastLine() const;
  // Prepends ">" to (removes a leading ">" from) every logical line from the
  // selection's top row's up to, not including, its bottom row's (one undo
  // step a line). False in box mode, where nothing happens.
  bool QuoteLines();
  bool UnquoteLines();
  TTextEditorTokenSource* TokenSource() const { return tokens_; }

  // Throws std::logic_error naming the first invariant of this header that
  // does not hold (caret, selection and scroll bounds; the text's own).
  // Reads the caret and selection rows: for tests and fuzzers.
  void CheckInvariants() const;

  // ---- row columns (display columns of the current rules) ----
  int RowWidth(int row) const;
  int ColToByte(int row, int col) const;
  int ByteToCol(int row, int byte) const;

 private:
  // RowWidth where it is at most kMaxCol + 2, else a value above that: all a
  // caret column (never past kMaxCol + 1) is ever compared with.
  int CaretRowWidth(int row) const;
  ColumnRules Rules() const { return text_->CurrentColumnRules(); }
  // The rows of the text under the current column rules, for the parts.
  TViewRows Rows() const { return TViewRows(*text_); }
  void CaretOptionsChanged();
  TRowColumns ColsOf(int row) const;
  // The caret options and the caret row's folding, as the caret applies them.
  TCaretRules CaretRules() const;
  int WrapByte() const;
  void Normalize(bool keep, int dir);
  void Refresh();
  void SetCol(int c, int dir);
  void NavigationKey(TEditorKey key, TShiftState shift, bool repeat);
  void VerticalKey(bool down, bool ctrl, bool repeat);
  void FireSelectionChange(bool selected);
  void Invalidate(int first, int last);
  bool InsideSelection(int row, int col) const;
  bool CanDragSelection() const { return editing_.CanDragSelection(); }
  void RowSelectTo(int row);
  void MouseTo(const TMousePoint& p);
  void CancelDrag();
  TCursor AreaCursor(const TMousePoint& p, TShiftState shift) const;
  TPointerWindow Window() const { return {topRow_, topCol_, visibleRows_}; }
  std::pair<int, int> OffsetToCaret(std::int64_t offset) const;
  std::int64_t CaretOffset(int row, int col) const;
  // Every token of text, as (offset, size, kind).
  struct Token {
    int offset, size;
    TTokenKind kind;
  };
  std::vector<Token> Tokens(TRowTokenizer& tokenizer, std::string_view text,
                            const TRowAttributeData& state) const;
  std::optional<Token> TokenAt(TRowTokenizer* tokenizer, int row, int col, int* lineFirstRow,
                               std::string* lineText) const;
  void LineBytesToCaret(int firstRow, int offset, int& row, int& col) const;
  // TEditingHost: what the editing operations ask of the view.
  void HoldCaret() override { CaretBeginUpdate(); }
  void ReleaseCaret() override { CaretEndUpdate(); }
  void PlaceCaret(int row, int col) override { SetRowCol(row, col); }
  void MoveCaretCol(int col, int dir) override { SetCol(col, dir); }
  void PlaceCaretAtByte(int row, int byte) override { SetCaretByte({row, byte}); }
  void ClearSelection() override { CleanSelection(); }
  void RefreshSelection() override { UpdateSelection(); }

  std::shared_ptr<TTextEditorScreenStrings> text_;
  TTextEditorStrings lines_;
  TTextEditorCaret caret_;
  TTextEditorSpeed speed_;
  TTextEditorHitStyle hitStyle_ = hsSelect;
  TTextEditorTokenSource* tokens_ = nullptr;
  bool wantReturns_ = true;
  TTextEditorMetrics metrics_;
  bool focused_ = false, loading_ = false, modified_ = false;

  TViewCaret pos_;
  int topRow_ = 0, topCol_ = 0;
  int visibleRows_ = 1, visibleCols_ = 1;

  TViewSelection sel_;
  TViewEditing editing_{*this, pos_, sel_, caret_};

  bool keyRepeat_ = false;

  TViewPointer pointer_;
};

// Holds the caret's updates for a scope: one refresh at the end.
struct TCaretUpdateCalls {
  static void Begin(TTextEditor& e) { e.CaretBeginUpdate(); }
  static void End(TTextEditor& e) { e.CaretEndUpdate(); }
};
using TCaretUpdate = TScopedUpdate<TTextEditor, TCaretUpdateCalls>;

}  // namespace tamber
