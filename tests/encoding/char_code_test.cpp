/*
 * Tests the Japanese character-code routines. They cover DetectCode's choice of encoding from the
 * leading bytes, the JIS and Shift-JIS pair formulas, and half-width kana to JIS with voiced
 * marks. They also cover conversions among JIS, Shift-JIS and EUC, together with a count of the
 * characters that could not be kept. Table cases compare hex renderings so that a mismatch shows
 * the bytes. Round trips over every JIS X 0208 character check the conversions against each other,
 * and when nkf is installed its output serves as a second reference.
 */
#include "encoding/char_code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <cstdlib>
#include <unistd.h>

#include "support/bytes.h"
#include "encoding/dbcs.h"

namespace tamber {
namespace {

using test::Hex;
using test::ToHex;

TEST(DetectCode, DecidesByTheFirstIdentifyingBytes) {
  // The bytes that fit only one encoding decide the result, while bytes that fit both leave it at
  // dcEucOrSjis.
  struct Case {
    const char* name;
    std::string text;
    int expected;
  } cases[] = {
      {"ascii only", "hello, world\r\n", dcNone},
      {"empty", "", dcNone},
      {"ambiguous A4 A2", "x" + Hex("A4 A2") + "y", dcEucOrSjis},
      {"JIS ESC $ B", "a" + Hex("1B 24 42 30 21 1B 28 4A") + "z", dcJis},
      {"JIS ESC $ @", Hex("1B 24 40 30 21 1B 28 4A") + "z", dcJisOld},
      {"Shift-JIS kanji 88 9F", Hex("88 9F") + "z", dcSjis},
      {"EUC kanji B0 A1 then F0 row", Hex("B0 F0") + "z", dcEuc},
      {"EUC lead F0..FE", Hex("F5 A1") + "z", dcEuc},
      {"8E then Shift-JIS trail", Hex("8E 40") + "z", dcSjis},
      {"8E then kana: undecided", Hex("8E B1") + "z", dcEucOrSjis},
      {"E0..EF then Shift-JIS trail", Hex("E0 40") + "z", dcSjis},
      {"E0..EF then FD", Hex("E0 FD") + "z", dcEuc},
      {"kana then E0..EF, look-ahead finds 82", Hex("B1 E0 A1 82") + "zz", dcSjis},
      {"kana then E0..EF, look-ahead finds FE", Hex("B1 E0 A1 FE") + "zz", dcEuc},
      {"kana then low byte", Hex("B1 41") + "z", dcSjis},
      {"binary byte early", std::string("ab\x01" "cd", 5), dcBinary},
      {"FF is binary", Hex("41 FF 41"), dcBinary},
  };
  // The case name is printed with any failure, since the inputs are hard to read.
  for (const auto& c : cases) EXPECT_EQ(DetectCode(c.text), c.expected) << c.name;
}

TEST(DetectCode, PrescanCoversOnly512BytesButTheMainScanGoesOn) {
  std::string text(600, 'a');
  // The control byte sits just beyond the prescan window, so dcBinary here can only come from the
  // main scan.
  text[512] = '\x07';  // position 513
  EXPECT_EQ(DetectCode(text), dcBinary);  // found by the main scan
  // A Shift-JIS pair at index 10 decides the code before the scan reaches the control byte.
  text[10] = '\x88';
  text[11] = '\x9F';
  EXPECT_EQ(DetectCode(text), dcSjis);  // decided before the scan reaches 513
  // The last byte is never examined.
  EXPECT_EQ(DetectCode(std::string("abc\x07", 4)), dcNone);
}

TEST(PairFormulas, InvertEachOtherOverJisX0208) {
  // All 94 × 94 row/cell pairs must give a Shift-JIS lead byte and come back unchanged through
  // SjisPairToJis.
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      const auto [s1, s2] = JisPairToSjis(static_cast<unsigned char>(j1), static_cast<unsigned char>(j2));
      ASSERT_TRUE(IsLeadByte(s1));
      const auto [b1, b2] = SjisPairToJis(s1, s2);
      ASSERT_EQ(b1, j1);
      ASSERT_EQ(b2, j2);
    }
  }
  // JIS 30 21 maps to 88 9F, the pair that the detection and conversion cases use.
  const auto kanji = JisPairToSjis(0x30, 0x21);
  EXPECT_EQ(kanji.first, 0x88);
  EXPECT_EQ(kanji.second, 0x9F);
}

