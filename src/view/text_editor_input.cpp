// What keys, the left mouse button and word moves do to a view's caret and
// selection.
#include <algorithm>
#include <cstdlib>

#include "view/text_editor.h"

namespace tamber {

// ---- keys ----

bool TTextEditor::KeyDown(TEditorKey key, TShiftState shift, bool repeat) {
  keyRepeat_ = repeat;
  // Escape is consumed only while a drag is under way, where it cancels that drag; otherwise it
  // returns false so the caller may use the key elsewhere.
  if (key == TEditorKey::Escape) {
    if (pointer_.DragState() == dsNone) return false;
    CancelDrag();
    return true;
  }
  if (pointer_.DragState() != dsNone) return true;  // keys wait until the drag ends
  NavigationKey(key, shift, repeat);
  return true;
}

void TTextEditor::NavigationKey(TEditorKey key, TShiftState shift, bool repeat) {
  const bool extend = shift & ssShift;
  const bool ctrl = shift & ssCtrl;
  // A selection in the sstHit state is dropped first, even when Shift is held, so the extend
  // branch below starts a new selection at the caret instead of growing the old one.
  if (sel_.State() == sstHit) CleanSelection();
  if (!extend) CleanSelection();
  else if (!sel_.Active()) StartSelection();

  {
    // The guard lives only for the switch, so it is already gone when UpdateSelection runs after
    // the block.
    const TCaretUpdate hold(*this);
    switch (key) {
      case TEditorKey::PageUp:
      case TEditorKey::PageDown: {
        // With visibleRows_ 21, half is 10, and a range factor of 2 scrolls 20 rows; a held,
        // repeating key uses the Ac factor instead.
        const int half = (visibleRows_ - 1) / 2;
        const int n = half * (repeat ? speed_.PageVerticalRangeAc : speed_.PageVerticalRange);
        ScrollRows(key == TEditorKey::PageUp ? -n : n);
        break;
      }
      case TEditorKey::End:
        // With Ctrl the row changes first, so RowWidth below reads the width of the new row.
        if (ctrl) SetRow(text_->Count());
        SetCol(RowWidth(pos_.Row()));
        break;
      case TEditorKey::Home:
        if (ctrl) SetRow(0);
        SetCol(0);
        break;
      case TEditorKey::Left:
        if (ctrl) {
          MoveWord(pos_.Row(), pos_.Col(), -1);
        } else if (pos_.Col() > 0) {
          SetCol(pos_.Col() - 1, -1);
        } else if (pos_.Row() > 0 && (caret_.NextLine() || text_->RowAttributeAt(pos_.Row() - 1) == raFolded)) {
          SetRowCol(pos_.Row() - 1, RowWidth(pos_.Row() - 1));
        }
        break;
      case TEditorKey::Right:
        if (ctrl) {
          MoveWord(pos_.Row(), pos_.Col(), 1);
        } else {
          // If SetCol leaves the column unchanged, the caret was at the row end; it then moves to
          // the next row's start, never past an raLast row, and only with NextLine on or a folded
          // row.
          const int before = pos_.Col();
          SetCol(pos_.Col() + 1, 1);
          const TRowAttribute attr = text_->RowAttributeAt(pos_.Row());
          if (pos_.Col() == before && pos_.Row() < text_->Count() && attr != raLast &&
              (caret_.NextLine() || attr == raFolded))
            SetRowCol(pos_.Row() + 1, 0);
        }
        break;
      case TEditorKey::Up:
      case TEditorKey::Down:
        VerticalKey(key == TEditorKey::Down, ctrl, repeat);
        break;
      case TEditorKey::Escape:
        break;
    }
  }
  if (extend) UpdateSelection();
}

void TTextEditor::VerticalKey(bool down, bool ctrl, bool repeat) {
  // The edge row is the last visible row going down and topRow_ going up; with topRow_ 10 and 20
  // visible rows, the down edge is row 29.
  const int edgeRow = down ? topRow_ + visibleRows_ - 1 : topRow_;
  // Only a repeating key on the edge row moves by the accelerated step, clamped to at least 1;
  // every other press moves one row.
  const int step = repeat && pos_.Row() == edgeRow ? std::max<int>(speed_.CaretVerticalAc, 1) : 1;
  // Ctrl scrolls the view by the step and moves the caret by the same step only when the scroll
  // left it outside the visible rows.
  if (ctrl) {
    SetTopRow(topRow_ + (down ? step : -step));
    if (!down && pos_.Row() > topRow_ + visibleRows_ - 1) SetRow(pos_.Row() - step);
    if (down && pos_.Row() < topRow_) SetRow(pos_.Row() + step);
    return;
  }
  if (!down) SetRow(pos_.Row() - step);
  else if (text_->RowAttributeAt(pos_.Row()) != raLast) SetRow(pos_.Row() + step);
}

// ---- mouse ----

TMousePoint TTextEditor::PointAt(TPixelPoint at) const {
  return TViewPointer::PointAt(metrics_, Window(), at.X, at.Y);
}

bool TTextEditor::InsideSelection(int row, int col) const {
  return sel_.Inside(Rows(), row, col);
}

bool TTextEditor::MouseDown(TPixelPoint at, TShiftState shift) {
  const int x = at.X, y = at.Y;
  const TMousePoint p = PointAt(at);
  // The press is recorded before the drag check, and a press arriving while a drag is still active
  // is otherwise ignored.
  pointer_.Press(x, y);
  if (pointer_.DragState() != dsNone) return false;
  pointer_.Hold();
  // Shift+click keeps the existing anchor and moves only the caret; a new anchor is set only when
  // there is none or the selection is in the hit state.
  if (shift & ssShift) {
    if (!sel_.Active() || sel_.State() == sstHit) StartSelection();
    SetRowCol(p.Row, p.RoundedCol);
    UpdateSelection();
    return false;
  }
  // A press inside a draggable selection releases the button at once so moving does not reselect;
  // automatic mode arms a pending drag for MouseMove, otherwise true asks the caller to start the
  // drag.
  if (CanDragSelection() && p.Area == maText && InsideSelection(p.Row, p.Col)) {
    SetRowCol(p.Row, p.Col);
    pointer_.Release();  // the press ends here
    if (caret_.SelDragMode() == dmAutomatic) {
      pointer_.BeginPendingDrag();
      return false;
    }
    return true;
  }
  if (p.Area == maLeftMargin && caret_.RowSelect()) {
    // The empty check is needed because std::clamp requires its upper bound Count() - 1 to be at
    // least 0.
    if (text_->Count() == 0) return false;
    pointer_.SelectRowsFrom(std::clamp(p.Row, 0, text_->Count() - 1));
    RowSelectTo(pointer_.RowSelectFirst());
    return false;
  }
  // A plain click anchors a new selection at the pressed position.
  SetRowCol(p.Row, p.RoundedCol);
  StartSelection();
  return false;
}

// Whole rows from the first row pressed to row, the first row always in.
void TTextEditor::RowSelectTo(int row) {
  row = std::clamp(row, 0, text_->Count() - 1);
  const int first = pointer_.RowSelectFirst();
  // A row ends at the start of the next row, except the raLast row, which ends at its own width.
  auto rowEnd = [this](int r, int& er, int& ec) {
    if (text_->RowAttributeAt(r) == raLast) {
      er = r;
      ec = RowWidth(r);
    } else {
      er = r + 1;
      ec = 0;
    }
  };
  // The mode is forced to smNormal while the rows are set and is restored after UpdateSelection.
  const TSelectionMode mode = sel_.Mode();
  sel_.SetMode(smNormal);
  {
    const TCaretUpdate hold(*this);
    int er, ec;
    // With first 5 and row 8 the anchor is (5,0) and the caret (9,0); with row 3 the anchor is
    // (6,0) and the caret (3,0), so row 5 is inside either way.
    if (row >= first) {
      SetRowCol(first, 0);
      StartSelection();
      rowEnd(row, er, ec);
      SetRowCol(er, ec);
    } else {
      rowEnd(first, er, ec);
      SetRowCol(er, ec);
      StartSelection();
      SetRowCol(row, 0);
    }
  }
  UpdateSelection();
  sel_.SetMode(mode);
}

void TTextEditor::MouseTo(const TMousePoint& p) {
  // A left-margin press drags whole rows instead of characters.
  if (pointer_.RowSelecting()) {
    RowSelectTo(p.Row);
    return;
  }
  SetRowCol(p.Row, p.RoundedCol);
  // A press becomes a selection once the mouse moved half a character away.
  if (sel_.State() == sstStarted && pointer_.NearPress(p.X, p.Y, metrics_.CharWidth)) return;
  UpdateSelection();
}

void TTextEditor::MouseMove(TPixelPoint at, TShiftState shift) {
  const int x = at.X, y = at.Y;
  const TMousePoint p = PointAt(at);
  pointer_.MoveTo(x, y);
  // A pending drag ignores moves until DragFollows reports the pointer went far enough from the
  // press.
  if (pointer_.DragState() == dsPending && !pointer_.DragFollows(x, y, metrics_.CharWidth)) return;
  if (pointer_.DragState() == dsDragging) {
    DragCopyKey(shift & ssCtrl);
    SetRowCol(p.Row, p.Col);  // shows where the selection would land
    return;
  }
  // A held left button extends the selection; with no button the pointer only updates the hover
  // cursor.
  if (pointer_.ButtonDown() && (shift & ssLeft)) {
    MouseTo(p);
    return;
  }
  if (caret_.AutoCursor()) pointer_.SetCursor(AreaCursor(p, shift));
}

TCursor TTextEditor::AreaCursor(const TMousePoint& p, TShiftState) const {
  const TTextEditorCursors& c = caret_.Cursors();
  // Margins are checked first; the in-selection cursor shows only where a drag could start.
  if (p.Area == maLeftMargin) return c.LeftMarginCursor();
  if (p.Area == maTopMargin) return c.TopMarginCursor();
  if (p.Area == maText && CanDragSelection() && InsideSelection(p.Row, p.Col)) return c.InSelCursor();
  return c.DefaultCursor();
}

void TTextEditor::DragCopyKey(bool ctrlDown) {
  if (pointer_.DragState() != dsDragging) return;
  pointer_.SetCursor(ctrlDown ? caret_.Cursors().DragSelCopyCursor() : caret_.Cursors().DragSelCursor());
}

void TTextEditor::CancelDrag() {
  // Used both by Escape and by a release without movement, so the selection is cleared in either
  // case.
  pointer_.EndDrag(caret_.Cursors().DefaultCursor());
  CleanSelection();
}

TMouseDrop TTextEditor::MouseUp(TPixelPoint at, TShiftState shift) {
  const TMousePoint p = PointAt(at);
  pointer_.Release();
  // A pending drag that never moved ends as a plain click inside the selection, which clears it.
  if (pointer_.DragState() == dsPending) {
    CancelDrag();
    return mdNone;
  }
  if (pointer_.DragState() != dsDragging) return mdNone;
  pointer_.EndDrag(caret_.Cursors().DefaultCursor());
  // A drop outside the view or onto the selection itself does nothing but clear the selection.
  if (p.Area == maOutside || InsideSelection(p.Row, p.Col)) {
    CleanSelection();
    return mdNone;
  }
  // The caret is left at the drop point; Ctrl asks the caller to copy there, otherwise to move.
  SetRowCol(p.Row, p.Col);
  return (shift & ssCtrl) ? mdCopySelection : mdMoveSelection;
}

bool TTextEditor::MouseTick() {
  // The step exists only while auto-scroll applies; the returned value tells the caller whether
  // anything moved.
  const std::optional<TMousePoint> step = pointer_.AutoScrollStep(metrics_, Window(), pos_.Row(), pos_.Col());
  if (!step) return false;
  MouseTo(*step);
  return true;
}

// ---- words and tokens ----

std::vector<TTextEditor::Token> TTextEditor::Tokens(TRowTokenizer& tz, std::string_view text,
                                                    const TRowAttributeData& state) const {
  // Offsets are relative to the text passed in, and the scan stops at tokEnd.
  std::vector<Token> out;
  tz.LoadRow(text, state);
  for (TTokenKind k = tz.Next(); k != tokEnd; k = tz.Next()) {
    if (tz.TokenSize() <= 0) break;  // a tokenizer that stops moving ends the scan
    out.push_back({tz.TokenOffset(), tz.TokenSize(), k});
  }
  return out;
}

void TTextEditor::MoveWord(int row, int col, int direction) {
  // Without a tokenizer each row yields no tokens, so word moves fall back to row ends.
  auto tz = tokens_ ? tokens_->CreateTokenizer() : nullptr;
  const bool endStop = caret_.TokenEndStop();
  // Offsets come from tab-expanded text and are used directly as columns; symbol tokens are kept
  // only when tokens also stop at their ends.
  auto rowTokens = [&](int r) {
    std::vector<Token> t;
    if (tz && r >= 0 && r < text_->Count()) {
      const std::string expanded = ExpandTabs(text_->RowView(r), Rules());
      for (const Token& k : Tokens(*tz, expanded, text_->LoadRowData(r)))
        if (endStop || k.kind != tokSymbol) t.push_back(k);
    }
    return t;
  };
  if (direction > 0) {
    // At the end of a row the move goes to the next row with col -1, so a token at offset 0 still
    // counts as ahead.
    if (col >= RowWidth(row) && row + 1 < text_->Count()) {
      ++row;
      col = -1;
    }
    // Given tokens at 0 (size 3) and 4 (size 5) and col 1, endStop moves to 3, the end of the
    // current token; otherwise to 4.
    for (const Token& t : rowTokens(row)) {
      if (endStop && t.offset <= col && col < t.offset + t.size) {
        SetRowCol(row, t.offset + t.size);
        return;
      }
      if (t.offset > col) {
        SetRowCol(row, t.offset);
        return;
      }
    }
    // When no token lies ahead, a folded row continues at the next row's start; any other row ends
    // at its width.
    if (text_->RowAttributeAt(row) == raFolded) SetRowCol(row + 1, 0);
    else SetRowCol(row, RowWidth(row));
    return;
  }
  // At column 0 the move goes to the end of the previous row and stops there when that row is
  // raBreak.
  if (col <= 0) {
    if (row == 0) return;
    --row;
    col = RowWidth(row);
    if (text_->RowAttributeAt(row) == raBreak) {
      SetRowCol(row, col);
      return;
    }
  }
  const std::vector<Token> tokens = rowTokens(row);
  // Tokens are scanned from the last one: with a token spanning 4 to 9, col 6 goes to 4 and, with
  // endStop, col 10 goes to 9.
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
    if (endStop && it->offset < col && col <= it->offset + it->size) {
      SetRowCol(row, it->offset);
      return;
    }
    if (!endStop && it->offset < col) {
      SetRowCol(row, it->offset);
      return;
    }
    if (endStop && it->offset + it->size < col) {
      SetRowCol(row, it->offset + it->size);
      return;
    }
  }
  if (row == 0) SetRowCol(0, 0);
  else SetRowCol(row - 1, RowWidth(row - 1));
}

