/*
 * Exercises TTextEditorStringList as a row container. Out-of-range indexes raise EListError, and
 * insert, delete and exchange move whole rows with their side data. The packed per-row fields keep
 * their ranges without disturbing each other. Change notifications bracket each edit and collapse
 * under nested BeginUpdate, and SplitText breaks text into rows at CR LF, CR and LF.
 */
#include "editor/string_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace tamber {
namespace {

using test::Hex;

// Appends each row in order with Add.
void Fill(TTextEditorStringList& l, std::initializer_list<const char*> rows) {
  for (const char* r : rows) l.Add(r);
}

TEST(StringListTest, IndexOutsideTheRowsRaisesTheListError) {
  TTextEditorStringList l;
  Fill(l, {"a", "b"});
  // Every operation here uses an index past the last row or below zero. Insert accepts Count
  // itself, so its bad index is 3.
  const std::vector<std::function<void()>> ops = {
      [&] { l.Get(2); },          [&] { l.Get(-1); },           [&] { l.Put(2, "x"); },
      [&] { l.Insert(3, "x"); },  [&] { l.Insert(-1, "x"); },   [&] { l.Delete(2); },
      [&] { l.Exchange(0, 2); },  [&] { l.SetAttrBits(5, 1); }, [&] { l.ExtraBits(-1); },
      [&] { l.CarryText(2); },    [&] { l.SetTag(2, 1); },      [&] { l.OpenBracket(2); },
  };
  for (std::size_t k = 0; k < ops.size(); ++k) {
    try {
      ops[k]();
      ADD_FAILURE() << "operation " << k << " did not raise";
    } catch (const EListError& e) {
      // The exception text is the list's fixed message for an out-of-range index.
      EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています");
    }
  }
  // The failed operations left the rows untouched. RowAttribute answers raNone for an out-of-range
  // index instead of raising.
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.RowAttribute(2), raNone);
  EXPECT_EQ(l.RowAttribute(-1), raNone);
}

TEST(StringListTest, InsertDeleteAndExchangeMoveWholeRows) {
  TTextEditorStringList l;
  Fill(l, {"a", "b", "c"});
  l.SetCarryText(0, "ca");
  l.SetTag(0, 7);
  l.SetRowMarks(0, 0x8001);
  l.SetParseState(0, 9);
  // Exchange carries the text together with its carry text, tag, marks and parse state. The row
  // that arrives at 0 brings its own zero tag.
  l.Exchange(0, 2);
  EXPECT_EQ(l.Get(2), "a");
  EXPECT_EQ(l.CarryText(2), "ca");
  EXPECT_EQ(l.Tag(2), 7);
  EXPECT_EQ(l.RowMarks(2), 0x8001);
  EXPECT_EQ(l.ParseState(2), 9);
  EXPECT_EQ(l.Get(0), "c");
  EXPECT_EQ(l.Tag(0), 0);
  // Inserting at Count appends, and the embedded NUL shows that rows are kept by length. Delete(1)
  // then removes c, leaving \0z, b, a, end.
  l.Insert(3, "end");
  l.Insert(0, std::string("\0z", 2));
  l.Delete(1);
  EXPECT_EQ(l.Get(0), std::string("\0z", 2));
  EXPECT_EQ(l.Get(1), "b");
  EXPECT_EQ(l.Get(3), "end");
  EXPECT_EQ(l.OpenBracket(3), -2);  // a fresh row is unparsed
  l.CheckInvariants();
}

