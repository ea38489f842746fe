// The seam between the shared text and the editor views that show it. A view
// hears of the text's changes as a TTextChangeListener (and answers where its
// caret stands); how far and with what the text reparses is asked of a
// TReparsePolicy, which the text keeps: the policy of the first view attached
// with one, or the text's own (no colouring, nothing reparsed past the edit).
// One TTextEditorScreenStrings is shared by every view of a document (a split
// view attaches a second one).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "base/coords.h"
#include "editor/row_parser.h"

namespace tamber {

// One edit of the text told as bytes: at Offset (every break counted as
// CR LF) RemovedLength bytes went and Inserted came in their place.
struct TTextEdit {
  Offset At = 0;
  std::int64_t RemovedLength = 0;
  std::string Inserted;
  bool operator==(const TTextEdit&) const = default;
};

// What the last edit changed, so views repaint exactly (zeroed after each
// notification). Edit holds the bytes of the last step (only the bytes that
// changed: the common head and tail of a rebuilt stretch are left out;
// empty after a step of many separate changes).
struct TLastChange {
  Row ChangeRow = 0;
  int RemovedRows = 0;
  int InsertedRows = 0;
  int ReparsedRows = 0;
  bool Changed = false;
  TTextEdit Edit;
  bool operator==(const TLastChange&) const = default;
};

// A caret told in rows and display columns.
struct TRowCol {
  tamber::Row Row = 0;
  tamber::DisplayCol Col = 0;
  bool operator==(const TRowCol&) const = default;
};

// A caret told in rows and bytes of the row.
struct TRowByte {
  tamber::Row Row = 0;
  tamber::ByteCol Byte = 0;
  bool operator==(const TRowByte&) const = default;
};

class TTextChangeListener {
 public:
  virtual ~TTextChangeListener() = default;

  // The view with the input focus is the active one (else the first attached).
  virtual bool HasFocus() const = 0;
  virtual TRowCol CaretPosition() const = 0;
  virtual Row TopRow() const = 0;
  // Puts the caret at (row, display column); the selection is cleared.
  virtual void SetCaretPosition(TRowCol at) = 0;
  // Puts the caret on a row at a byte position; the view turns it into a
  // display column capped to the row's width.
  virtual void SetCaretByte(TRowByte at) = 0;
  virtual void DropSelection() = 0;
  // Pulls the caret row and the top row back to maxRow when they lie past it.
  virtual void PullInsideRows(Row maxRow) = 0;
  // The rows' update ended: repaint as change says, update line-number width
  // and scroll ranges, and when change.Changed set Modified and fire OnChange.
  virtual void TextChanged(const TLastChange& change) = 0;
  // The parser state stored for row changed: its colours must be repainted.
  virtual void InvalidateRow(Row row) = 0;
  // Recompute the layout and repaint everything (end of a bulk update).
  virtual void Relayout() = 0;
  // The outermost Lines update began / ended on this view's Lines: hide the
  // caret, hold caret notifications and stop redrawing / undo all that.
  virtual void LinesUpdateBegun() = 0;
  virtual void LinesUpdateEnded() = 0;
};

class TReparsePolicy {
 public:
  virtual ~TReparsePolicy() = default;
  // Rows of one screen: an edit reparses up to twice as many rows after it
  // (until a stored state agrees), a full reparse as many from TopRow.
  virtual Row ScreenRows() const = 0;
  // A full reparse runs to the end of the text.
  virtual bool InitBracketsFull() const = 0;
  // Loading from a form or being destroyed: full reparses and refolds wait.
  virtual bool IsLoadingOrDestroying() const = 0;
  // A parser for the colouring (nullptr: none; states pass through).
  virtual std::unique_ptr<TRowParser> CreateRowParser() = 0;
};

}  // namespace tamber
