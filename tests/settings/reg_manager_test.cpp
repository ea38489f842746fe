/*
 * Checks TRegManager and its TRegFiler objects, which read and write typed settings: booleans,
 * integers, strings, string lists, fonts and byte streams. Each declared item maps a name to a
 * section, a key and a default, and the items are held in the file given to SetIniFileName. Reads
 * see the file's current bytes and fall back to the default when a key is absent. Writes change
 * only the keys involved, and Update holds the file so that its writes are saved once at the end.
 * Undeclared names and a missing file name show a message instead of failing, while a file that
 * cannot be replaced raises SettingsWriteError and is left as it was.
 */
#include "settings/reg_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/bytes.h"
#include "encoding/file_io.h"
#include "fake_messages.h"
#include "support/temp_dir.h"

namespace tamber {
namespace {

// Each Add declares an item as name, section, key and default value. Filer("Taskbar") therefore
// works on the key TaskBar in [Config].
class RegManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetIniFileName(dir.File("tamber.ini"));
    manager.RegItems().Add({"Taskbar", "Config", "TaskBar", "1"});
    manager.RegItems().Add({"Flag", "Config", "Flag", "yes"});
    manager.RegItems().Add({"Count", "Config", "Count", "7"});
    manager.RegItems().Add({"Text", "Config", "Text", "dflt"});
    manager.RegItems().Add({"Sign1", "Config", "Sign1", "ignored"});
    manager.RegItems().Add({"Font", "Config", "Font", ""});
    manager.RegItems().Add({"Property", "Printer", "Property", ""});
  }
  // Puts bytes straight into the file, without going through the manager, to set up what it will
  // read.
  void SetFile(std::string_view bytes) { WriteFileAtomically(manager.IniFileName(), bytes); }
  std::string FileBytes() { return ReadWholeFile(manager.IniFileName()); }
  // Loads the file afresh and lists the keys of a section in file order.
  std::vector<std::string> Keys(std::string_view section) {
    return TIniFile::Load(manager.IniFileName()).SectionKeys(section);
  }

  // The members are built in declaration order, so messages exists before manager takes its
  // address.
  test::TempDir dir;
  test::CountingMessages messages;
  TRegManager manager{&messages};
};

// The value is parsed as an integer and only its low byte decides the result. "256" is 0x100, so
// its low byte is 0 and it reads false. "257" reads true, and so do "-1" and "$FF", whose low byte
// is 0xFF. Text that is no number reads as 0.
TEST_F(RegManagerTest, BooleansReadTheLowByteOfTheIntegerValue) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"1", true}, {"2", true}, {"0", false}, {"TRUE", false}, {"256", false},
               {"257", true}, {"-1", true}, {"$FF", true}, {"", false}, {"yes", false}};
  for (const Case& c : cases) {
    SetFile(std::string("[Config]\nFlag=") + c.text + "\n");
    EXPECT_EQ(manager.Filer("Flag").ReadBool(), c.value) << c.text;
  }
  SetFile("");
  EXPECT_TRUE(manager.Filer("Flag").ReadBool()) << "the default \"yes\" is normalised to 1";
  // None of these reads is an error, so no message appears.
  EXPECT_TRUE(messages.shown.empty());
}

// A missing key gives the default of 7. Blanks around the number are ignored and "$10" is hex,
// giving 16. A number that overflows int32, or one with trailing text, reads as 0 instead of a
// partial value.
TEST_F(RegManagerTest, IntegersThatAreNoNumberReadAsZero) {
  struct Case {
    const char* file;
    std::int32_t value;
  } cases[] = {{"", 7},
               {"[Config]\nCount=abc\n", 0},
               {"[Config]\nCount=  -12  \n", -12},
               {"[Config]\nCount=$10\n", 16},
               {"[Config]\nCount=2147483648\n", 0},
               {"[Config]\nCount=12abc\n", 0}};
  for (const Case& c : cases) {
    SetFile(c.file);
    EXPECT_EQ(manager.Filer("Count").ReadInteger(), c.value) << c.file;
  }
}

