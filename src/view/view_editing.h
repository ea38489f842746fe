// TViewEditing: the editing operations of a view over its text, caret and
// selection — typing and pasting, Backspace, Delete, Enter, Tab, deleting the
// selection or a row, indenting, moving and copying a dragged selection, box
// paste and the clipboard — and the options that rule them (ReadOnly,
// OverWrite, WantTabs, the clipboard).
//
// Typing, pasting at the caret, Backspace and Delete of a character and Enter
// hand the text one edit value ({offset, removed length, inserted bytes}); the
// others build the new text of the rows they touch and hand it to ReplaceRows
// once. Every operation does nothing while ReadOnly (copying aside) and makes
// one undo step (Enter and BoxPaste over a selection delete it first, a step
// of its own). The caret then goes to a text offset computed before the edit,
// which stays right however the edited lines refold.
//
// The part reads the caret and the selection and changes the text; it moves
// the caret and drops or refreshes the selection through a TEditingHost (the
// view, which reports those moves), so the view's events stay in one place.
//
// Invariants: the text pointer is the view's current text (SetText on every
// attach). After an operation the caret and selection satisfy the view's
// invariants (the view checks them; see TTextEditor::CheckInvariants).
//
// Costs: an edit at the caret costs the row lookups and the bytes put in or
// taken out (Splice); an edit over rows costs those rows' bytes; a box
// operation O(rows x the row's columns up to kMaxCaretCol + 2).
#pragma once

#include <string>
#include <string_view>

#include "base/notify.h"
#include "editor/screen_strings.h"
#include "view/caret_options.h"
#include "view/clipboard.h"
#include "view/view_caret.h"
#include "view/view_rows.h"
#include "view/view_selection.h"

namespace tamber {

// What the editing operations ask of the view that owns them.
class TEditingHost {
 public:
  virtual ~TEditingHost() = default;
  // Holds the caret's reports until the matching release (nestable).
  virtual void HoldCaret() = 0;
  virtual void ReleaseCaret() = 0;
  // The caret to (row, display column), stepping back off a character's inside.
  virtual void PlaceCaret(int row, int col) = 0;
  // The caret to col on its row, stepping off a character's inside the dir way.
  virtual void MoveCaretCol(int col, int dir) = 0;
  // The caret to byte of row (capped to the row's width).
  virtual void PlaceCaretAtByte(int row, int byte) = 0;
  // Drops the selection (and a hit), or recomputes it from its anchor and the caret.
  virtual void ClearSelection() = 0;
  virtual void RefreshSelection() = 0;
};

struct TEditingHostHoldCalls {
  static void Begin(TEditingHost& h) { h.HoldCaret(); }
  static void End(TEditingHost& h) { h.ReleaseCaret(); }
};
using TEditingCaretHold = TScopedUpdate<TEditingHost, TEditingHostHoldCalls>;

class TViewEditing {
 public:
  TViewEditing(TEditingHost& host, const TViewCaret& caret, TViewSelection& selection,
               const TTextEditorCaret& options)
      : host_(host), caret_(caret), sel_(selection), options_(options) {}
  TViewEditing(const TViewEditing&) = delete;
  TViewEditing& operator=(const TViewEditing&) = delete;

  void SetText(TTextEditorScreenStrings* text) { text_ = text; }

  // ---- options ----
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool OverWrite() const { return overWrite_; }
  void SetOverWrite(bool v) { overWrite_ = v; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v) { wantTabs_ = v; }
  TTextEditorClipboard* Clipboard() const { return clipboard_; }
  void SetClipboard(TTextEditorClipboard* c) { clipboard_ = c; }
  // A stream selection may be dragged and dropped (not ReadOnly, SelMove on).
  bool CanDragSelection() const;

  // ---- the operations (see TTextEditor for each one's meaning) ----
  void InsertText(std::string_view s);
  void SetSelTextBuf(std::string_view s);
  void Backspace();
  void Delete();
  void Enter(bool shift);
  void Tab(bool shiftOrCtrl);
  void DeleteSelection();
  void DeleteRow(int row);
  void IndentSelection();
  void UnindentSelection();
  void MoveSelection(int row, int col);
  void CopySelection(int row, int col);
  void BoxPaste(std::string_view s);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

 private:
  TViewRows Rows() const { return TViewRows(*text_); }
  int WrapByte() const { return text_->WrapOption().WrapByte(); }
  void CaretToOffset(std::int64_t offset);
  std::string RowBreak(int row) const;
  void ReplaceInsertingAtCaret(std::string_view s, bool overwrite);
  int UnindentTarget() const;
  bool UnindentAtCaret();
  void IndentRows(bool indent);
  void IndentBox(bool indent);

  TEditingHost& host_;
  const TViewCaret& caret_;
  TViewSelection& sel_;
  const TTextEditorCaret& options_;
  TTextEditorScreenStrings* text_ = nullptr;
  TTextEditorClipboard* clipboard_ = nullptr;
  bool readOnly_ = false, overWrite_ = false, wantTabs_ = true;
};

}  // namespace tamber