std::optional<TTextEditor::Token> TTextEditor::TokenAt(TRowTokenizer* tz, int row, int col,
                                                       int* lineFirstRow, std::string* lineText) const {
  if (!tz || row < 0 || row >= text_->Count()) return std::nullopt;
  // The tokenizer sees the whole line joined from its rows' raw text, and pos becomes a byte
  // offset into it.
  const int first = text_->LineFirstRow(row);
  const int last = text_->LineLastRow(row);
  std::string line;
  int pos = 0;
  for (int r = first; r <= last; ++r) {
    if (r == row) pos = static_cast<int>(line.size()) + ColToByte(r, col);
    line += text_->RowView(r);
  }
  TRowAttributeData state = text_->LoadRowData(first);
  state.OpenBracket = -2;
  std::optional<Token> found;
  // When several tokens contain pos, the last one found wins.
  for (const Token& t : Tokens(*tz, line, state))
    if (t.offset <= pos && pos < t.offset + t.size) found = t;
  // The outputs are filled even when no token is found.
  if (lineFirstRow) *lineFirstRow = first;
  if (lineText) *lineText = std::move(line);
  return found;
}

void TTextEditor::LineBytesToCaret(int firstRow, int offset, int& row, int& col) const {
  row = firstRow;
  // The byte offset is walked forward across folded rows; with row lengths 10 and 10, offset 14
  // lands at byte 4 of the second row, and offset 10 at its start.
  while (row < text_->Count() - 1 && text_->RowAttributeAt(row) == raFolded &&
         offset >= static_cast<int>(text_->RowView(row).size())) {
    offset -= static_cast<int>(text_->RowView(row).size());
    ++row;
  }
  col = ByteToCol(row, offset);
}

