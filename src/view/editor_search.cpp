/*
 * Carries out find and replace for the text editor on text built the way the rows hold it, with CR
 * LF after each break, so offsets agree with RowByteToOffset and OffsetToRowByte. The search
 * string and options are kept in the furniture object, and one matcher serves every call.
 * SearchNext and SearchPrev search pieces of about kSearchPiece bytes that start and end on
 * logical-line boundaries, and pass a hit to ShowMatch, which maps the offset back to row and
 * column. FindInLine and ReplaceInLine work on one logical line and leave matchList_ describing
 * it. ReplaceAll rewrites the whole text either by spans in place or by rebuilding the rows.
 */
#include "view/editor_search.h"

#include <algorithm>
#include <limits>

#include "editor/screen_strings.h"
#include "view/furniture.h"
#include "view/text_editor.h"

namespace tamber {

TEditorSearch::TEditorSearch(TTextEditor& editor, TTextEditorFurniture& furniture)
    : editor_(editor), furniture_(furniture) {
  // The matcher sees CR LF breaks, the form that GatherRows and LogicalLineText produce.
  matcher_.SetLineSeparator(mcls_CRLF);
}

const std::string& TEditorSearch::FindString() const { return furniture_.FindString(); }

void TEditorSearch::SetFindString(std::string_view s) {
  if (s != furniture_.FindString()) furniture_.SetFindString(s);
}

TFxSearchOptions TEditorSearch::FxSearchOptions() const { return furniture_.FxSearchOptions(); }

void TEditorSearch::SetFxSearchOptions(TFxSearchOptions value) {
  // The options are compared after normalizing, so the matcher and the furniture change only when
  // the normalized value differs; the fuzzy dictionary follows soFuzzy.
  const TFxSearchOptions v = NormalizeSearchOptions(value);
  if (v == furniture_.FxSearchOptions()) return;
  matcher_.SetUseFuzzyCharDic((v & soFuzzy) != 0);
  furniture_.SetFxSearchOptions(v);
}

std::string TEditorSearch::LogicalLineText(int row) const {
  const TTextEditorScreenStrings& text = editor_.Text();
  if (row < 0 || row >= text.Count()) return {};
  TJoinedRows joined = text.JoinRows(text.LineFirstRow(row), -1);
  // A line that ends in a break loses the two bytes of CR LF that the join appended.
  if (joined.LastAttribute == raBreak) joined.Text.resize(joined.Text.size() - 2);
  return std::move(joined.Text);
}

std::size_t TEditorSearch::FindInLine(int row) {
  matchList_.clear();
  const TTextEditorScreenStrings& text = editor_.Text();
  if (row < 0 || row >= text.Count()) return 0;
  // last says whether the line's final row has no break after it.
  const bool last = text.RowAttributeAt(text.LineLastRow(row)) != raBreak;
  return tamber::FindInLine(matcher_, LogicalLineText(row), last, FindString(), FxSearchOptions(), matchList_);
}

std::size_t TEditorSearch::SearchLimit() const {
  // Without word wrap the search span is capped at kNoWrapSearchLimit; with wrap there is no cap.
  return editor_.Text().WordWrap() ? std::numeric_limits<std::size_t>::max() : kNoWrapSearchLimit;
}

std::int64_t TEditorSearch::CaretOffset() const {
  const TTextEditorScreenStrings& text = editor_.Text();
  const int row = editor_.Row();
  // A caret past the last row maps to the end of the text.
  if (row >= text.Count()) return text.TextLength();
  // A column beyond the row's bytes is clamped to the row's end.
  const int byte = std::min(editor_.ColToByte(row, editor_.Col()), static_cast<int>(text.RowView(row).size()));
  return text.RowByteToOffset(row, byte);
}

namespace {

// Rows first.. joined as the text holds them (CR LF after each break) until
// at least piece bytes and a line end; returns the row after the last taken.
int GatherRows(const TTextEditorScreenStrings& text, int first, std::size_t piece, std::string& out) {
  out.clear();
  const int count = text.Count();
  int r = first;
  while (r < count) {
    out.append(text.RowView(r));
    const TRowAttribute a = text.RowAttribute(r);
    ++r;
    if (a == raBreak) {
      out.append("\r\n");
      // The loop stops only after a break, so a piece never ends inside a logical line. Example:
      // with piece 4096 and rows of 3000 bytes, each ending in a break, it stops after two rows at
      // 6004 bytes.
      if (out.size() >= piece) break;
    }
  }
  return r;
}

// A hit never splits a CR LF: one that takes the LF takes the CR with it,
// one that ends after the CR leaves it out (a lone CR stands for the break).
void WholeBreaks(std::string_view text, TTextHit& hit) {
  // Example: in "a\r\nb", a hit at offset 2 with length 1 (the LF) becomes offset 1 with length 2.
  if (hit.offset > 0 && hit.offset < text.size() && text[hit.offset] == '\n' && text[hit.offset - 1] == '\r') {
    --hit.offset;
    ++hit.length;
  }
  const std::size_t end = hit.offset + hit.length;
  if (end > 0 && end < text.size() && text[end - 1] == '\r' && text[end] == '\n') {
    // Example: in "ab\r\nc", a hit at 0 with length 3 ends after the CR and shrinks to length 2,
    // while a hit that is just the CR at 2 grows to take the LF.
    if (hit.length > 1) {
      --hit.length;
    } else {
      ++hit.length;
    }
  }
}

}  // namespace

bool TEditorSearch::SearchNext() {
  const TTextEditorScreenStrings& text = editor_.Text();
  if (text.Count() == 0) return false;
  std::int64_t from = CaretOffset();
  // In caret hit style the current hit is stepped over, so the same match is not found again.
  if (editor_.HitStyle() == hsCaret && editor_.SelectionState() == sstHit) from += editor_.HitLength();
  const int caretRow = std::min(editor_.Row(), text.Count() - 1);
  // The search starts at the caret's logical line, so base is a line start that RowByteToOffset
  // gives.
  int first = text.LineFirstRow(caretRow);
  std::int64_t base = text.RowByteToOffset(first, 0);
  std::string piece;
  TTextHit hit;
  while (first < text.Count()) {
    const int next = GatherRows(text, first, kSearchPiece, piece);
    // at is the start offset within the piece, 0 when the caret lies before it; a start beyond the
    // piece skips that piece.
    const auto at = static_cast<std::size_t>(std::max<std::int64_t>(from - base, 0));
    if (at <= piece.size() &&
        FindNextInText(matcher_, piece, at, FindString(), FxSearchOptions(), SearchLimit(), &hit)) {
      WholeBreaks(piece, hit);
      ShowMatch(base + static_cast<std::int64_t>(hit.offset), static_cast<std::int64_t>(hit.length), false);
      return true;
    }
    // base moves on by the bytes gathered, which is the next piece's offset, because pieces join
    // rows exactly as the text holds them.
    base += static_cast<std::int64_t>(piece.size());
    first = next;
  }
  return false;
}

bool TEditorSearch::SearchPrev() {
  const TTextEditorScreenStrings& text = editor_.Text();
  if (text.Count() == 0) return false;
  std::int64_t from = CaretOffset();
  // end is one past the last row of the caret's line, so matches later on that line, up to the
  // caret, are within reach.
  int end = text.LineLastRow(std::min(editor_.Row(), text.Count() - 1)) + 1;  // rows [start, end) searched
  std::string piece;
  TTextHit hit;
  while (end > 0) {
    // Back by about a piece to the start of a line.
    int start = end;
    std::size_t bytes = 0;
    while (start > 0 && bytes < kSearchPiece) {
      --start;
      // The +2 counts a possible CR LF per row; this only sizes the piece, and the exact text is
      // built below.
      bytes += text.RowView(start).size() + 2;
    }
    // Stepping back to a logical-line start keeps each line whole within one piece; start 0 is
    // already one.
    if (start > 0) start = text.LineFirstRow(start);
    const std::int64_t base = text.RowByteToOffset(start, 0);
    piece.clear();
    for (int r = start; r < end; ++r) {
      piece.append(text.RowView(r));
      if (text.RowAttribute(r) == raBreak) piece.append("\r\n");
    }
    // at is clamped into the piece, so a caret past its end searches the whole piece backwards.
    const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(from - base, 0, static_cast<std::int64_t>(piece.size())));
    if (FindPrevInText(matcher_, piece, at, FindString(), FxSearchOptions(), SearchLimit(), &hit)) {
      WholeBreaks(piece, hit);
      ShowMatch(base + static_cast<std::int64_t>(hit.offset), static_cast<std::int64_t>(hit.length), true);
      return true;
    }
    // The earlier piece is searched from its end: every match of its last
    // line that starts within the line and its break counts.
    from = base;
    end = start;
  }
  return false;
}

