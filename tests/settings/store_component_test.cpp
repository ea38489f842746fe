/*
 * Checks that a settings component's properties survive being written and read back, both through
 * a section of an INI file and as a byte stream. TSample exposes one property of each kind through
 * a table of getter and setter lambdas, and Changed() gives every property a value that differs
 * from its default. The tests check four things: an INI round trip, a read from a missing file,
 * reads of damaged streams, and a hand-built stream with unknown or mismatched entries.
 */
#include "settings/store_component.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/bytes.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace tamber {
namespace {

enum TAlign { haNone, haLeft, haCenter, haRight };

// A component shaped like the print settings: a clamped integer, a string,
// a boolean, an enumeration and a font.
class TSample : public TStoreComponent {
 public:
  std::string ClassName() const override { return "TSample"; }
  const std::vector<TPropInfo>& Properties() const override {
    // The table is a function-local static, so it is built once and shared by every TSample; its
    // lambdas reach the fields through Self.
    static const std::vector<TPropInfo> table{
        {"ColumnCount", TPropKind::pkInteger,
         [](const TStoreComponent& c) -> TPropValue { return std::int64_t{Self(c).columns}; },
         [](TStoreComponent& c, const TPropValue& v) {
           // The setter keeps the column count in 1..3, so a stored 99 becomes 3 and a stored 0
           // becomes 1.
           Self(c).columns = static_cast<int>(std::clamp<std::int64_t>(std::get<std::int64_t>(v), 1, 3));
         }},
        {"Header", TPropKind::pkString,
         [](const TStoreComponent& c) -> TPropValue { return Self(c).header; },
         [](TStoreComponent& c, const TPropValue& v) { Self(c).header = std::get<std::string>(v); }},
        {"LineNumber", TPropKind::pkBoolean,
         [](const TStoreComponent& c) -> TPropValue { return Self(c).lineNumber; },
         [](TStoreComponent& c, const TPropValue& v) { Self(c).lineNumber = std::get<bool>(v); }},
        {"HeaderAlign", TPropKind::pkEnum,
         [](const TStoreComponent& c) -> TPropValue { return std::int64_t{Self(c).align}; },
         [](TStoreComponent& c, const TPropValue& v) {
           Self(c).align = static_cast<TAlign>(std::get<std::int64_t>(v));
         },
         {"haNone", "haLeft", "haCenter", "haRight"}},
        {"Font", TPropKind::pkFont,
         [](const TStoreComponent& c) -> TPropValue { return Self(c).font; },
         [](TStoreComponent& c, const TPropValue& v) { Self(c).font = std::get<TFontData>(v); }},
    };
    return table;
  }
  // This downcast assumes the component passed in really is a TSample, which holds because only
  // TSample's own table calls it.
  static TSample& Self(TStoreComponent& c) { return static_cast<TSample&>(c); }
  static const TSample& Self(const TStoreComponent& c) { return static_cast<const TSample&>(c); }

