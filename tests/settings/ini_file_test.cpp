/*
 * Checks that TIniFile keeps a document's bytes and finds names the way hand-edited INI files
 * expect. An unchanged file comes back byte for byte. Lookups match section and key names ignoring
 * ASCII case and surrounding blanks, but compare double-byte characters exactly. Writes change
 * only the lines of the keys written, place new keys at the end of their section and new sections
 * at the end of the file, and keep values that hold line breaks on one line. Names that cannot be
 * stored raise std::invalid_argument and leave the document as it was.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/bytes.h"
#include "encoding/cp932_codec.h"

namespace tamber {
namespace {

using test::ToHex;

// Turns UTF-8 literals into CP932 bytes, so the test data is in the same encoding as the files
// TIniFile reads.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

// The std::string with an explicit length of 3 keeps its NULs, which a plain literal would end at,
// so the document also holds NUL bytes.
TEST(IniFileTest, UnchangedFileGivesBackEveryByte) {
  // Mixed breaks, no final break, a lone CR, NULs and Shift-JIS.
  const std::string bytes = Sjis("; 設定\r\n[A]\nk = 表\\ \r\r\n\r\nx") + std::string("\0=\0", 3);
  // Hex comparison shows a difference as bytes, because CR, NUL and Shift-JIS output would be
  // unreadable as text.
  EXPECT_EQ(ToHex(TIniFile(bytes).Bytes()), ToHex(bytes));
}

// The first key of a name wins, in the first section of that name. Values lose their surrounding
// blanks: "  4  " reads as "4". A line without '=' is no key. A query key with a trailing blank,
// "FgAnk ", still finds "FgAnk =-8".
TEST(IniFileTest, LooksUpNamesIgnoringCaseAndBlanks) {
  const TIniFile ini(Sjis(
      "top=outside\r\n"
      "  [ Config ]  \r\n"
      "; TabSpaceCount=9\r\n"
      "\tTabSpaceCount \t=  4  \r\n"
      "TabSpaceCount=5\r\n"
      "Quoted=\"  a  \"\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "FgAnk =-8\r\n"
      "表示=はい\r\n"
      "[config]\r\n"
      "Later=1\r\n"));
  // A value of nullopt means the key must not be found, which is different from an empty value.
  struct Case {
    const char* section;
    std::string key;
    std::optional<std::string> value;
  } cases[] = {
      {"CONFIG", "tabspacecount", "4"},  // first match wins, comments never match
      {"Config", "Quoted", "\"  a  \""},  // quotes are the user's bytes
      {"Config", "Empty", ""},
      {"Config", "NoEquals", std::nullopt},
      {"Config", "FgAnk ", "-8"},
      {"Config", "fgank", "-8"},
      {"Config", Sjis("表示"), Sjis("はい")},
      {"Config", "Later", std::nullopt},  // only the first section of a name is read
      {"Config", "top", std::nullopt},
      {"Missing", "TabSpaceCount", std::nullopt},
  };
  for (const Case& c : cases) {
    // The key is streamed as hex because some keys are CP932 bytes.
    EXPECT_EQ(ini.ReadValue(c.section, c.key), c.value) << c.section << "/" << test::ToHex(c.key);
  }
}

// Lowering case byte by byte would make the two trail bytes equal, so folding must step over each
// double-byte character whole.
TEST(IniFileTest, DoubleByteNamesAreNotCaseFolded) {
  // 83 61 (ヂ) and 83 41 (ア) differ only in a trail byte that looks like 'a' / 'A'.
  TIniFile ini(test::Hex("5B 53 5D 0D 0A 83 61 3D 31 0D 0A"));
  EXPECT_EQ(ini.ReadValue("S", test::Hex("83 61")), "1");
  EXPECT_EQ(ini.ReadValue("S", test::Hex("83 41")), std::nullopt);
}

// Writing a key rewrites its line, keeping the indent and spelling already in the file and
// everything up to the value, and dropping the old trailing blanks. NewKey goes after the last key
// of [Config], before the blank line and the comment that lead into [Color]. The key "FgAnk " is
// stored trimmed. The unterminated last line gets its break before the new line, and [Wall] is
// added at the end.
TEST(IniFileTest, WritingChangesOnlyTheLinesOfTheKeysWritten) {
  const std::string before = Sjis(
      "; 設定ファイル\r\n"
      "[Config]\r\n"
      "  TabSpaceCount =  4  \r\n"
      "MyOwnKey=表\\\r\n"
      "\r\n"
      "; 色\r\n"
      "[Color]\r\n"
      "Color=1");
  TIniFile ini(before);
  ini.WriteValue("config", "tabspacecount", "6");
  ini.WriteValue("Config", "NewKey", Sjis("ソ"));
  ini.WriteValue("Color", "FgAnk ", "-2");
  ini.WriteValue("Wall", "WallTile", "0");
  const std::string after = Sjis(
      "; 設定ファイル\r\n"
      "[Config]\r\n"
      "  TabSpaceCount =  6\r\n"
      "MyOwnKey=表\\\r\n"
      "NewKey=ソ\r\n"
      "\r\n"
      "; 色\r\n"
      "[Color]\r\n"
      "Color=1\r\n"
      "FgAnk=-2\r\n"
      "[Wall]\r\n"
      "WallTile=0\r\n");
  EXPECT_EQ(ToHex(ini.Bytes()), ToHex(after));
}

// New lines copy the document's own break: LF here, and CR LF when the document starts empty.
TEST(IniFileTest, NewLinesFollowTheFilesLineEnds) {
  TIniFile lf("[A]\nx=1\n");
  lf.WriteValue("A", "y", "2");
  EXPECT_EQ(lf.Bytes(), "[A]\nx=1\ny=2\n");
  TIniFile empty;
  empty.WriteValue("A", "x", "1");
  EXPECT_EQ(empty.Bytes(), "[A]\r\nx=1\r\n");
}

// DeleteKey reports whether a line was removed, so a second delete returns false. EraseSection
// drops the header and every line up to the next header, while comments in other sections and the
// empty [C] stay.
TEST(IniFileTest, DeletingAKeyOrSectionRemovesOnlyItsLines) {
  TIniFile ini("[A]\r\nx=1\r\n;keep\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
  EXPECT_TRUE(ini.DeleteKey("a", "X"));
  EXPECT_FALSE(ini.DeleteKey("A", "x"));
  EXPECT_TRUE(ini.EraseSection("b"));
  EXPECT_EQ(ini.Bytes(), "[A]\r\n;keep\r\ny=2\r\n[C]\r\n");
}

// Each value is stored under k and read back from the saved bytes. The key list must then be
// exactly before and k, so no line break in a value has become a key of its own. A value of over
// 5000 bytes ending in a double-byte character is included.
TEST(IniFileTest, EveryValueRoundTripsOnOneLine) {
  const std::string values[] = {
      "a\r\nb",        "line\nline\rline", " lead",        "trail\t",      std::string("nul\0in", 6),
      "\\~looks escaped", "C:\\dir\\",        Sjis(" 表 "),   Sjis("表\n"),    "\"quoted\"",
      std::string(5000, 'x') + Sjis("漢"),  // longer than the old 2047-byte buffer
  };
  for (const std::string& v : values) {
    TIniFile ini("[S]\r\nbefore=1\r\n");
    ini.WriteValue("S", "k", v);
    const TIniFile reread(ini.Bytes());
    EXPECT_EQ(ToHex(*reread.ReadValue("S", "k")), ToHex(v));
    // The value is streamed as hex because it may hold control bytes.
    EXPECT_EQ(reread.SectionKeys("S"), (std::vector<std::string>{"before", "k"})) << ToHex(v);
  }
}

// Backslashes, quotes, inner blanks and a backslash-tilde inside the value need no encoding and
// are stored verbatim after "k=".
TEST(IniFileTest, PlainValuesAreWrittenAsTheyAre) {
  // Taking v by value turns each literal into a std::string, so the + below builds a string.
  for (const std::string v : {"C:\\dir\\", "a b", "\"q\"", "x\\~y"}) {
    TIniFile ini;
    ini.WriteValue("S", "k", v);
    EXPECT_EQ(ini.Bytes(), "[S]\r\nk=" + v + "\r\n");
  }
}

// These section names hold trail bytes that look like ']' or '\\', or hold '|' or a leading '['.
// The header must be written and scanned one character at a time. Writing a second key into the
// same name must find the section the first write created, not append another header.
TEST(IniFileTest, SectionNamesAreScannedByCharacters) {
  // ゾ is 83 5D and 表 95 5C: trail bytes that look like ']' and '\\'.
  const std::string zone = Sjis("ゾーン");
  const std::string names[] = {zone, Sjis("表示"), Sjis("ポ|ゾ"), Sjis("[ゾ")};
  for (const std::string& name : names) {
    TIniFile ini("[Before]\r\nk=0\r\n");
    ini.WriteValue(name, "k", "1");
    ini.WriteValue(name, Sjis("ゾ"), "2");  // the second key joins the same section
    // The expected bytes show a single header for the new section, followed by both of its keys.
    EXPECT_EQ(ToHex(ini.Bytes()), ToHex("[Before]\r\nk=0\r\n[" + name + "]\r\nk=1\r\n" + Sjis("ゾ") + "=2\r\n"));
    const TIniFile reread(ini.Bytes());
    EXPECT_EQ(reread.ReadValue(name, "K"), "1") << ToHex(name);
    EXPECT_EQ(reread.ReadValue(name, Sjis("ゾ")), "2") << ToHex(name);
    EXPECT_EQ(reread.SectionKeys(name), (std::vector<std::string>{"k", Sjis("ゾ")}));
  }
  // A hand-written header: the name ends at the ']' that is a character of its own.
  const TIniFile hand(Sjis("[ゾーン] ; zone\r\nx=1\r\n[ゾ]\r\nx=2\r\n"));
  EXPECT_EQ(hand.ReadValue(zone, "x"), "1");
  EXPECT_EQ(hand.ReadValue(Sjis("ゾ"), "x"), "2");
  EXPECT_EQ(hand.ReadValue("\x83", "x"), std::nullopt) << "a lead byte alone is no section of the file";
}

// The refused names are a key holding '=' or a line break, a section holding ']' (also after a
// double-byte character), a section of blanks only, and a section ending in a lead byte.
TEST(IniFileTest, NamesThatCannotBeStoredAreRefused) {
  TIniFile ini;
  EXPECT_THROW(ini.WriteValue("S", "a=b", "1"), std::invalid_argument);
  EXPECT_THROW(ini.WriteValue("S", "a\nb", "1"), std::invalid_argument);
  EXPECT_THROW(ini.WriteValue("S]", "a", "1"), std::invalid_argument);
  EXPECT_THROW(ini.WriteValue(" ", "a", "1"), std::invalid_argument);
  EXPECT_THROW(ini.WriteValue(Sjis("ゾ") + "]", "a", "1"), std::invalid_argument);
  // "[\x83]" would read back as the section "\x83]": its ']' completes the lead byte.
  EXPECT_THROW(ini.WriteValue("a\x83", "a", "1"), std::invalid_argument);
  // No refused call has written anything, so the document is still empty.
  EXPECT_EQ(ini.Bytes(), "");
}

}  // namespace
}  // namespace tamber
