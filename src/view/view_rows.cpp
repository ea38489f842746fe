/*
 * Measures rows under the column rules captured when the TViewRows was built. Each method checks
 * IsRow first, so a missing row measures 0 or empty columns, and the conversions answer 0 for a
 * column or byte <= 0 without reading the row.
 */
#include "view/view_rows.h"

namespace tamber {

int TViewRows::Width(int row) const {
  if (!IsRow(row)) return 0;
  return static_cast<int>(DisplayWidth(text_.RowView(row), rules_));
}

int TViewRows::CaretWidth(int row) const {
  if (!IsRow(row)) return 0;
  return static_cast<int>(DisplayWidthUpTo(text_.RowView(row), kMaxCaretCol + 2, rules_));
}

TRowColumns TViewRows::Columns(int row) const {
  if (!IsRow(row)) return {};
  return TRowColumns::Of(text_.RowView(row), rules_);
}

int TViewRows::ColToByte(int row, int col) const {
  if (!IsRow(row) || col <= 0) return 0;
  return static_cast<int>(ColumnToByte(text_.RowView(row), static_cast<std::size_t>(col), rules_));
}

int TViewRows::ByteToCol(int row, int byte) const {
  if (!IsRow(row) || byte <= 0) return 0;
  return static_cast<int>(ByteToColumn(text_.RowView(row), static_cast<std::size_t>(byte), rules_));
}

}  // namespace tamber
