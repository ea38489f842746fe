// What a system edit control answers about a view (its selection, rows and
// offsets), and the commands that work on the selection's logical lines.
#include <algorithm>

#include "view/text_editor.h"

namespace tamber {

namespace {

// The row holding offset and the byte in it (never past the row's bytes,
// so an offset between CR and LF counts as the row's end).
struct RowByte {
  int row = 0, byte = 0;
};

RowByte Locate(const TTextEditorScreenStrings& text, std::int64_t offset) {
  offset = std::clamp<std::int64_t>(offset, 0, text.TextLength());
  auto [row, byte] = text.OffsetToRowByte(offset);
  if (row >= text.Count()) {
    // After a final break: the empty position past the rows.
    return {text.Count(), 0};
  }
  byte = std::min(byte, static_cast<int>(text.RowView(row).size()));
  return {row, byte};
}

}  // namespace

TTextEditor::TEditSel TTextEditor::GetSel() const {
  const std::int64_t start = SelStart();
  return {start, start + SelLength()};
}

void TTextEditor::SetSel(std::int64_t start, std::int64_t end) {
  if (start == -1) {
    CleanSelection();
    return;
  }
  const std::int64_t length = text_->TextLength();
  if (end < 0 || end > length) end = length;
  start = std::clamp<std::int64_t>(start, 0, length);
  if (start == 0 && end == length && length > 0) {
    SelectAll();
    return;
  }
  const std::int64_t lo = std::min(start, end), hi = std::max(start, end);
  SetSelStart(lo);
  SetSelLength(hi - lo);
}

std::int64_t TTextEditor::LineIndex(int row) const {
  if (row == -1) row = pos_.Row();
  if (row < 0 || row > text_->MaxCaretRow()) return -1;
  if (row >= text_->Count()) return text_->TextLength();
  return text_->RowByteToOffset(row, 0);
}

int TTextEditor::LineLength(std::int64_t offset) const {
  auto rowLength = [this](int row) {
    return row >= 0 && row < text_->Count() ? static_cast<int>(text_->RowView(row).size()) : 0;
  };
  if (offset == -1) {
    if (Selected()) return std::max(0, rowLength(sel_.Bottom()) - (sel_.EndByte() - sel_.StartByte()));
    return rowLength(pos_.Row());
  }
  return rowLength(Locate(*text_, offset).row);
}

int TTextEditor::LineFromChar(std::int64_t offset) const {
  if (offset == -1) return sel_.Selected() ? sel_.Top() : pos_.Row();
  return Locate(*text_, offset).row;
}

TPixelPoint TTextEditor::PosFromChar(std::int64_t offset) const {
  const RowByte at = Locate(*text_, offset);
  // Measured in display columns, so a tab before the offset counts its width.
  const int col = at.row < text_->Count() ? ByteToCol(at.row, at.byte) : 0;
  return {metrics_.TextLeft + (col - topCol_) * metrics_.CharWidth,
          metrics_.TextTop + (at.row - topRow_) * metrics_.RowPitch};
}

std::int64_t TTextEditor::CharFromPos(TPixelPoint at, int* row) const {
  if (at.X < 0 || at.Y < 0 || at.X >= metrics_.ClientWidth || at.Y >= metrics_.ClientHeight) return -1;
  const TMousePoint p = PointAt(at);
  const int r = std::clamp(p.Row, 0, text_->MaxCaretRow());
  if (row) *row = r;
  if (r >= text_->Count()) return text_->TextLength();
  return text_->RowByteToOffset(r, ColToByte(r, std::min(p.Col, RowWidth(r))));
}

std::string TTextEditor::GetLine(int row) const {
  if (row < 0 || row >= text_->Count()) return {};
  return std::string(text_->RowView(row));
}

void TTextEditor::ScrollCaretEm() {
  if (pos_.Row() < topRow_ || pos_.Row() >= topRow_ + visibleRows_) SetTopRow(pos_.Row() - visibleRows_ / 3);
  if (pos_.Col() < topCol_ || pos_.Col() >= topCol_ + visibleCols_) SetTopCol(pos_.Col() - visibleCols_ / 3);
}

bool TTextEditor::SetText(std::string_view s) {
  if (editing_.ReadOnly()) return false;
  lines_.SetTextStr(s);
  return true;
}

bool TTextEditor::SetModify(bool v) {
  if (editing_.ReadOnly()) return false;
  modified_ = v;
  return true;
}

// ---- line commands ----

int TTextEditor::SelFirstLine() const {
  if (!Selected() || sel_.Mode() != smNormal) return 0;
  // The top row's own line, so a folded top row names the line it is part of.
  return text_->RowToLine(sel_.Top()) + 1;
}

int TTextEditor::SelLastLine() const {
  if (!Selected() || sel_.Mode() != smNormal) return 0;
  return text_->RowToLine(sel_.Bottom());
}

bool TTextEditor::QuoteLines() {
  if (sel_.Mode() == smBox) return false;
  if (editing_.ReadOnly() || !Selected()) return true;
  const int first = text_->RowToLine(sel_.Top()), end = text_->RowToLine(sel_.Bottom());
  const TCaretUpdate hold(*this);
  for (int line = first; line < end; ++line) lines_.Put(line, ">" + lines_.Get(line));
  return true;
}

bool TTextEditor::UnquoteLines() {
  if (sel_.Mode() == smBox) return false;
  if (editing_.ReadOnly() || !Selected()) return true;
  const int first = text_->RowToLine(sel_.Top()), end = text_->RowToLine(sel_.Bottom());
  const TCaretUpdate hold(*this);
  for (int line = first; line < end; ++line) {
    const std::string s = lines_.Get(line);
    if (!s.empty() && s.front() == '>') lines_.Put(line, std::string_view(s).substr(1));
  }
  return true;
}

}  // namespace tamber