  int columns = 1;
  std::string header;
  bool lineNumber = false;
  TAlign align = haNone;
  // The default font differs from the one Changed() sets, so a font that was never read back fails
  // ExpectSame.
  TFontData font{"Font", 10, 0, 0, 1};
};

// Gives every property a value that differs from its default, so a property the reader skips shows
// up as a mismatch.
TSample Changed() {
  TSample s;
  s.SetName("StringsPrinter");
  s.columns = 3;
  // The explicit length 9 ("%f " is 3, then two bytes, the NUL, then "end") keeps the bytes after
  // the embedded NUL, which checks that strings are not cut there.
  s.header = std::string("%f \x95\x5C\0end", 9);
  s.lineNumber = true;
  s.align = haRight;
  s.font = TFontData{"\x82\x6c\x82\x72", 12, static_cast<TColor>(0x80000008), fsItalic, 128};
  return s;
}

// Compares only the five property fields; the component name is not compared.
void ExpectSame(const TSample& a, const TSample& b) {
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(a.header, b.header);
  EXPECT_EQ(a.lineNumber, b.lineNumber);
  EXPECT_EQ(a.align, b.align);
  EXPECT_EQ(a.font, b.font);
}

TEST(StoreComponentTest, PropertiesRoundTripThroughTheSettingsFile) {
  test::TempDir dir;
  // The section starts with stale Property_ entries and is followed by another section, so the
  // write must replace the section's old lines and leave [Other] as it was.
  const std::string ini = dir.Write("tamber.ini", "[Printer]\r\nProperty_c=9\r\nProperty_d8=FF\r\n[Other]\r\nx=1\r\n");
  const TSample written = Changed();
  written.WriteComponentToIni(ini, "Printer", "Property");
  TSample read;
  read.ReadComponentFromIni(ini, "Printer", "Property");
  ExpectSame(read, written);
  const TIniFile file = TIniFile::Load(ini);
  EXPECT_EQ(file.ReadValue("Printer", "Property_d8"), std::nullopt) << "stale lines go";
  EXPECT_EQ(file.ReadValue("Other", "x"), "1");
}

TEST(StoreComponentTest, NoStoredStreamLeavesTheComponent) {
  test::TempDir dir;
  TSample s = Changed();
  s.ReadComponentFromIni(dir.File("missing.ini"), "Printer", "Property");
  ExpectSame(s, Changed());
}

// Each damaged stream must make the read fail and leave a fresh TSample at its defaults, so a read
// that half-applies values fails here.
TEST(StoreComponentTest, DamagedStreamsChangeNothing) {
  const std::string good = Changed().WriteComponentToStream();
  TSample other;
  std::string wrongClass = good;
  // Index 5 is the first letter of the class name: bytes 0..3 are the signature and byte 4 is the
  // name's length.
  wrongClass[5] = 'X';  // "TSample" becomes "XSample"
  const std::string cases[] = {
      "",
      "TPF1" + good.substr(4),
      good.substr(0, good.size() - 1),  // no end mark
      good.substr(0, good.size() / 2),
      good + "x",                          // bytes after the end mark
      wrongClass,
      good.substr(0, 4) + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F",  // a length past the end
  };
  for (const std::string& bytes : cases) {
    TSample s;
    EXPECT_FALSE(s.ReadComponentFromStream(bytes)) << test::ToHex(bytes);
    ExpectSame(s, TSample());
  }
  EXPECT_TRUE(other.ReadComponentFromStream(good));
}

TEST(StoreComponentTest, UnknownPropertiesAreSkippedAndSettersKeepRanges) {
  // Hand-made stream: an unknown property, a known one of another kind, an
  // out-of-range column count and an enumeration member this build lacks.
  auto text = [](std::string_view s) { return std::string(1, static_cast<char>(s.size())) + std::string(s); };
  // Encodes the value as eight bytes, lowest byte first.
  auto i64 = [](std::int64_t v) {
    std::string out;
    for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
    return out;
  };
  // The layout is the signature, the class name, an empty name, then for each property its name, a
  // kind byte and its value, and finally a zero byte that ends the list.
  const std::string bytes = "TPF0" + text("TSample") + text("") +
                            text("Future") + "\x03" + text("abc") +
                            text("LineNumber") + "\x01" + i64(1) +
                            text("ColumnCount") + "\x01" + i64(99) +
                            text("HeaderAlign") + "\x04" + text("haJustify") +
                            text("Header") + "\x03" + text("h") + std::string(1, '\0');
  TSample s;
  ASSERT_TRUE(s.ReadComponentFromStream(bytes));
  EXPECT_EQ(s.columns, 3);
  // LineNumber was stored with an integer kind byte, so the boolean keeps its default.
  EXPECT_FALSE(s.lineNumber);
  EXPECT_EQ(s.align, haNone);
  EXPECT_EQ(s.header, "h");
}

}  // namespace
}  // namespace tamber