// KanaToJis takes a half-width kana byte and the following byte as the mark, or -1 when there is
// none. It reports through merged whether the mark was folded into the letter.
TEST(KanaToJis, MergesVoicedMarks) {
  struct Case {
    unsigned char k;
    int mark;
    unsigned char row, cell;
    bool merged;
  } cases[] = {
      {0xB6, 0xDE, 0x25, 0x2C, true},   // ｶﾞ -> ガ
      {0xCA, 0xDF, 0x25, 0x51, true},   // ﾊﾟ -> パ
      {0xCA, 0xDE, 0x25, 0x50, true},   // ﾊﾞ -> バ
      {0xB3, 0xDE, 0x25, 0x74, true},   // ｳﾞ -> ヴ
      {0xB6, 0xDF, 0x25, 0x2B, false},  // ｶﾟ: no such letter, the mark stays
      {0xB1, 0xDE, 0x25, 0x22, false},  // ｱﾞ
      {0xDE, -1, 0x21, 0x2B, false},    // a lone ﾞ
      {0xA1, -1, 0x21, 0x23, false},    // ｡ -> 。
      {0xB0, -1, 0x21, 0x3C, false},    // ｰ -> ー
      {0xDD, -1, 0x25, 0x73, false},    // ﾝ -> ン
  };
  for (const auto& c : cases) {
    // merged starts opposite to the expected value, so a call that never writes it fails the
    // check.
    bool merged = !c.merged;
    const auto [row, cell] = KanaToJis(c.k, c.mark, &merged);
    EXPECT_EQ(row, c.row) << std::hex << int{c.k};
    EXPECT_EQ(cell, c.cell) << std::hex << int{c.k};
    EXPECT_EQ(merged, c.merged) << std::hex << int{c.k};
  }
}

struct ConversionCase {
  const char* name;
  // convert takes the input and a counter of the characters it had to replace, as in the geta
  // cases.
  std::string (*convert)(std::string_view, std::size_t*);
  std::string in, out;
  std::size_t lost;
};

// SjisToJis and EucToJis are also called elsewhere with fewer or more arguments. These wrappers
// give them the exact two-parameter type that the table's pointer needs, since a default argument
// is not part of a function pointer's type.
std::string ToJis(std::string_view s, std::size_t* lost) { return SjisToJis(s, lost); }
std::string EucJis(std::string_view s, std::size_t* lost) { return EucToJis(s, lost); }