void TEditorSearch::ShowMatch(std::int64_t offset, std::int64_t length, bool backward) {
  TTextEditorScreenStrings& text = editor_.Text();
  const TCaretUpdate hold(editor_);
  editor_.CleanSelection();
  auto caretTo = [&](std::int64_t o) {
    const auto [r, b] = text.OffsetToRowByte(o);
    editor_.SetRowCol(r, editor_.ByteToCol(r, b));
  };
  if (backward && editor_.HitStyle() == hsSelect) {
    // Selected from the end back to the start, the caret at the start.
    editor_.SetSelStart(offset + length);
    editor_.StartSelection();
    caretTo(offset);
    editor_.UpdateSelection();
  } else {
    // Forward searches, and the other styles backward, mark the hit from offset. In draw style the
    // caret also goes to the match start, so the next backward search begins before it.
    editor_.SetSelStart(offset);
    editor_.ShowHit(static_cast<int>(length));
    if (backward && editor_.HitStyle() == hsDraw) caretTo(offset);
  }
}

bool TEditorSearch::SelectionIsMatch() {
  // Only a normal selection or a hit counts; box selections never do.
  if (editor_.SelectionState() != sstSelected && editor_.SelectionState() != sstHit) return false;
  if (editor_.SelectionMode() == smBox) return false;
  const TTextEditorScreenStrings& text = editor_.Text();
  const int top = editor_.SelTopRow();
  const int first = text.LineFirstRow(top);
  const std::int64_t lineStart = text.RowByteToOffset(first, 0);
  const std::int64_t start = text.RowByteToOffset(top, editor_.SelStartByte());
  const std::int64_t end = text.RowByteToOffset(editor_.SelBottomRow(), editor_.SelEndByte());
  FindInLine(top);
  for (const TSearchInfo& m : matchList_) {
    // MatchPos is 1-based, hence the -1. Example: with the line at offset 100 and a selection from
    // 105 to 108, a match with MatchPos 6 and MatchLen 3 counts.
    if (static_cast<std::int64_t>(m.MatchPos) - 1 == start - lineStart &&
        static_cast<std::int64_t>(m.MatchLen) == end - start)
      return true;
  }
  return false;
}

