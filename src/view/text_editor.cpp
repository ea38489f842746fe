#include "view/text_editor.h"

#include <algorithm>
#include <stdexcept>

namespace tamber {

TTextEditor::TTextEditor()
    : text_(std::make_shared<TTextEditorScreenStrings>()), lines_(text_.get(), this) {
  text_->AttachView(this, this);
  editing_.SetText(text_.get());
  caret_.SetOnChange([this](TObject&) { CaretOptionsChanged(); });
}

TTextEditor::~TTextEditor() {
  loading_ = true;
  text_->DetachView(this);
}

void TTextEditor::AttachText(TTextEditor& other) {
  if (other.text_ == text_) return;
  CleanSelection();
  text_->DetachView(this);
  text_ = other.text_;  // the old text goes with its last view
  text_->AttachView(this, this);
  lines_.SetText(text_.get());
  editing_.SetText(text_.get());
  topRow_ = std::min(topRow_, text_->Count());
  SetRowCol(pos_.Row(), pos_.Col());
  Relayout();
}

// ---- options and layout ----

void TTextEditor::SetHitStyle(TTextEditorHitStyle v) {
  if (v == hitStyle_) return;
  CleanSelection();
  hitStyle_ = v;
}

void TTextEditor::SetVisibleSize(int rows, int cols) {
  visibleRows_ = std::max(rows, 1);
  visibleCols_ = std::max(cols, 1);
  SetTopCol(topCol_);
}

void TTextEditor::SetFocused(bool focused) {
  focused_ = focused;
  // Losing the focus ends what the mouse was doing.
  if (!focused) {
    pointer_.Release();
    if (pointer_.DragState() != dsNone) CancelDrag();
  }
}

// ---- row columns ----

void TTextEditor::CaretOptionsChanged() {
  // The text measures tabs with the caret's width; with word wrap on the
  // rows fold anew (the history stays: undo records keep carets as offsets).
  if (text_->TabSpaceCount() != caret_.TabSpaceCount()) {
    text_->SetTabSpaceCount(caret_.TabSpaceCount());
    text_->Refold();
  }
  Normalize(false, -1);
  Invalidate(topRow_, topRow_ + visibleRows_);
}

void TTextEditor::SetDelimiters(const TDelimiters& d) {
  if (d == text_->Delimiters()) return;
  text_->SetDelimiters(d);
  if (text_->WrapOption().WordBreak()) text_->Refold();
}

int TTextEditor::WrapByte() const { return text_->WrapOption().WrapByte(); }

TRowColumns TTextEditor::ColsOf(int row) const {
  return Rows().Columns(row);
}

TCaretRules TTextEditor::CaretRules() const {
  TCaretRules r;
  r.FreeCaret = caret_.FreeCaret();
  r.FreeRow = caret_.FreeRow();
  r.KeepCaret = caret_.KeepCaret();
  r.InTab = caret_.InTab();
  r.WordWrap = text_->WordWrap();
  r.WrapByte = WrapByte();
  r.RowFolded = r.WordWrap && text_->RowAttributeAt(pos_.Row()) == raFolded;
  r.PointerHeld = pointer_.ButtonDown();
  return r;
}

int TTextEditor::RowWidth(int row) const {
  return Rows().Width(row);
}

void TTextEditor::CheckInvariants() const {
  const auto require = [](bool ok, const char* what) {
    if (!ok) throw std::logic_error(std::string("view invariant broken: ") + what);
  };
  text_->CheckInvariants();
  pos_.CheckInvariants(ColsOf(pos_.Row()), CaretRules(), text_->MaxCaretRow());
  require(topRow_ >= 0 && topRow_ <= std::max(text_->Count(), 0), "top row outside the rows");
  require(topCol_ >= 0 && topCol_ <= std::max(kMaxCol - visibleCols_ / 2, 0), "top column bound");
  sel_.CheckInvariants(Rows());
  pointer_.CheckInvariants();
}

int TTextEditor::CaretRowWidth(int row) const {
  return Rows().CaretWidth(row);
}

int TTextEditor::ColToByte(int row, int col) const {
  return Rows().ColToByte(row, col);
}

int TTextEditor::ByteToCol(int row, int byte) const {
  return Rows().ByteToCol(row, byte);
}

int TTextEditor::LogicalColumn(int row, int col) const {
  col = ColsOf(row).StepBack(col, caret_.InTab());
  int bytes = ColToByte(row, col);
  for (int r = text_->LineFirstRow(row); r < row; ++r) bytes += static_cast<int>(text_->RowView(r).size());
  return bytes;
}

// ---- caret ----

void TTextEditor::SetRow(int r) {
  pos_.PlaceRow(r, text_->MaxCaretRow());
  Normalize(true, -1);
}

void TTextEditor::SetCol(int c) { SetCol(c, c >= pos_.Col() ? 1 : -1); }

void TTextEditor::SetCol(int c, int dir) {
  pos_.PlaceCol(c);
  Normalize(false, dir);
}

void TTextEditor::SetRowCol(int r, int c) {
  const TCaretUpdate hold(*this);
  SetRow(r);
  c = ColsOf(pos_.Row()).StepBack(std::clamp(c, 0, kMaxCol + 1), caret_.InTab());
  SetCol(c, c >= pos_.Col() ? 1 : -1);
}

void TTextEditor::Normalize(bool keep, int dir) {
  pos_.Normalize(ColsOf(pos_.Row()), CaretRules(), keep, dir);
  Refresh();
}

void TTextEditor::Refresh() {
  if (pos_.Defer()) return;
  ScrollCaret();
  if (OnCaretMoved) OnCaretMoved(*this);
}

void TTextEditor::CaretBeginUpdate() { pos_.BeginUpdate(); }

void TTextEditor::CaretEndUpdate() {
  if (pos_.EndUpdate()) Refresh();
}

bool TTextEditor::CaretShown() const {
  return focused_ && !pos_.Held() && pos_.Row() >= topRow_ && pos_.Row() < topRow_ + visibleRows_ &&
         pos_.Col() >= topCol_ && pos_.Col() <= topCol_ + visibleCols_;
}

void TTextEditor::SetTopRow(int r) {
  r = std::clamp(r, 0, text_->Count());
  if (r == topRow_) return;
  topRow_ = r;
  // A listener moves what is on screen itself (scrolling it); without one
  // every row shown is painted anew.
  if (OnTopRowChange) OnTopRowChange(*this);
  else Invalidate(topRow_, topRow_ + visibleRows_);
}

void TTextEditor::SetTopCol(int c) {
  c = std::clamp(c, 0, std::max(kMaxCol - visibleCols_ / 2, 0));
  if (c == topCol_) return;
  topCol_ = c;
  if (OnTopColChange) OnTopColChange(*this);
  else Invalidate(topRow_, topRow_ + visibleRows_);
}

void TTextEditor::ScrollCaret() {
  if (pos_.Row() < topRow_) SetTopRow(pos_.Row());
  else if (pos_.Row() > topRow_ + visibleRows_ - 1) SetTopRow(pos_.Row() - visibleRows_ + 1);
  const int quarter = visibleCols_ / 4;
  if (pos_.Col() < topCol_) {
    SetTopCol(std::max(0, std::min(pos_.Col(), topCol_ - quarter)));
  } else if (pos_.Col() > topCol_ + visibleCols_ - 1) {
    SetTopCol(std::min(std::max(pos_.Col() - visibleCols_ + 1, topCol_ + quarter), kMaxCol - visibleCols_ / 2));
  }
}

void TTextEditor::ScrollRows(int n) {
  if (topRow_ == 0 && n < 0) {
    SetRow(0);
    return;
  }
  if (n > 0 && text_->RowAttributeAt(topRow_) == raLast) return;
  const int before = topRow_;
  const TCaretUpdate hold(*this);
  SetTopRow(topRow_ + n);
  SetRow(pos_.Row() + (topRow_ - before));
}

TCaretRect TTextEditor::CaretShape() const {
  const int x = metrics_.TextLeft + (pos_.Col() - topCol_) * metrics_.CharWidth;
  const int y = metrics_.TextTop + (pos_.Row() - topRow_) * metrics_.RowPitch;
  const int cw = std::max(metrics_.CharWidth - metrics_.CharacterMargin, 1);
  if (sel_.HitCaret()) return {x, y, std::max(sel_.HitCaretCols() * metrics_.CharWidth, 2), metrics_.FontHeight};
  const int cells = ColsOf(pos_.Row()).At(pos_.Col()) == kColLead ? 2 : 1;
  if (editing_.OverWrite()) return {x, y, cw * cells, metrics_.FontHeight};
  if (caret_.Style() == csBrief) return {x, y + metrics_.RowPitch - 2, cw * cells, 2};
  return {x, y, 2, metrics_.FontHeight};
}

// ---- selection ----

void TTextEditor::SetSelectionMode(TSelectionMode m) {
  if (pointer_.DragState() != dsNone || m == sel_.Mode()) return;
  sel_.SetMode(m);
  if (sel_.Active()) {
    Invalidate(sel_.Top(), sel_.Bottom());
    UpdateSelection();
  }
  if (OnSelectionModeChange) OnSelectionModeChange(*this);
}

void TTextEditor::StartSelection() {
  CleanSelection();
  sel_.Start(Rows(), pos_.Row(), pos_.Col());
}

void TTextEditor::UpdateSelection() {
  if (!sel_.Active()) return;
  const auto [first, last] = sel_.Update(Rows(), pos_.Row(), pos_.Col());
  Invalidate(first, last);
  FireSelectionChange(true);
}

void TTextEditor::CleanSelection() {
  if (!sel_.Clean()) return;
  pos_.Forget();
  Invalidate(sel_.Top(), sel_.Bottom());
  FireSelectionChange(false);
}

void TTextEditor::FireSelectionChange(bool selected) {
  if (OnSelectionChange) OnSelectionChange(*this, selected);
}

std::int64_t TTextEditor::CaretOffset(int row, int col) const {
  return text_->RowByteToOffset(row, ColToByte(row, col));
}

std::int64_t TTextEditor::SelStart() const {
  if (!sel_.Active()) return CaretOffset(pos_.Row(), pos_.Col());
  return sel_.StartOffset(Rows());
}

std::pair<int, int> TTextEditor::OffsetToCaret(std::int64_t offset) const {
  if (offset <= 0) return {0, 0};
  const auto [r, b] = text_->OffsetToRowByte(offset);
  return {r, ByteToCol(r, b)};
}

void TTextEditor::SetSelStart(std::int64_t offset) {
  CleanSelection();
  const auto [r, c] = OffsetToCaret(offset);
  SetRowCol(r, c);
}

std::int64_t TTextEditor::SelLength() const { return sel_.Length(Rows()); }

void TTextEditor::SetSelLength(std::int64_t n) {
  const std::int64_t start = SelStart();
  if (n <= 0) {
    SetSelStart(start);
    return;
  }
  SetSelectionMode(smNormal);
  const TCaretUpdate hold(*this);
  SetSelStart(start);
  StartSelection();
  const auto [r, c] = OffsetToCaret(start + n);
  SetRowCol(r, c);
  UpdateSelection();
}

std::string TTextEditor::SelText() const { return sel_.Text(Rows()); }

void TTextEditor::ShowHit(int n) {
  if (n <= 0) return;
  const int row = pos_.Row(), col = pos_.Col();
  SetSelLength(n);
  if (hitStyle_ == hsSelect) return;
  sel_.MarkHit(n);
  if (hitStyle_ == hsCaret && focused_) {
    // The block spans the hit's columns on one row, else to the row's end.
    const int endCol = sel_.Bottom() == sel_.Top() ? sel_.EndCol() : RowWidth(row);
    {
      const TCaretUpdate hold(*this);
      SetRowCol(row, col);
    }
    sel_.SetHitCaret(endCol - pos_.Col());
  }
}

void TTextEditor::HitToSelection() {
  if (sel_.State() != sstHit) return;
  if (sel_.HitCaret()) {
    sel_.DropHitCaret();
    SetRowCol(sel_.Bottom(), ByteToCol(sel_.Bottom(), sel_.EndByte()));
  }
  sel_.HitToSelection();
  Invalidate(sel_.Top(), sel_.Bottom());
}

void TTextEditor::SelectAll() {
  const TCaretUpdate hold(*this);
  SetSelStart(0);
  SetSelLength(text_->TextLength());
}

// ---- the view interface ----

void TTextEditor::SetCaretByte(TRowByte at) {
  SetRowCol(at.Row, std::min(ByteToCol(at.Row, at.Byte), CaretRowWidth(std::clamp(at.Row, 0, text_->MaxCaretRow()))));
}

void TTextEditor::PullInsideRows(int maxRow) {
  if (topRow_ > maxRow) SetTopRow(maxRow);
  if (pos_.Row() > maxRow) SetRow(maxRow);
}

void TTextEditor::TextChanged(const TLastChange& change) {
  if (change.Changed) {
    const int last = change.ChangeRow + std::max(change.RemovedRows, change.InsertedRows);
    Invalidate(change.ChangeRow, change.RemovedRows == change.InsertedRows ? last : text_->Count());
    modified_ = true;
    if (OnChange) OnChange(*this);
  }
}

void TTextEditor::InvalidateRow(int row) { Invalidate(row, row); }

void TTextEditor::Relayout() {
  SetTopRow(topRow_);
  SetTopCol(topCol_);
  Invalidate(topRow_, topRow_ + visibleRows_);
}

void TTextEditor::Invalidate(int first, int last) {
  // Only what is on screen needs painting.
  first = std::max(first, topRow_);
  last = std::min(last, topRow_ + visibleRows_);
  if (first <= last && OnInvalidateRows) OnInvalidateRows(first, last);
}

void TTextEditor::SetTokenSource(TTextEditorTokenSource* source) {
  if (tokens_ == source) return;
  tokens_ = source;
  if (text_) text_->ReparseAll();
}

std::unique_ptr<TRowParser> TTextEditor::CreateRowParser() {
  return tokens_ ? tokens_->CreateRowParser() : nullptr;
}

}  // namespace tamber
