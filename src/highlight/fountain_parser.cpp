/*
 * Tokenizes one row at a time from a private buffer padded with zero bytes. LoadRow or LoadText
 * copies the text and the carried state. Each Next then skips blanks and either resumes a token
 * carried from the previous row, continues an open bracket pair, or dispatches on the first byte
 * through charTable_, leaving the token between tokenStart_ and nextPos_. ParseRow drives Next
 * over a row, joined with the next row when it is folded, only to compute the state the next row
 * starts with: the open bracket, the parse state, and a token kind with an optional byte count
 * that straddles the fold. resumeTable_, indexed by token kind, picks the scanner that continues a
 * carried token, and derived parsers override DispatchToken, IsResumableKind and table entries.
 */
#include "highlight/fountain_parser.h"

#include <algorithm>
#include <cstring>

#include "encoding/dbcs.h"

namespace tamber {
namespace {

constexpr bool IsWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// ! $ % & * , - . / 0-9 ; = ? @ A-Z ^ _ a-z ~
constexpr std::array<bool, 256> MakeMailChars() {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("!$%&*,-./;=?@^_~")) t[c] = true;
  for (int c = 0; c < 256; ++c)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) t[c] = true;
  return t;
}
// # % & + - . / 0-9 : = ? A-Z _ a-z ~
constexpr std::array<bool, 256> MakeUrlChars() {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("#%&+-./:=?_~")) t[c] = true;
  for (int c = 0; c < 256; ++c)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) t[c] = true;
  return t;
}
// Built at compile time. Byte 0 is in neither table, so the mail and URL scans always stop at the
// zero padding.
constexpr std::array<bool, 256> kMailChars = MakeMailChars();
constexpr std::array<bool, 256> kUrlChars = MakeUrlChars();