// A boolean is written as "1", and the smallest int32 is written in full. Writing it as
// -2147483647 - 1 avoids a literal that would not fit in int before the minus sign is applied.
TEST_F(RegManagerTest, ScalarsAreWrittenInTheirTextForms) {
  SetFile("[Config]\r\nOther=x\r\n");
  manager.Filer("Flag").WriteBool(true);
  manager.Filer("Count").WriteInteger(-2147483647 - 1);
  manager.Filer("Text").WriteString("a\\b");
  EXPECT_EQ(FileBytes(), "[Config]\r\nOther=x\r\nFlag=1\r\nCount=-2147483648\r\nText=a\\b\r\n");
  EXPECT_EQ(manager.Filer("Text").ReadString(), "a\\b");
  SetFile("");
  // With the file emptied, the string read falls back to its declared default.
  EXPECT_EQ(manager.Filer("Text").ReadString(), "dflt");
}

// A list is stored as Ident_ItemCount followed by Ident_Item0 to Ident_Item(n-1). Writing a
// shorter list deletes the items past the new count. Writing an empty list also deletes the count,
// which leaves [Config] with no keys.
TEST_F(RegManagerTest, StringListsShrinkWithoutStaleItems) {
  manager.Filer("Sign1").WriteStrings({"a", "b", "c"});
  EXPECT_EQ(Keys("Config"),
            (std::vector<std::string>{"Sign1_ItemCount", "Sign1_Item0", "Sign1_Item1", "Sign1_Item2"}));
  // ReadStrings replaces the list's contents, so "stale" must be gone afterwards.
  std::vector<std::string> list{"stale"};
  manager.Filer("Sign1").ReadStrings(list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));

  manager.Filer("Sign1").WriteStrings({"only"});
  EXPECT_EQ(Keys("Config"), (std::vector<std::string>{"Sign1_ItemCount", "Sign1_Item0"}));
  manager.Filer("Sign1").WriteStrings({});
  EXPECT_TRUE(Keys("Config").empty());
}

// The count says 3, so items 0 and 1 read as empty strings and item 2 reads as "z". Item7 is
// beyond the count and is ignored when reading.
TEST_F(RegManagerTest, StringListItemsMissingFromTheFileReadEmpty) {
  SetFile("[Config]\nSign1_ItemCount=3\nSign1_Item2=z\nSign1_Item7=stray\n");
  std::vector<std::string> list;
  manager.Filer("Sign1").ReadStrings(list);
  EXPECT_EQ(list, (std::vector<std::string>{"", "", "z"}));
  // Writing removes every item beyond the new count, even one the old count did not cover.
  manager.Filer("Sign1").WriteStrings({"x"});
  EXPECT_EQ(Keys("Config"), (std::vector<std::string>{"Sign1_ItemCount", "Sign1_Item0"}));
}

// A count larger than kMaxStringListItems is cut to that limit, and the items missing from the
// file read as empty strings.
TEST_F(RegManagerTest, AHugeListCountIsReadUpToTheLimit) {
  SetFile("[Config]\nSign1_ItemCount=99999999\nSign1_Item0=a\n");
  std::vector<std::string> list;
  manager.Filer("Sign1").ReadStrings(list);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kMaxStringListItems));
  EXPECT_EQ(list[0], "a");
}

// An item holding CR LF or '=' is still stored under one key and reads back unchanged.
TEST_F(RegManagerTest, MultiLineListItemsStayOneKeyEach) {
  manager.Filer("Sign1").WriteStrings({"first\r\nsecond", "x=y"});
  EXPECT_EQ(Keys("Config"), (std::vector<std::string>{"Sign1_ItemCount", "Sign1_Item0", "Sign1_Item1"}));
  std::vector<std::string> list;
  manager.Filer("Sign1").ReadStrings(list);
  EXPECT_EQ(list, (std::vector<std::string>{"first\r\nsecond", "x=y"}));
}

