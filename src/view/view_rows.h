// TViewRows: the measures a view's parts take of its text's rows — display
// widths, byte <-> column conversions and the column codes a caret stands in
// — under the text's current column rules (tab width, wrapping, delimiters).
//
// A small value made on demand over a text (it borrows the text and reads its
// rules once), so a part gets the rows without the whole view. A row outside
// the text measures as an empty row.
//
// Costs (w = the row's width in columns): Width O(w); CaretWidth, Columns
// O(min(w, kMaxCaretCol + 2)); ColToByte, ByteToCol O(the bytes up to the
// point); Bytes O(log B) for the row lookup.
#pragma once

#include <string_view>

#include "editor/display_columns.h"
#include "editor/screen_strings.h"
#include "view/view_caret.h"

namespace tamber {

class TViewRows {
 public:
  explicit TViewRows(const TTextEditorScreenStrings& text) : text_(text), rules_(text.CurrentColumnRules()) {}

  const TTextEditorScreenStrings& Text() const { return text_; }
  const ColumnRules& Rules() const { return rules_; }
  int Count() const { return text_.Count(); }
  bool IsRow(int row) const { return row >= 0 && row < text_.Count(); }
  // The row's bytes; empty for no row.
  std::string_view View(int row) const { return IsRow(row) ? text_.RowView(row) : std::string_view(); }
  int Bytes(int row) const { return static_cast<int>(View(row).size()); }
  // Display columns of the whole row.
  int Width(int row) const {
    return IsRow(row) ? static_cast<int>(DisplayWidth(text_.RowView(row), rules_)) : 0;
  }
  // Width where it is at most kMaxCaretCol + 2, else a value above that: all
  // a caret column is ever compared with.
  int CaretWidth(int row) const {
    return IsRow(row) ? static_cast<int>(DisplayWidthUpTo(text_.RowView(row), kMaxCaretCol + 2, rules_)) : 0;
  }
  TRowColumns Columns(int row) const { return IsRow(row) ? TRowColumns::Of(text_.RowView(row), rules_) : TRowColumns{}; }
  // The byte where column col starts (0 for col <= 0 or no row).
  int ColToByte(int row, int col) const {
    if (!IsRow(row) || col <= 0) return 0;
    return static_cast<int>(ColumnToByte(text_.RowView(row), static_cast<std::size_t>(col), rules_));
  }
  // The column where byte starts (0 for byte <= 0 or no row).
  int ByteToCol(int row, int byte) const {
    if (!IsRow(row) || byte <= 0) return 0;
    return static_cast<int>(ByteToColumn(text_.RowView(row), static_cast<std::size_t>(byte), rules_));
  }

 private:
  const TTextEditorScreenStrings& text_;
  ColumnRules rules_;
};

}  // namespace tamber