TEST(StringListTest, EachPackedFieldKeepsItsRangeAndLeavesTheOthersAlone) {
  TTextEditorStringList l;
  Fill(l, {"x"});
  // Fill every field, then rewrite each one over its range and check the rest.
  l.SetRowAttribute(0, raFolded);
  l.SetPrevRowAttribute(0, raLast);
  l.SetOpenBracket(0, 5);
  l.SetParseState(0, 0xA5);
  l.SetSplitBytes(0, 0x5A);
  l.SetParseExtra(0, 0x3C);
  l.SetOpenTokenKind(0, 0xC3);
  l.SetParseByte(0, 0x99);
  l.SetRowMarks(0, 0x1234);
  // Reads all nine fields, in the order that Field::index refers to.
  const auto snapshot = [&] {
    return std::vector<int>{l.RowAttribute(0), l.PrevRowAttribute(0), l.OpenBracket(0),
                            l.ParseState(0),   l.SplitBytes(0),       l.ParseExtra(0),
                            l.OpenTokenKind(0), l.ParseByte(0),       l.RowMarks(0)};
  };
  struct Field {
    int index, lo, hi;
    std::function<void(int)> set;
  };
  // Each field is written at its low end, its high end and its midpoint: 5 for OpenBracket
  // ((-2+13)/2), 127 for the byte fields and 32767 for RowMarks. Only the written field may
  // change.
  const std::vector<Field> fields = {
      {2, -2, 13, [&](int v) { l.SetOpenBracket(0, v); }},
      {3, 0, 255, [&](int v) { l.SetParseState(0, v); }},
      {4, 0, 255, [&](int v) { l.SetSplitBytes(0, v); }},
      {5, 0, 255, [&](int v) { l.SetParseExtra(0, v); }},
      {6, 0, 255, [&](int v) { l.SetOpenTokenKind(0, v); }},
      {7, 0, 255, [&](int v) { l.SetParseByte(0, v); }},
      {8, 0, 0xFFFF, [&](int v) { l.SetRowMarks(0, static_cast<std::uint16_t>(v)); }},
  };
  for (const Field& f : fields) {
    for (const int v : {f.lo, f.hi, (f.lo + f.hi) / 2}) {
      std::vector<int> expect = snapshot();
      f.set(v);
      expect[static_cast<std::size_t>(f.index)] = v;
      EXPECT_EQ(snapshot(), expect) << "field " << f.index << " value " << v;
    }
  }
  l.SetParseState(0, 0x1FF);  // the byte fields take the low 8 bits
  EXPECT_EQ(l.ParseState(0), 0xFF);
  // The row attribute is never rewritten in the loop, so it keeps its value.
  EXPECT_EQ(l.RowAttribute(0), raFolded);
}

TEST(StringListTest, NotificationsFireAroundChangesAndOnceForANestedUpdate) {
  TTextEditorStringList l;
  std::string log;
  // Each single change logs '<' before and '>' after, hence "<><>" for Add and Put.
  l.OnListChanging = [&](TheStringList&) { log += '<'; };
  l.OnListChange = [&](TheStringList&) { log += '>'; };
  l.Add("a");
  l.Put(0, "b");
  EXPECT_EQ(log, "<><>");
  log.clear();
  l.BeginUpdate();
  l.BeginUpdate();
  // Inside nested updates only the first change fires OnListChanging. OnListChange waits for the
  // outermost EndUpdate.
  l.Add("c");
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(log, "<");
  l.EndUpdate();
  EXPECT_EQ(log, "<>");
}

TEST(StringListTest, SplitTextBreaksAtCrLfCrAndLfKeepingEveryOtherByte) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  };
  // A final break adds no empty row, while "\n\r" and "\r\r" each count as two breaks. NUL and 1A
  // bytes stay in the row text, and a CR after a high byte still breaks.
  const std::vector<Case> cases = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\r\n", {"abc"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\rb", {"a", "", "b"}},
      {Hex("61 00 62 1A 63 0A 81 0D"), {Hex("61 00 62 1A 63"), Hex("81")}},
  };
  for (const Case& c : cases) {
    TTextEditorStringList l;
    // SplitText must replace this old row, not keep it.
    Fill(l, {"old"});
    SplitText(c.text, l);
    std::vector<std::string> got;
    for (int i = 0; i < l.Count(); ++i) {
      got.push_back(l.Get(i));
      EXPECT_EQ(l.RowAttribute(i), raBreak);
    }
    EXPECT_EQ(got, c.rows) << test::ToHex(c.text);
  }
}

}  // namespace
}  // namespace tamber