// A font is stored in the five keys Font_FontName, Font_FontSize, Font_FontColor, Font_FontStyle
// and Font_FontCharset. A colour that has a name, like clWindowText, is written as that name.
TEST_F(RegManagerTest, FontsRoundTripThroughFiveKeys) {
  const TFontData font{"\x82\x6c\x82\x72 Gothic", 14, clWindowText, fsBold | fsUnderline, 128};
  manager.Filer("Font").WriteFont(font);
  EXPECT_EQ(TIniFile::Load(manager.IniFileName()).ReadValue("Config", "Font_FontColor"), "clWindowText");
  TFontData read;
  manager.Filer("Font").ReadFont(read);
  EXPECT_EQ(read, font);

  // "$00123456" is read as a hex colour, and a size that is no number reads as 0. Keys missing
  // from the file leave those fields of the font unchanged.
  SetFile("[Config]\nFont_FontColor=$00123456\nFont_FontSize=abc\n");
  manager.Filer("Font").ReadFont(read);
  EXPECT_EQ(read.Color, 0x123456);
  EXPECT_EQ(read.Size, 0);
  EXPECT_EQ(read.Name, font.Name) << "missing keys keep the current value";
  // Unlike the size, a colour that cannot be parsed keeps the font's previous colour.
  SetFile("[Config]\nFont_FontColor=no colour\n");
  manager.Filer("Font").ReadFont(read);
  EXPECT_EQ(read.Color, 0x123456);
}

// A stream is written as Property_c, holding the line count, and Property_d0, d1 and so on, each
// holding 64 hex digits, which is 32 bytes. 65 bytes therefore make lines of 32, 32 and 1 byte, so
// the count is "3".
TEST_F(RegManagerTest, StreamsAreStoredAs64DigitLines) {
  std::string bytes;
  // The bytes are 0, 7, 14, 21 and so on, giving "00070E15". The last byte is 64*7 = 448, which
  // wraps to 448 - 256 = 192, or C0.
  for (int i = 0; i < 65; ++i) bytes += static_cast<char>(i * 7);
  manager.Filer("Property").WriteStream(bytes);
  const TIniFile ini = TIniFile::Load(manager.IniFileName());
  EXPECT_EQ(ini.ReadValue("Printer", "Property_c"), "3");
  EXPECT_EQ(ini.ReadValue("Printer", "Property_d0")->size(), 64u);
  EXPECT_EQ(ini.ReadValue("Printer", "Property_d0")->substr(0, 8), "00070E15");
  EXPECT_EQ(ini.ReadValue("Printer", "Property_d2"), "C0");
  EXPECT_EQ(test::ToHex(manager.Filer("Property").ReadStream()), test::ToHex(bytes));

  // Writing a shorter stream removes the lines it no longer needs, and an empty stream removes
  // every key of the stream.
  manager.Filer("Property").WriteStream("\x01");
  EXPECT_EQ(Keys("Printer"), (std::vector<std::string>{"Property_c", "Property_d0"}));
  EXPECT_EQ(manager.Filer("Property").ReadStream(), "\x01");
  manager.Filer("Property").WriteStream("");
  EXPECT_TRUE(Keys("Printer").empty());
}

// Reading goes 41, then "zz" gives 00, and the lone "4" is dropped. Next comes d1 with 42. d2 is
// missing, so d3 is never read, even though the count says 5.
TEST_F(RegManagerTest, DamagedStreamLinesReadAsZeroBytes) {
  SetFile("[Printer]\nProperty_c=5\nProperty_d0=41zz4\nProperty_d1=42\nProperty_d3=43\n");
  // Non-hex pairs give 0, a lone digit is dropped, the lines end at the first missing one.
  EXPECT_EQ(test::ToHex(manager.Filer("Property").ReadStream()), "41 00 42");
}

// Filer matches the item name ignoring case, and Item() returns the declared item with its
// declared spelling.
TEST_F(RegManagerTest, FilerFindsItemsIgnoringCase) {
  SetFile("[Config]\nTaskBar=0\n");
  EXPECT_FALSE(manager.Filer("taskbar").ReadBool());
  EXPECT_EQ(manager.Filer("TASKBAR").Item()->Name, "Taskbar");
  EXPECT_TRUE(messages.shown.empty());
}