TEST(Conversions, ConvertByTheRulesAndNeverInventBytes) {
  const ConversionCase cases[] = {
      {"JIS to Shift-JIS drops the escapes", &JisToSjis, Hex("1B 24 42 30 21 1B 28 4A 0D 0A"),
       Hex("88 9F 0D 0A"), 0},
      {"Shift-JIS to JIS closes kanji before a break", &ToJis, Hex("88 9F 0D 0A"),
       Hex("1B 24 42 30 21 1B 28 4A 0D 0A"), 0},
      {"Shift-JIS to JIS closes kanji at the end", &ToJis, Hex("88 9F"), Hex("1B 24 42 30 21 1B 28 4A"), 0},
      {"half-width kana become full-width in JIS", &ToJis, Hex("B6 DE CA DF DE"),
       Hex("1B 24 42 25 2C 25 51 21 2B 1B 28 4A"), 0},
      {"EUC kana merge across 8E", &EucJis, Hex("8E B6 8E DE"), Hex("1B 24 42 25 2C 1B 28 4A"), 0},
      {"EUC 8E B1 is the single byte B1", &EucToSjis, Hex("8E B1"), Hex("B1"), 0},
      {"EUC three-byte code becomes geta", &EucToSjis, Hex("41 8F B0 A1 42"), Hex("41 81 AC 42"), 1},
      {"EUC pair with an invalid trail is passed", &EucToSjis, Hex("B0 41"), Hex("B0 41"), 0},
      {"EUC truncated pair is kept", &EucToSjis, Hex("41 B0"), Hex("41 B0"), 0},
      {"Shift-JIS truncated pair is kept (EUC)", &SjisToEuc, Hex("41 88"), Hex("41 88"), 0},
      {"Shift-JIS to EUC", &SjisToEuc, Hex("88 9F B1 41"), Hex("B0 A1 8E B1 41"), 0},
      {"NEC row 13 converts by the formula", &SjisToEuc, Hex("87 40"), Hex("AD A1"), 0},
      {"IBM row goes to its NEC-selected twin", &SjisToEuc, Hex("FA 40"), Hex("FC F1"), 0},
      {"IBM not-sign goes to JIS X 0208", &SjisToEuc, Hex("FA 54"), Hex("A2 CC"), 0},
      {"user-defined rows become geta", &SjisToEuc, Hex("F0 40"), Hex("A2 AE"), 1},
      {"JIS after an escape tests for escape again", &JisToSjis,
       Hex("1B 28 42 1B 24 42 30 21 1B 28 42 41"), Hex("88 9F 41"), 0},
      {"JIS half-width katakana set", &JisToSjis, Hex("1B 28 49 31 5E 1B 28 42 41"), Hex("B1 DE 41"), 0},
      {"JIS break inside kanji mode stays a break", &JisToSjis, Hex("1B 24 42 30 21 0A 30 21"),
       Hex("88 9F 0A 88 9F"), 0},
      {"JIS half a pair is kept", &JisToSjis, Hex("1B 24 42 30 21 30"), Hex("88 9F 30"), 0},
      {"JIS unknown escape is kept", &JisToSjis, Hex("1B 5B 30 6D 41"), Hex("1B 5B 30 6D 41"), 0},
      {"JIS X 0212 becomes geta", &JisToSjis, Hex("1B 24 28 44 30 21 1B 28 42"), Hex("81 AC"), 1},
      {"JIS to EUC", &JisToEuc, Hex("1B 24 42 30 21 1B 28 49 31 1B 28 42 0A"), Hex("B0 A1 8E B1 0A"), 0},
  };
  for (const auto& c : cases) {
    // lost starts at 0 for each case, so the expected count belongs to this conversion alone.
    std::size_t lost = 0;
    EXPECT_EQ(ToHex(c.convert(c.in, &lost)), ToHex(c.out)) << c.name;
    EXPECT_EQ(lost, c.lost) << c.name;
  }
}

TEST(ConvertCode, ConvertsFromWhatItDetects) {
  // ConvertCode converts from the code it detects in the input to the given target. Plain ASCII
  // and undecided input come back unchanged.
  EXPECT_EQ(ConvertCode("plain ascii", dcJis), "plain ascii");
  EXPECT_EQ(ConvertCode(Hex("A4 A2"), dcSjis), Hex("A4 A2"));  // undecided: unchanged
  EXPECT_EQ(ConvertCode(Hex("1B 24 42 30 21 1B 28 4A"), dcSjis), Hex("88 9F"));
  // Converting to the code already detected returns the bytes as they were, escapes included.
  EXPECT_EQ(ConvertCode(Hex("1B 24 42 30 21 1B 28 4A"), dcJis), Hex("1B 24 42 30 21 1B 28 4A"));
  EXPECT_EQ(ConvertCode(Hex("88 9F 41"), dcEuc), Hex("B0 A1 41"));
  EXPECT_EQ(ConvertCode(Hex("B0 F0 41"), dcSjis), EucToSjis(Hex("B0 F0 41")));
  // A target of 7 leaves the Shift-JIS text as it is.
  EXPECT_EQ(ConvertCode(Hex("88 9F 41"), 7), Hex("88 9F 41"));
}

// Every JIS X 0208 character and every half-width kana, as Shift-JIS.
std::string AllJisX0208AsSjis() {
  std::string s;
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      const auto [s1, s2] = JisPairToSjis(static_cast<unsigned char>(j1), static_cast<unsigned char>(j2));
      s.push_back(static_cast<char>(s1));
      s.push_back(static_cast<char>(s2));
    }
    // Each JIS row ends in CR LF, so the text holds 94 lines of 94 pairs.
    s += "\r\n";
  }
  // The 63 bytes A1..DF come last, and the round-trip test strips exactly these 63 bytes.
  for (int k = 0xA1; k <= 0xDF; ++k) s.push_back(static_cast<char>(k));
  return s;
}

