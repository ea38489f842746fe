/*
 * Implements the Lines list over the editor's screen rows: each item is a logical line, located as
 * its first row by LineToRow and as a run of rows by LineLastRow. Single-line edits rewrite that
 * run with ReplaceRows, carrying the break as CR LF text, then move the view's caret by walking a
 * byte offset from the edited row. Whole-text loads build a RowStore with a RowLoader before any
 * update begins and install it with SetAllRows inside one, so a failed read leaves the text as it
 * was. BeginUpdate and EndUpdate nest, and only the outermost pair reaches the text and the view.
 */
#include "editor/editor_strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <ostream>
#include <system_error>

#include "base/notify.h"
#include "editor/row_loader.h"
#include "encoding/file_io.h"

namespace tamber {

namespace {

[[noreturn]] void FailFile(int err, const std::string& path) {
  throw std::system_error(err, std::generic_category(), path);
}

// Reads the whole file into rows; the Closer closes the descriptor on every way out, including the
// throws of FailFile. A directory is refused with EISDIR before any read, and a read cut short by
// a signal (EINTR) is simply repeated.
RowStore ReadRows(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailFile(errno, path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailFile(errno, path);
  if (S_ISDIR(st.st_mode)) FailFile(EISDIR, path);
  RowLoader loader;
  char buf[TTextEditorStrings::kLoadReadSize];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFile(errno, path);
    }
    if (n == 0) break;
    loader.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  return loader.Finish();
}

}  // namespace

void TTextEditorStrings::CheckLine(int i) const {
  if (i < 0 || i >= Count()) throw EListError();
}

int TTextEditorStrings::LineRows(int firstRow) const {
  return text_->LineLastRow(firstRow) - firstRow + 1;
}

std::string TTextEditorStrings::Get(int i) const {
  // With word wrap, the index one past the last line reads as an empty line instead of throwing;
  // every other index must name a line.
  if (text_->WordWrap() && i == Count() && i >= 0) return {};
  CheckLine(i);
  const int row = text_->LineToRow(i);
  if (text_->RowAttribute(row) != raFolded) return text_->Get(row);
  // A line of folded rows is joined back from all its rows; the joined text ends with the line's
  // break when it has one, so that CR LF is cut off.
  std::string s = text_->JoinRows(row, -1).Text;
  if (s.ends_with("\r\n")) s.resize(s.size() - 2);
  return s;
}

void TTextEditorStrings::Put(int i, std::string_view s) {
  CheckLine(i);
  const int first = text_->LineToRow(i);
  const int rows = LineRows(first);
  // The line's last row tells whether it has a break: a final line without one (raLast) stays
  // without, and any other gets CR LF back, so replacing a line never adds or drops a break. The
  // caret ends after the new text, s.size() bytes from the first row.
  if (text_->RowAttribute(first + rows - 1) == raLast) {
    text_->ReplaceRows(first, rows, s);
  } else {
    text_->ReplaceRows(first, rows, std::string(s) + "\r\n");
  }
  SetCaretByOffset(first, static_cast<std::int64_t>(s.size()));
}

void TTextEditorStrings::Insert(int i, std::string_view s) {
  // Index Count() means after the last line, which CheckLine would refuse, so it becomes an Add.
  if (i == Count()) {
    Add(s);
    return;
  }
  CheckLine(i);
  const int row = text_->LineToRow(i);
  text_->ReplaceRows(row, 0, std::string(s) + "\r\n");
  // The caret goes past the inserted break, to the start of the line that was at i: for s = "ab"
  // that is 4 bytes from row.
  SetCaretByOffset(row, static_cast<std::int64_t>(s.size()) + 2);
}

int TTextEditorStrings::Add(std::string_view s) {
  const int before = Count();
  const int rows = text_->Count();
  if (rows > 0 && text_->RowAttribute(rows - 1) != raBreak) {
    // The old last line gets a break; s becomes the last line, without one.
    const std::string lastText = text_->Get(rows - 1);
    text_->ReplaceRows(rows - 1, 1, lastText + "\r\n" + std::string(s));
    SetCaretByOffset(rows - 1, static_cast<std::int64_t>(lastText.size() + 2 + s.size()));
  } else {
    // No rows yet, or the last row ends in a break: s goes in as a new row with its own break, and
    // the caret lands after that break.
    text_->ReplaceRows(rows, 0, std::string(s) + "\r\n");
    SetCaretByOffset(rows, static_cast<std::int64_t>(s.size()) + 2);
  }
  return before;
}

void TTextEditorStrings::Delete(int i) {
  CheckLine(i);
  const int first = text_->LineToRow(i);
  text_->ReplaceRows(first, LineRows(first), "");
  SetCaretByOffset(first, 0);
}

void TTextEditorStrings::Clear() {
  // Clearing and recording run inside the text's own update, so its views see them as one change;
  // the record is made only outside a Lines update, whose outermost EndUpdate relays out every
  // view instead.
  const TScopedUpdate holdText(*text_);
  // Counted before Clear, so the record names the rows that were there.
  const int rows = text_->Count();
  text_->Clear();
  if (updateCount_ == 0) text_->RecordChange(0, rows, 0, 0);
}

void TTextEditorStrings::SetTextStr(std::string_view s) {
  // The rows are built before the update begins, so only the install runs inside it.
  RowLoader loader;
  loader.Feed(s);
  const TScopedUpdate hold(*this);
  text_->SetAllRows(loader.Finish());
}

void TTextEditorStrings::LoadFromFile(const std::string& path) {
  RowStore rows = ReadRows(path);  // throws before the text is touched
  const TScopedUpdate hold(*this);
  text_->SetAllRows(std::move(rows));
}

void TTextEditorStrings::LoadFromStream(std::istream& in) {
  RowLoader loader;
  char buf[kLoadReadSize];
  // A last short read sets failbit but still leaves gcount bytes, so the loop feeds that tail
  // before it stops; only badbit counts as a read error.
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    loader.Feed(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "stream");
  const TScopedUpdate hold(*this);
  text_->SetAllRows(loader.Finish());
}

void TTextEditorStrings::LoadRows(RowStore rows) {
  const TScopedUpdate hold(*this);
  text_->SetAllRows(std::move(rows));
}

void TTextEditorStrings::SaveToFile(const std::string& path, LineEnd lineEnd) const {
  WriteFileAtomicallyFrom(path, [&](const ChunkWriter& sink) { text_->WriteText(lineEnd, sink); });
}

void TTextEditorStrings::SaveToStream(std::ostream& out, LineEnd lineEnd) const {
  text_->WriteText(lineEnd, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  // Flushes before checking the state, so a failure in the buffered writes is seen and thrown.
  out.flush();
  if (!out) throw std::system_error(EIO, std::generic_category(), "stream");
}

void TTextEditorStrings::Assign(const TTextEditorStrings& source) {
  SetTextStr(source.GetTextStr());
  if (editor_) editor_->SetCaretPosition({text_->Count(), 0});
}

void TTextEditorStrings::BeginUpdate() {
  // Only the outermost BeginUpdate reaches the text and tells the view; nested ones only count.
  if (updateCount_++ > 0) return;
  text_->BeginUpdate();
  if (editor_) editor_->LinesUpdateBegun();
}

void TTextEditorStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. The outermost one ends the text's
  // update, tells the view, then relays out every listener the text reports to.
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  text_->EndUpdate();
  if (editor_) editor_->LinesUpdateEnded();
  for (TTextChangeListener* v : text_->Editors()) v->Relayout();
}

std::vector<std::string> TTextEditorStrings::StoredStrings() const {
  std::vector<std::string> lines;
  const int n = Count();
  lines.reserve(static_cast<std::size_t>(n));
  // Get joins folded rows, so each stored string is a whole logical line.
  for (int i = 0; i < n; ++i) lines.push_back(Get(i));
  return lines;
}

void TTextEditorStrings::LoadStoredStrings(const std::vector<std::string>& lines) {
  // Each string becomes a raBreak row (a stray break inside one splits it:
  // rows never hold CR or LF).
  RowLoader loader;
  for (const std::string& line : lines) {
    loader.Feed(line);
    loader.Feed("\r\n");
  }
  const TScopedUpdate hold(*this);
  text_->SetAllRows(loader.Finish());
}

void TTextEditorStrings::SetCaretByOffset(int row, std::int64_t n) {
  if (!editor_) return;
  // Without a view there is no caret to move. The offset counts each break as two bytes from the
  // start of row, and OffsetToRowByteFrom turns it back into a row and a byte column.
  const auto [r, c] = text_->OffsetToRowByteFrom(row, n);
  editor_->SetCaretByte({r, c});
}

}  // namespace tamber