// Each of the seven calls on an undeclared name shows one message and returns false, 0 or an empty
// string. The list and font passed in stay unchanged, and the file is not written.
TEST_F(RegManagerTest, UndeclaredNamesShowAMessageAndDoNothing) {
  SetFile("[Config]\nNope=5\n");
  std::vector<std::string> list{"kept"};
  TFontData font{"F", 9, 1, 0, 0};
  EXPECT_FALSE(manager.Filer("Nope").ReadBool());
  EXPECT_EQ(manager.Filer("Nope").ReadInteger(), 0);
  EXPECT_EQ(manager.Filer("Nope").ReadString(), "");
  manager.Filer("Nope").ReadStrings(list);
  manager.Filer("Nope").ReadFont(font);
  manager.Filer("Nope").WriteInteger(3);
  manager.Filer("Nope").WriteStrings({"x"});
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  EXPECT_EQ(font, (TFontData{"F", 9, 1, 0, 0}));
  EXPECT_EQ(FileBytes(), "[Config]\nNope=5\n");
  ASSERT_EQ(messages.shown.size(), 7u);
  EXPECT_EQ(messages.shown[0], "[' Nope '] is invalid.");
}

// With no file name, a read still returns the default but shows a message, and so does a write.
// Switching to rtReg makes the same failure name the Registry object instead.
TEST_F(RegManagerTest, NoFileNameShowsAMessage) {
  manager.SetIniFileName("");
  EXPECT_EQ(manager.Filer("Count").ReadInteger(), 7) << "the default, as with no file";
  manager.Filer("Count").WriteInteger(1);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"can not create Inifile object.",
                                                      "can not create Inifile object."}));
  manager.SetRegType(rtReg);
  manager.Filer("Count").WriteInteger(1);
  EXPECT_EQ(messages.shown.back(), "can not create Registry object.");
}

// The symlink points into /proc, where the temporary file beside the target cannot be made, so the
// write fails. The error text is the file name followed by a fixed suffix, and the file's bytes
// stay as they were.
TEST_F(RegManagerTest, ARefusedWriteRaisesAndLeavesTheFile) {
  // The temporary file cannot be made beside a file in /proc, even for root.
  const std::string link = dir.File("linked.ini");
  std::filesystem::create_symlink("/proc/version", link);
  manager.SetIniFileName(link);
  const std::string before = ReadWholeFile(link);
  try {
    manager.Filer("Count").WriteInteger(1);
    FAIL() << "no error";
  } catch (const SettingsWriteError& e) {
    EXPECT_EQ(std::string(e.what()), e.FileName() + " に書き込めません");
  }
  EXPECT_EQ(ReadWholeFile(link), before);
}

// A directory in place of the file cannot be read, so reads give the default. Writing refuses to
// replace something it could not read, and raises SettingsWriteError instead.
TEST_F(RegManagerTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  std::filesystem::create_directory(manager.IniFileName());  // reading it fails
  EXPECT_EQ(manager.Filer("Count").ReadInteger(), 7);
  EXPECT_THROW(manager.Filer("Count").WriteInteger(1), SettingsWriteError);
  EXPECT_TRUE(std::filesystem::is_directory(manager.IniFileName()));
}

// Inside Update, writes go to the held copy: the file on disk is unchanged, while reads already
// see the new value. The copy is saved when the lambda returns. If the lambda throws, the
// exception passes through and nothing is saved.
TEST_F(RegManagerTest, UpdateWritesOnceAtTheEndAndNothingWhenItFails) {
  SetFile("[Config]\nCount=1\n");
  manager.Update([&] {
    manager.Filer("Count").WriteInteger(2);
    EXPECT_EQ(FileBytes(), "[Config]\nCount=1\n");
    EXPECT_EQ(manager.Filer("Count").ReadInteger(), 2) << "reads see the held file";
  });
  EXPECT_EQ(FileBytes(), "[Config]\nCount=2\n");
  EXPECT_THROW(manager.Update([&] {
    manager.Filer("Count").WriteInteger(3);
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(FileBytes(), "[Config]\nCount=2\n");
}

}  // namespace
}  // namespace tamber