void TTextEditor::SelectTokenAt(int row, int col) {
  auto tz = tokens_ ? tokens_->CreateTokenizer() : nullptr;
  int first = 0;
  const auto t = TokenAt(tz.get(), row, col, &first, nullptr);
  if (!t) return;
  int r, c;
  LineBytesToCaret(first, t->offset, r, c);
  // The selection is cleared before the caret moves, and its length is set from the token size
  // afterward.
  SetSelectionMode(smNormal);
  CleanSelection();
  SetRowCol(r, c);
  SetSelLength(t->size);
}

TTokenKind TTextEditor::TokenKindAt(int row, int col) const {
  // This and TokenTextAt use the plain tokenizer, while SelectTokenAt uses the full one.
  auto tz = tokens_ ? tokens_->CreatePlainTokenizer() : nullptr;
  const auto t = TokenAt(tz.get(), row, col, nullptr, nullptr);
  return t ? t->kind : tokEnd;
}

std::string TTextEditor::TokenTextAt(int row, int col) const {
  auto tz = tokens_ ? tokens_->CreatePlainTokenizer() : nullptr;
  std::string line;
  const auto t = TokenAt(tz.get(), row, col, nullptr, &line);
  // Token offsets index the joined line, so substr takes the text straight from it.
  return t ? line.substr(t->offset, t->size) : std::string();
}

}  // namespace tamber