bool TEditorSearch::ReplaceSelection(std::string_view s) {
  if (editor_.ReadOnly()) return false;
  // A hit is turned into a real selection first, so SetSelTextBuf replaces it.
  if (editor_.SelectionState() == sstHit) editor_.HitToSelection();
  if (!editor_.Selected()) return false;
  editor_.SetSelTextBuf(s);
  return true;
}

std::size_t TEditorSearch::ReplaceInLine(TReplaceInfo& info) {
  const TTextEditorScreenStrings& text = editor_.Text();
  info.NewText.clear();
  info.JoinsNext = false;
  if (info.Row < 0 || info.Row >= text.Count()) return 0;
  const bool last = text.RowAttributeAt(text.LineLastRow(info.Row)) != raBreak;
  const std::string line = LogicalLineText(info.Row);
  TLineReplacement r = tamber::ReplaceInLine(matcher_, line, last, FindString(), FxSearchOptions(), info.Replacement);
  FindInLine(info.Row);  // MatchList tells the line searched last
  info.NewText = std::move(r.NewText);
  info.JoinsNext = r.JoinsNext;
  return r.count;
}

std::size_t TEditorSearch::ReplaceAll(std::string_view replacement, bool bulk, const TReplaceProgress& progress) {
  cancelled_ = false;
  if (editor_.ReadOnly()) return 0;
  TTextEditorScreenStrings& text = editor_.Text();
  if (text.Count() == 0) return 0;
  // The match positions refer to this string of the whole text.
  const std::string old = text.GetTextStr();
  TTextReplacement r = FindReplacements(matcher_, old, FindString(), FxSearchOptions(), replacement, progress);
  // When progress cancelled, the text is unchanged and cancelled_ reports it.
  if (r.cancelled) {
    cancelled_ = true;
    return 0;
  }
  if (r.count == 0) return 0;

  // The in-place pass applies only when no match removes a break and the replacement adds none.
  if (r.joinedBreaks.empty() && replacement.find_first_of("\r\n") == std::string_view::npos) {
    // No line comes or goes: the matches are replaced in place in one pass,
    // marks stay on their rows, and the undo step keeps only what went.
    std::vector<TSpanEdit> spans;
    spans.reserve(r.matches.size());
    for (const auto& [a, b] : r.matches)
      spans.push_back({static_cast<std::int64_t>(a), static_cast<std::int64_t>(b - a), replacement});
    {
      const TScopedUpdate holdText(text);
      const TCaretUpdate hold(editor_);
      editor_.CleanSelection();
      text.ReplaceSpans(spans);
      // With bulk the caret goes to the end of the text; otherwise it goes to r.lastEnd.
      const std::int64_t caret = bulk ? text.TextLength() : static_cast<std::int64_t>(r.lastEnd);
      const auto [row, byte] = text.OffsetToRowByte(caret);
      editor_.SetRowCol(row, editor_.ByteToCol(row, byte));
    }
    editor_.SetModified(true);
    return r.count;
  }

  // The marks by logical line, so they can be put back on the same lines
  // when joins or refolding move rows.
  struct LineMarks {
    int line;
    std::uint16_t marks;
  };
  std::vector<LineMarks> marks;
  // Marks are moved only when rows may shift: joined breaks remove lines, and with word wrap the
  // rebuilt rows may fold differently.
  const bool moveMarks = text.UsedMarks() != 0 && (!r.joinedBreaks.empty() || text.WordWrap());
  if (moveMarks) {
    for (int row = 0; row < text.Count(); ++row) {
      // Marks are recorded by logical line, one entry for each marked row.
      if (const std::uint16_t m = text.RowMarks(row)) marks.push_back({text.RowToLine(row), m});
    }
  }

  r.text = ApplyReplacements(old, r.matches, replacement);
  {
    const TScopedUpdate holdText(text);
    const TCaretUpdate hold(editor_);
    editor_.CleanSelection();
    text.ReplaceRows(0, text.Count(), r.text);
    if (moveMarks) {
      for (int row = 0; row < text.Count(); ++row) {
        if (text.RowMarks(row)) text.SetRowMarks(row, 0);
      }
      // A mark moves up one line for each joined break that ends a line above it.
      std::vector<std::size_t> breakLines;  // the old line each joined break ends
      breakLines.reserve(r.joinedBreaks.size());
      {
        std::size_t line = 0, at = 0;
        for (const std::size_t pos : r.joinedBreaks) {
          line += static_cast<std::size_t>(
              std::count(old.begin() + static_cast<std::ptrdiff_t>(at),
                         old.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
          at = pos;
          breakLines.push_back(line);
        }
      }
      for (const LineMarks& m : marks) {
        const auto shift = static_cast<int>(std::lower_bound(breakLines.begin(), breakLines.end(),
                                                             static_cast<std::size_t>(m.line)) -
                                            breakLines.begin());
        // The row is clamped to the last one in case fewer lines remain; marks that land on the
        // same row are OR'ed together.
        const int row = std::min(text.LineToRow(m.line - shift), text.Count() - 1);
        if (row >= 0) text.SetRowMarks(row, text.RowMarks(row) | m.marks);
      }
    }
    const std::int64_t caret = bulk ? text.TextLength() : static_cast<std::int64_t>(r.lastEnd);
    const auto [row, byte] = text.OffsetToRowByte(caret);
    editor_.SetRowCol(row, editor_.ByteToCol(row, byte));
  }
  editor_.SetModified(true);
  return r.count;
}

}  // namespace tamber