// Uses the same lead ranges that BuildTables sends to ScanKanji.
constexpr bool IsKanjiLead(unsigned char b) { return (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The prefix is at p (the buffer is padded, so short prefixes never read past it).
bool HasPrefix(const unsigned char* p, std::string_view prefix) {
  return std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

}  // namespace

TFountainParser::TFountainParser(TFountain* fountain) : fountain_(fountain) {
  // Every scan reads the fountain's brackets or reserve words, so a null fountain is refused by
  // throwing.
  if (!fountain_) throw EFountainError("TFountainParser.Create need instance of TFountain");
  BuildTables();
  // Starting on an empty row with default state gives the pointers valid values, so Next before
  // any LoadRow just returns tokEnd.
  LoadRow({}, TRowAttributeData{});
}

int TFountainParser::CharBytes(const unsigned char* p) {
  // Returns 0 at an end byte, so a caller adding it never steps past the terminator. A lead byte
  // counts 2 only before a valid trail byte; a lead byte just before the terminator counts 1.
  if (IsEndByte(*p)) return 0;
  return (IsLeadByte(*p) && !IsEndByte(p[1]) && IsTrailByte(p[1])) ? 2 : 1;
}

void TFountainParser::BuildTables() {
  // Every byte defaults to ScanSymbol, a one-byte token; the entries below override digits, word
  // bytes, control bytes and the multibyte lead ranges.
  charTable_.fill(&TFountainParser::ScanSymbol);
  charTable_[0x00] = &TFountainParser::ScanZero;
  charTable_[0x09] = &TFountainParser::ScanTab;
  charTable_[0x0A] = &TFountainParser::ScanLF;
  charTable_[0x0D] = &TFountainParser::ScanCR;
  for (int c = '0'; c <= '9'; ++c) charTable_[c] = &TFountainParser::ScanNumber;
  for (int c = 'A'; c <= 'Z'; ++c) charTable_[c] = &TFountainParser::ScanWord;
  for (int c = 'a'; c <= 'z'; ++c) charTable_[c] = &TFountainParser::ScanWord;
  charTable_['_'] = &TFountainParser::ScanWord;
  charTable_[0x81] = &TFountainParser::ScanWideSymbol;
  for (int c = 0x84; c <= 0x87; ++c) charTable_[c] = &TFountainParser::ScanWideSymbol;
  charTable_[0x82] = &TFountainParser::ScanWideRun;
  charTable_[0x83] = &TFountainParser::ScanWideRun;
  for (int c = 0x88; c <= 0x9F; ++c) charTable_[c] = &TFountainParser::ScanKanji;
  for (int c = 0xE0; c <= 0xFC; ++c) charTable_[c] = &TFountainParser::ScanKanji;
  for (int c = 0xA1; c <= 0xA5; ++c) charTable_[c] = &TFountainParser::ScanHalfKanaSymbol;
  for (int c = 0xA6; c <= 0xDF; ++c) charTable_[c] = &TFountainParser::ScanHalfKana;

  // Kinds without a scanner resume as a one-byte symbol. A derived parser's constructor fills its
  // own kinds after this has run.
  resumeTable_.fill(&TFountainParser::ScanSymbol);
  resumeTable_[tokInteger] = &TFountainParser::ScanNumber;
  resumeTable_[tokFloat] = &TFountainParser::ScanNumber;
  resumeTable_[tokBracket] = &TFountainParser::ScanBracket;
  resumeTable_[tokComment] = &TFountainParser::ScanToLineEnd;
  // ResumeKeyword rescans as usual but keeps the kind tokReserved, because IsKeyword refuses a
  // continued token and could not look the word up again.
  resumeTable_[tokReserved] = &TFountainParser::ResumeKeyword;
  resumeTable_[tokAnk] = &TFountainParser::ScanWord;
  resumeTable_[tokWideSymbol] = &TFountainParser::ScanWideSymbol;
  for (int k = tokWideDigit; k <= tokKatakana; ++k) resumeTable_[k] = &TFountainParser::ScanWideRun;
  resumeTable_[tokKanji] = &TFountainParser::ScanKanji;
  resumeTable_[tokHalfKanaSymbol] = &TFountainParser::ScanHalfKanaSymbol;
  resumeTable_[tokHalfKana] = &TFountainParser::ScanHalfKana;
  resumeTable_[tokUrl] = &TFountainParser::ScanUrl;
  resumeTable_[tokMail] = &TFountainParser::ScanMail;
  resumeTable_[tokHex] = &TFountainParser::ScanHexDigits;
  resumeTable_[tokSingleQuoted] = &TFountainParser::ScanSingleQuoted;
  resumeTable_[tokDoubleQuoted] = &TFountainParser::ScanDoubleQuoted;
}

void TFountainParser::LoadText(std::string_view head, std::string_view tail, const TRowAttributeData& state) {
  buf_.clear();
  // The padding keeps every look-ahead past the row end, such as cursor_[1], HasPrefix and the
  // "#$" test, inside the buffer.
  buf_.reserve(head.size() + tail.size() + kEndPadding);
  buf_.append(head);
  buf_.append(tail);
  buf_.append(kEndPadding, '\0');
  rowStart_ = reinterpret_cast<const unsigned char*>(buf_.data());
  const unsigned char* p = rowStart_;
  while (!IsEndByte(*p)) ++p;
  // rowEnd_ is the first end byte, which may come before the end of head and tail; no scan moves
  // past it.
  rowEnd_ = p;
  cursor_ = tokenStart_ = nextPos_ = rowStart_;
  // Reset for each load because the old mark points into the previous buffer contents.
  mailFailsBefore_ = rowStart_;
  token_ = tokEnd;
  continued_ = false;
  tokenBracket_ = kNotParsed;
  rowAttribute_ = state.RowAttribute;
  prevRowAttribute_ = state.PrevRowAttribute;
  openBracket_ = state.OpenBracket;
  parseState_ = state.ParseState;
  splitBytes_ = state.SplitBytes;
  parseExtra_ = state.ParseExtra;
  // In the first Next a carried kind is resumed by count when SplitBytes is above 0, otherwise
  // through resumeTable_.
  carriedKind_ = state.OpenTokenKind;
  parseByte_ = state.ParseByte;
  carryText_ = state.CarryText;
}

void TFountainParser::LoadRow(std::string_view text, const TRowAttributeData& state) {
  LoadText(text, {}, state);
}

std::string_view TFountainParser::TokenText() const {
  // The span includes any opener consumed by a test, for example the "//" of a comment.
  return {reinterpret_cast<const char*>(tokenStart_), static_cast<std::size_t>(nextPos_ - tokenStart_)};
}

TTokenKind TFountainParser::Next() {
  // Once at the row end, every call returns tokEnd and drops any carried token, which ends
  // ParseRow's loop.
  if (nextPos_ >= rowEnd_) {
    tokenStart_ = cursor_ = nextPos_ = rowEnd_;
    continued_ = false;
    carriedKind_ = 0;
    splitBytes_ = 0;
    return token_ = tokEnd;
  }
  // Blanks at the start of a row belong to a bracket range or a string that
  // runs on into it, and a carried byte count starts at the row start.
  const bool runs_on = openBracket_ >= 0 ||
                       (carriedKind_ != 0 && (splitBytes_ > 0 || IsResumableKind(carriedKind_)));
  if (!runs_on) SkipBlanks();
  cursor_ = tokenStart_ = nextPos_;
  // Marks a token begun on an earlier row: ScanQuoted then skips no opening quote, and IsKeyword
  // refuses the token.
  continued_ = carriedKind_ != 0;
  if (IsEndByte(*cursor_)) token_ = tokEnd;
  else if (carriedKind_ != 0) ResumeCarried();
  else if (openBracket_ >= 0) ScanBracket();
  else DispatchToken();
  // Every token but the end moves on, whatever an operation did, so a row
  // can never be scanned forever.
  if (token_ != tokEnd && cursor_ == tokenStart_) cursor_ += CharBytes(cursor_);
  carriedKind_ = 0;
  splitBytes_ = 0;
  // nextPos_ never moves back, so the next token starts at or after this one's end.
  nextPos_ = std::max(cursor_, tokenStart_);
  return token_;
}

void TFountainParser::SkipBlanks() {
  while (nextPos_ < rowEnd_) {
    const unsigned char b = *nextPos_;
    // Bytes 1 to 8 and 10 to 32 are blanks. A tab stays a token of its own (ScanTab), and byte 0
    // is never skipped.
    if ((b >= 1 && b <= 8) || (b >= 10 && b <= 32)) ++nextPos_;
    else break;
  }
}

void TFountainParser::DispatchToken() {
  if (openBracket_ == kNoBracket && MatchBracketOpen()) ScanBracket();
  else RunCharTable();
}

bool TFountainParser::MatchBracketOpen() {
  const TFountainBracketCollection& brackets = fountain_->Brackets();
  const std::size_t room = static_cast<std::size_t>(rowEnd_ - cursor_);
  for (int i = 0; i < brackets.Count(); ++i) {
    const std::string& left = brackets.Items(i).LeftBracket();
    // The first pair in collection order whose opener matches wins; with "(" listed before "(*",
    // the opener "(*" is never recognised.
    if (left.empty() || left.size() > room || std::memcmp(cursor_, left.data(), left.size()) != 0) continue;
    openBracket_ = i;
    cursor_ += left.size();
    return true;
  }
  return false;
}

void TFountainParser::ScanBracket() {
  const TFountainBracketCollection& brackets = fountain_->Brackets();
  if (openBracket_ < 0 || openBracket_ >= brackets.Count() ||
      brackets.Items(openBracket_).RightBracket().empty()) {
    // A pair that cannot close colours nothing and is not left open.
    token_ = tokEnd;
    openBracket_ = kNoBracket;
    return;
  }
  token_ = tokBracket;
  tokenBracket_ = openBracket_;
  const std::string& right = brackets.Items(openBracket_).RightBracket();
  // Steps by CharBytes so that a closer byte inside a two-byte character is not taken as the
  // closer. Finding the closer ends the pair; otherwise the token runs to the row end and the pair
  // stays open.
  const unsigned char first = static_cast<unsigned char>(right[0]);
  while (cursor_ < rowEnd_) {
    if (*cursor_ == first && right.size() <= static_cast<std::size_t>(rowEnd_ - cursor_) &&
        std::memcmp(cursor_, right.data(), right.size()) == 0) {
      cursor_ += right.size();
      openBracket_ = kNoBracket;
      return;
    }
    cursor_ += CharBytes(cursor_);
  }
}

bool TFountainParser::MatchMail() {
  // A failed match from s ran to the first non-mail byte f; every start in
  // [s, f) fails the same way, so those are answered at once (linear rows).
  if (cursor_ < mailFailsBefore_) return false;
  // A start on '@' is refused, so a match needs at least one mail byte before the '@'.
  if (!kMailChars[*cursor_] || *cursor_ == '@') return false;
  bool at = false;
  for (const unsigned char* p = cursor_;; ++p) {
    const unsigned char b = *p;
    if (!kMailChars[b]) {
      mailFailsBefore_ = p;
      return false;
    }
    if (b == '@') {
      at = true;
    } else if (b == '.' && at) {
      cursor_ = p + 1;
      return true;
    }
  }
}

void TFountainParser::ScanMail() {
  token_ = tokMail;
  while (kMailChars[*cursor_]) ++cursor_;
}

bool TFountainParser::MatchUrl() {
  std::string_view prefix;
  switch (*cursor_) {
    case 'f': prefix = "ftp:"; break;
    case 'h':
      if (HasPrefix(cursor_, "http:")) prefix = "http:";
      else prefix = "https:";
      break;
    case 'w': prefix = "www."; break;
    default: return false;
  }
  if (!HasPrefix(cursor_, prefix)) return false;
  cursor_ += prefix.size();
  return true;
}

void TFountainParser::ScanUrl() {
  token_ = tokUrl;
  while (kUrlChars[*cursor_]) ++cursor_;
}

void TFountainParser::ResumeKeyword() {
  RunCharTable();
  token_ = tokReserved;
}

void TFountainParser::ScanZero() { token_ = tokEnd; }

void TFountainParser::ScanTab() {
  token_ = tokTab;
  ++cursor_;
}

void TFountainParser::ScanLF() {
  token_ = tokEnd;
  ++cursor_;
}

void TFountainParser::ScanCR() {
  token_ = tokEnd;
  ++cursor_;
  // A CR LF pair is consumed as a single end.
  if (*cursor_ == '\n') ++cursor_;
}

void TFountainParser::ScanToLineEnd() {
  token_ = tokComment;
  cursor_ = std::max(cursor_, rowEnd_);
}

void TFountainParser::ScanHexDigits() {
  token_ = tokHex;
  SkipHexDigits();
}

void TFountainParser::SkipExponentRest() {
  // A sign counts only before a digit: "1e+x" gives the float "1e", and the '+' becomes a symbol.
  if ((*cursor_ == '+' || *cursor_ == '-') && IsDigit(cursor_[1])) {
    ++cursor_;
    SkipDigits();
  } else {
    SkipDigits();
  }
}

void TFountainParser::ScanNumber() {
  token_ = tokInteger;
  SkipDigits();
  const unsigned char c = *cursor_;
  // For example, "3.14e-2" is one float through the exponent, "3.e5" is a float, and in "3.x" the
  // integer "3" is followed by the symbol ".".
  if (c == '.') {
    const unsigned char n = cursor_[1];
    if (IsDigit(n)) {
      token_ = tokFloat;
      ++cursor_;
      SkipDigits();
      if (*cursor_ == 'E' || *cursor_ == 'e') {
        ++cursor_;
        SkipExponentRest();
      }
    } else if (n == 'E' || n == 'e') {
      token_ = tokFloat;
      cursor_ += 2;
      SkipExponentRest();
    }
    // Otherwise the period is a symbol of its own and the digits stay an integer.
  } else if (c == 'E' || c == 'e') {
    token_ = tokFloat;
    ++cursor_;
    SkipExponentRest();
  }
}

void TFountainParser::ScanWord() {
  token_ = tokAnk;
  while (IsWordByte(*cursor_)) ++cursor_;
}

void TFountainParser::ScanWideSymbol() {
  token_ = tokWideSymbol;
  const unsigned char lead = cursor_[0];
  const unsigned char trail = cursor_[1];
  if (IsEndByte(trail) || !IsTrailByte(trail)) {
    // A lead byte at the row end, or before a byte that cannot trail it, is one byte.
    if (IsLeadByte(lead)) ++cursor_;
    return;
  }
  // When no range applies the cursor stays put, and Next's forward step then takes the whole
  // character as one token.
  bool symbol = lead == 0x81 || (lead >= 0x84 && lead <= 0x87);
  if (lead == 0x83) symbol = trail >= 0x97 && trail <= 0xF0;
  if (lead == 0x82)
    symbol = (trail >= 0x40 && trail <= 0x4E) || (trail >= 0x59 && trail <= 0x5F) ||
             (trail >= 0x7A && trail <= 0x80) || (trail >= 0x9B && trail <= 0x9E) || trail >= 0xF2;
  if (symbol) cursor_ += 2;
}

void TFountainParser::ScanWideRun() {
  // The lead byte is consumed here; run then consumes the trail byte and every further two-byte
  // character its test accepts.
  const unsigned char lead = *cursor_++;
  const unsigned char t = *cursor_;
  auto run = [this](TTokenKind kind, auto member) {
    token_ = kind;
    ++cursor_;  // the first trail byte
    while (member(cursor_[0], cursor_[1])) cursor_ += 2;
  };
  // Lets hiragana and katakana runs continue through the two pairs it accepts, instead of ending
  // at them.
  auto prolonged = [](unsigned char a, unsigned char b) { return a == 0x81 && (b == 0x5B || b == 0x7C); };
  if (lead == 0x82) {
    if (t >= 0x4F && t <= 0x58) {
      run(tokWideDigit, [](unsigned char a, unsigned char b) {
        return (a == 0x82 && b >= 0x4F && b <= 0x58) || (a == 0x81 && (b == 0x43 || b == 0x44));
      });
    } else if ((t >= 0x60 && t <= 0x79) || (t >= 0x81 && t <= 0x9A)) {
      run(tokWideAlpha, [](unsigned char a, unsigned char b) {
        return a == 0x82 && ((b >= 0x60 && b <= 0x79) || (b >= 0x81 && b <= 0x9A));
      });
    } else if (t >= 0x9F && t <= 0xF1) {
      run(tokHiragana, [&](unsigned char a, unsigned char b) {
        return (a == 0x82 && b >= 0x9F && b <= 0xF1) || prolonged(a, b);
      });
    } else if (t >= 0x40) {
      token_ = tokWideSymbol;
      ++cursor_;
    } else {
      token_ = tokSymbol;  // a lead byte without a trail byte
    }
  } else if (lead == 0x83) {
    if (t >= 0x40 && t <= 0x96) {
      run(tokKatakana, [&](unsigned char a, unsigned char b) {
        return (a == 0x83 && b >= 0x40 && b <= 0x96) || prolonged(a, b);
      });
    } else if (t >= 0x97 && t <= 0xF0) {
      token_ = tokWideSymbol;
      ++cursor_;
    } else {
      token_ = tokSymbol;
    }
  } else {
    // Resumed on a byte that does not start a wide run: one character.
    token_ = tokSymbol;
    // Steps back over the lead byte so that CharBytes measures the whole character from its first
    // byte.
    --cursor_;
    cursor_ += CharBytes(cursor_);
  }
}

void TFountainParser::ScanKanji() {
  token_ = tokKanji;
  // A byte below 0x40 after a lead, the terminator included, is not taken as a trail, and byte 0
  // is no lead, so the loop stops at the row end.
  while (IsKanjiLead(*cursor_)) {
    ++cursor_;
    if (*cursor_ >= 0x40) ++cursor_;
  }
}

void TFountainParser::ScanHalfKanaSymbol() {
  token_ = tokHalfKanaSymbol;
  ++cursor_;
}

void TFountainParser::ScanHalfKana() {
  token_ = tokHalfKana;
  while (*cursor_ >= 0xA6 && *cursor_ <= 0xDF) ++cursor_;
}

void TFountainParser::ScanSymbol() {
  token_ = tokSymbol;
  if (!IsEndByte(*cursor_)) ++cursor_;
}

void TFountainParser::ScanQuoted(TTokenKind kind, unsigned char quote) {
  token_ = kind;
  // A string resumed on a new row starts inside it, so no opening quote is skipped.
  if (!continued_) ++cursor_;  // the opening quote
  while (!IsEndByte(*cursor_)) {
    if (*cursor_ == quote) {
      ++cursor_;
      if (*cursor_ != quote) return;  // closed; a doubled quote is part of the string
      ++cursor_;
    } else {
      cursor_ += CharBytes(cursor_);
    }
  }
}

void TFountainParser::ScanSingleQuoted() { ScanQuoted(tokSingleQuoted, '\''); }
void TFountainParser::ScanDoubleQuoted() { ScanQuoted(tokDoubleQuoted, '"'); }

void TFountainParser::ResumeCarried() {
  if (splitBytes_ > 0) {
    token_ = carriedKind_;
    // Resumes by count without scanning: if the fold cuts "abcdef" after "abc", 3 is carried and
    // this row's token is "def", clipped to the row.
    cursor_ = std::min(cursor_ + splitBytes_, rowEnd_);
    if (token_ == tokBracket) {
      // The remaining bytes of a closer that the fold cut end the pair, so the pair is closed
      // here.
      tokenBracket_ = openBracket_;
      openBracket_ = kNoBracket;
    }
  } else {
    (this->*resumeTable_[carriedKind_])();
  }
  carriedKind_ = 0;
  splitBytes_ = 0;
}

bool TFountainParser::IsKeyword() const {
  // A continued token's text starts in mid-word, so it is never looked up; ParseRow promotes such
  // a word before the fold instead.
  if (continued_) return false;
  if (token_ == tokEnd || token_ == tokBracket || token_ == tokComment) return false;
  return fountain_->ReserveWordList().Contains(TokenText());
}

void TFountainParser::PromoteKeyword(TTokenKind& kind) const {
  if (IsKeyword()) kind = tokReserved;
}

bool TFountainParser::IsResumableKind(TTokenKind kind) const {
  return kind == tokComment || kind == tokSingleQuoted || kind == tokDoubleQuoted;
}

// Matches word at cursor_ without ASCII case and only at a word boundary: "END" matches "end;" but
// not "ending". cursor_ moves only on success.
bool TFountainParser::MatchWord(std::string_view word) {
  const unsigned char* p = cursor_;
  for (const char w : word) {
    unsigned char b = *p;
    if (b >= 'a' && b <= 'z') b = b - 'a' + 'A';
    unsigned char c = static_cast<unsigned char>(w);
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (b != c || IsEndByte(*p)) return false;
    ++p;
  }
  if (IsWordByte(*p)) return false;
  cursor_ = p;
  return true;
}

void TFountainParser::ParseRow(std::string_view row, TRowAttribute attr, const std::string_view* next,
                               TRowAttribute next_attr, TRowAttributeData& state) {
  // A line comment that runs on from the row before covers this whole row.
  if (IsWholeRowKind(state.OpenTokenKind)) {
    // Only a folded row passes the kind on; a row that ends its line drops it.
    if (attr != raFolded) state.OpenTokenKind = 0;
    state.SplitBytes = 0;
    return;
  }
  const int length = static_cast<int>(row.size());
  if (row.find_first_not_of(' ') == std::string_view::npos) {
    // Blank rows keep the state (a block comment stays open over them), but a
    // token carried in ends with the line: a string does not run past a line break.
    if (attr != raFolded) {
      state.OpenTokenKind = 0;
      state.SplitBytes = 0;
    }
    return;
  }
  // A folded row is scanned joined with the next row so that a token crossing the fold is seen
  // whole; only tokens starting before length belong to this row.
  const bool joined = attr == raFolded && next != nullptr;
  LoadText(row, joined ? *next : std::string_view(), state);
  int bracket = state.OpenBracket;
  int parse_state = state.ParseState;
  TTokenKind kind = 0;
  bool straddles = false;
  // Each token that ends within the row commits its state. The first token reaching past length
  // stops the loop, and bracket and parse_state keep the values seen at that token.
  while (Next() != tokEnd) {
    kind = token_;
    state.OpenBracket = openBracket_;
    if (kind == tokBracket) bracket = tokenBracket_;
    parse_state = parseState_;
    // For a row of 10 bytes, a 5-byte token at offset 8 ends at 13, past 10, so it straddles the
    // fold by 3.
    if (TokenOffset() + TokenSize() > length) {
      straddles = true;
      break;
    }
    state.ParseState = parseState_;
    state.ParseByte = parseByte_;
  }
  state.SplitBytes = 0;
  state.OpenTokenKind = 0;
  if (!straddles) return;
  if (TokenOffset() >= length) {
    // The last token starts on the next row, which scans it itself.
    state.OpenBracket = kNoBracket;
    return;
  }
  const int split = TokenOffset() + TokenSize() - length;
  state.ParseState = parse_state;
  if (kind == tokBracket) {
    // kNoBracket here means the straddling token closed its pair inside the next row, so the pair
    // is left open for that row. If the fold cuts the closer itself (for "*)" with only '*' on
    // this row, split 1 < 2), the tail length is carried too.
    if (state.OpenBracket == kNoBracket) {
      // The pair closes on the next row.
      state.OpenBracket = bracket;
      const std::string& right = fountain_->Brackets().Items(bracket).RightBracket();
      if (split < static_cast<int>(right.size())) {
        // The closing bracket itself is split by the fold.
        state.OpenTokenKind = tokBracket;
        state.SplitBytes = split;
      }
    }
    return;
  }
  // Resolved now, while the word is whole in the joined buffer.
  PromoteKeyword(kind);
  state.OpenTokenKind = kind;
  // True when the token ended before the end of the joined text, so its end on the next row is
  // known.
  const bool ends_inside = nextPos_ < rowEnd_;
  const bool next_row_ends_line = joined && next_attr != raFolded;
  // A token whose end is known is resumed by its byte count. That holds for a
  // string that closes on the next row too: rescanning it from the row start
  // would pair a doubled quote split by the fold differently.
  if (ends_inside || (!IsResumableKind(kind) && next_row_ends_line)) state.SplitBytes = split;
  // The count must fit the stored byte; a longer rest is resumed by scanning.
  if (state.SplitBytes > kMaxStateByte) state.SplitBytes = 0;
}

void TFountainParser::ParseRow(int row, const TRowAttributeStringList& rows, TRowAttributeData& state) {
  const TRowAttribute attr = rows.RowAttribute(row);
  // The next row is passed only when it exists; the last row is parsed alone, with raNone for the
  // missing next row.
  if (row + 1 < rows.Count()) {
    const std::string_view next = rows.RowView(row + 1);
    ParseRow(rows.RowView(row), attr, &next, rows.RowAttribute(row + 1), state);
  } else {
    ParseRow(rows.RowView(row), attr, nullptr, raNone, state);
  }
}

}  // namespace tamber