TEST(Conversions, EucRoundTripsEveryCharacter) {
  const std::string sjis = AllJisX0208AsSjis();
  std::size_t lost = 0;
  // lost is shared by all the conversion calls in this test and must still be 0 after every one of
  // them.
  EXPECT_EQ(EucToSjis(SjisToEuc(sjis, &lost), &lost), sjis);
  EXPECT_EQ(lost, 0u);
  // JIS folds half-width kana into full width; everything else comes back.
  const std::string kanjiOnly = sjis.substr(0, sjis.size() - 63);
  EXPECT_EQ(JisToSjis(SjisToJis(kanjiOnly, &lost), &lost), kanjiOnly);
  // Going to EUC by way of JIS must match going there directly.
  EXPECT_EQ(JisToEuc(SjisToJis(kanjiOnly)), SjisToEuc(kanjiOnly));
  EXPECT_EQ(lost, 0u);
}

// nkf as the oracle for the character-code arithmetic on JIS X 0208 text.
std::string RunNkf(const std::string& flags, const std::string& input) {
  // mkstemp fills in the XXXXXX in place and opens the file, so path names the file both for nkf
  // and for unlink afterwards.
  char path[] = "/tmp/tamber-nkf-XXXXXX";
  const int fd = mkstemp(path);
  // Failures return marker text, which then fails the comparison with the expected bytes.
  if (fd < 0) return "<mkstemp failed>";
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return "<write failed>";
  close(fd);
  const std::string cmd = "nkf " + flags + " " + path;
  // pclose closes the pipe when p goes out of scope. A null p leaves out empty.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), &pclose);
  std::string out;
  char buf[4096];
  std::size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  unlink(path);
  return out;
}

TEST(Conversions, AgreeWithNkfOnJisX0208) {
  // Without nkf on the PATH the test is skipped rather than failed.
  if (system("command -v nkf >/dev/null 2>&1") != 0) GTEST_SKIP() << "nkf is not installed";
  // Rows 1-8 and 16-84 (the assigned rows), as lines of Shift-JIS, with ASCII between them.
  std::string sjis;
  for (int j1 = 0x21; j1 <= 0x74; ++j1) {
    if (j1 > 0x28 && j1 < 0x30) continue;
    sjis += "row ";
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      const auto [s1, s2] = JisPairToSjis(static_cast<unsigned char>(j1), static_cast<unsigned char>(j2));
      sjis.push_back(static_cast<char>(s1));
      sjis.push_back(static_cast<char>(s2));
    }
    // These lines end in LF alone, unlike the CR LF of the round-trip text.
    sjis += "\n";
  }
  // -S reads Shift_JIS, -e writes EUC-JP and -x keeps half-width kana as they are, which is what
  // SjisToEuc is expected to do.
  const std::string nkfEuc = RunNkf("-S -e -x", sjis);
  EXPECT_EQ(ToHex(SjisToEuc(sjis)), ToHex(nkfEuc));
  EXPECT_EQ(ToHex(EucToSjis(nkfEuc)), ToHex(RunNkf("-E -s -x", nkfEuc)));
  // nkf closes kanji mode with ESC ( B, while EucToJis closes with ESC ( J by default, as in the
  // table cases. This style is therefore passed so the output matches nkf.
  const JisStyle nkfStyle{"\x1B$B", "\x1B(B"};
  EXPECT_EQ(ToHex(EucToJis(nkfEuc, nullptr, nkfStyle)), ToHex(RunNkf("-E -j", nkfEuc)));
  const std::string nkfJis = RunNkf("-E -j", nkfEuc);
  EXPECT_EQ(ToHex(JisToEuc(nkfJis)), ToHex(nkfEuc));
  // DetectJisStyle must read that ESC ( B back from nkf's output.
  EXPECT_EQ(DetectJisStyle(nkfJis).kanjiOut, "\x1B(B");
}

}  // namespace
}  // namespace tamber
