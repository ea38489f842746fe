/*
 * Keeps the undo and redo lists: each new record is counted and trims UndoList to its bound, and
 * outside undo or redo it empties RedoList.
 */
#include "editor/undo_record.h"

namespace tamber {

TUndoData& TTextEditorUndoObj::NewRecord(const TUndoCaret& caret) {
  TUndoData r;
  r.Caret = caret;
  undo_.push_back(std::move(r));
  ++recorded_;
  Trim();
  if (!undoing_) redo_.clear();
  // Trim pops only from the front, so back() is still the record just added.
  return undo_.back();
}

void TTextEditorUndoObj::SetUndoListMax(int v) {
  max_ = v < kMinUndoListMax ? kMinUndoListMax : v;
  Trim();
}

void TTextEditorUndoObj::Trim() {
  while (static_cast<int>(undo_.size()) > max_) undo_.pop_front();
}

void TTextEditorUndoObj::Clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace tamber
