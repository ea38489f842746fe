/*
 * Defines the Pascal, C and NC fountains and the parsers they create. Each fountain constructor
 * wires its colours and registers file extensions, comment bracket pairs and reserve words, and
 * CreateParser returns the matching parser. Each parser constructor rebinds entries of the byte
 * table and the resume table, so scanning reaches its own operations. Word and number scans read
 * and change parseState_ to follow property declarations and asm blocks. TokenColor tries the
 * kinds specific to a fountain first and then falls back to LanguageColor.
 */
#include "highlight/language_fountains.h"

namespace tamber {
namespace {

// The TDelphiFountain constructor loads these into ReserveWordList, which is the list that
// IsKeyword matches tokens against.
const char* const kDelphiWords[] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "case",
    "cdecl", "class", "const", "constructor", "default", "destructor", "dispid", "dispinterface", "div",
    "do", "downto", "dynamic", "else", "end", "except", "export", "exports", "external", "far", "file",
    "finalization", "finally", "for", "forward", "function", "goto", "if", "implementation", "in",
    "inherited", "initialization", "inline", "interface", "is", "label", "library", "message", "mod",
    "near", "nil", "nodefault", "not", "object", "of", "or", "out", "overload", "override", "packed",
    "pascal", "private", "procedure", "program", "property", "protected", "public", "published", "raise",
    "readonly", "record", "register", "repeat", "resident", "resourcestring", "safecall", "set", "shl",
    "shr", "stdcall", "stored", "string", "then", "threadvar", "to", "try", "type", "unit", "until", "uses",
    "var", "virtual", "while", "with", "writeonly", "xor",
};

// The colour of the parser's current token by the table the language
// fountains share; the fountain-specific kinds are handled by the callers.
const TFountainColor* LanguageColor(const TFountainParser& p, TLanguageFountain& f) {
  // The keyword test comes before the kind, so a listed word takes the Reserve colour whatever
  // kind it was scanned as.
  if (p.IsKeyword()) return &f.Reserve();
  const TTokenKind kind = p.Token();
  switch (kind) {
    case tokSymbol: return &f.Symbol();
    case tokInteger:
    case tokFloat:
    case tokHex: return &f.Int();
    case tokBracket:
      // TokenBracket indexes Brackets in the order they were added; for Pascal, 0 is the brace
      // pair and 1 is the parenthesis-star pair. Any index outside the list gives null, which
      // means the editor's own colours.
      if (p.TokenBracket() >= 0 && p.TokenBracket() < f.Brackets().Count())
        return &f.Brackets().Items(p.TokenBracket()).ItemColor();
      return nullptr;
    case tokComment: return &f.Comment();
    case tokReserved: return &f.Reserve();
    case tokAnk: return &f.Ank();
    case tokSingleQuoted: return &f.Str();
    default:
      // This range test relies on the kinds from tokWideSymbol to tokHalfKana being consecutive
      // values.
      if (kind >= tokWideSymbol && kind <= tokHalfKana) return &f.DBCS();
      return nullptr;
  }
}

}  // namespace

// ---- fountains

TLanguageFountain::TLanguageFountain() {
  // Each colour is wired so that its changes reach the fountain; ForEachColor must visit the same
  // six colours.
  for (TFountainColor* c : {&ank_, &comment_, &dbcs_, &int_, &str_, &symbol_}) WireColor(*c);
}

void TLanguageFountain::ForEachColor(const std::function<void(TFountainColor&)>& visit) {
  TFountain::ForEachColor(visit);
  // The base colours are visited first; the derived fountains then append their own after this
  // call.
  for (TFountainColor* c : {&ank_, &comment_, &dbcs_, &int_, &str_, &symbol_}) visit(*c);
}

TDelphiFountain::TDelphiFountain() {
  WireColor(asmBlock_);
  for (const char* ext : {".pas", ".dpr", ".inc"}) FileExtList().Add(ext);
  // The order of these calls fixes the bracket indexes that TokenBracket reports.
  Brackets().Add("{", "}");
  Brackets().Add("(*", "*)");
  for (const char* w : kDelphiWords) ReserveWordList().Add(w);
}

std::unique_ptr<TFountainParser> TDelphiFountain::CreateParser() {
  return std::make_unique<TDelphiFountainParser>(this);
}

void TDelphiFountain::ForEachColor(const std::function<void(TFountainColor&)>& visit) {
  TLanguageFountain::ForEachColor(visit);
  visit(asmBlock_);
}

TCFountain::TCFountain() {
  WireColor(preProcessor_);
  for (const char* ext : {".cpp", ".c", ".hpp", ".h"}) FileExtList().Add(ext);
  Brackets().Add("/*", "*/");
}

std::unique_ptr<TFountainParser> TCFountain::CreateParser() {
  return std::make_unique<TCFountainParser>(this);
}

void TCFountain::ForEachColor(const std::function<void(TFountainColor&)>& visit) {
  TLanguageFountain::ForEachColor(visit);
  visit(preProcessor_);
}

TNCFountain::TNCFountain() {
  for (const char* ext : {".nc", ".dat"}) FileExtList().Add(ext);
  Brackets().Add("(", ")");
  // The NC fountain's only reserve word is "%".
  ReserveWordList().Add("%");
}

std::unique_ptr<TFountainParser> TNCFountain::CreateParser() {
  return std::make_unique<TNCFountainParser>(this);
}

// ---- shared parser parts

TPropertyParser::TPropertyParser(TFountain* fountain) : TFountainParser(fountain) {
  // A derived member pointer must be cast down to TScanOp; the tables call it only on
  // TPropertyParser objects, which built them.
  charTable_[';'] = static_cast<TScanOp>(&TPropertyParser::ScanSemicolon);
  charTable_['\''] = &TPropertyParser::ScanSingleQuoted;
  charTable_['/'] = static_cast<TScanOp>(&TPropertyParser::ScanSlash);
}

bool TPropertyParser::MatchPropertyStart() {
  // Testing the first byte spares most words a call to MatchWord. The match is a whole word and
  // ignores case, so "PROPERTY" enters state 1 and "properties" does not.
  if ((*cursor_ != 'p' && *cursor_ != 'P') || !MatchWord("property")) return false;
  token_ = tokAnk;
  parseState_ = 1;
  return true;
}

bool TPropertyParser::ScanPropertyWord() {
  // MatchWord moves the cursor only on success, so a failed try leaves the cursor where the next
  // word can be tried.
  for (const char* w : {"index", "read", "write"}) {
    if (MatchWord(w)) {
      token_ = tokReserved;
      return true;
    }
  }
  for (const char* w : {"end", "function", "private", "procedure", "protected", "public", "published"}) {
    if (MatchWord(w)) {
      token_ = tokAnk;
      // These words end a declaration that had no semicolon, e.g. a property line followed by
      // "procedure".
      parseState_ = 0;
      return true;
    }
  }
  return false;
}

void TPropertyParser::ScanSemicolon() {
  // Only state 1 is reset, so a ";" inside a Pascal asm block (state 2) keeps the block open.
  if (parseState_ == 1) parseState_ = 0;
  ScanSymbol();
}

void TPropertyParser::ScanSlash() {
  // A lone "/" is a symbol; "//" makes the rest of the row a single token.
  if (cursor_[1] == '/') ScanToLineEnd();
  else ScanSymbol();
}

// ---- Pascal

TDelphiFountainParser::TDelphiFountainParser(TDelphiFountain* fountain) : TPropertyParser(fountain) {
  charTable_['#'] = static_cast<TScanOp>(&TDelphiFountainParser::ScanCharCode);
  charTable_['$'] = static_cast<TScanOp>(&TDelphiFountainParser::ScanDollarHex);
  // These entries resume a token kind carried over from a folded row. tokAsm resumes through
  // ScanWord, which relabels the token while parseState_ is kAsm.
  resumeTable_[tokCharCode] = static_cast<TScanOp>(&TDelphiFountainParser::ScanCharCodeDigits);
  resumeTable_[tokCharCodeHex] = static_cast<TScanOp>(&TDelphiFountainParser::ScanCharCodeHexDigits);
  resumeTable_[tokAsm] = static_cast<TScanOp>(&TDelphiFountainParser::ScanWord);
}

void TDelphiFountainParser::ScanCharCode() {
  ++cursor_;  // "#"
  // "#$0D" is scanned as tokCharCodeHex and "#13" as tokCharCode; a "#" with no digits after it is
  // still a tokCharCode.
  if (*cursor_ == '$') {
    ++cursor_;
    ScanCharCodeHexDigits();
  } else {
    ScanCharCodeDigits();
  }
}

void TDelphiFountainParser::ScanCharCodeDigits() {
  token_ = tokCharCode;
  SkipDigits();
}

void TDelphiFountainParser::ScanCharCodeHexDigits() {
  token_ = tokCharCodeHex;
  SkipHexDigits();
}

void TDelphiFountainParser::ScanDollarHex() {
  // The token kind after "$" is whatever the base hex scan sets.
  ++cursor_;  // "$"
  ScanHexDigits();
}

void TDelphiFountainParser::ScanWord() {
  const unsigned char c = *cursor_;
  // In state kProperty, a word that is not a property word falls through to the base scan.
  switch (parseState_) {
    case TDelphiFountain::kNormal:
      if ((c == 'a' || c == 'A') && MatchWord("asm")) {
        token_ = tokAnk;
        parseState_ = TDelphiFountain::kAsm;
        return;
      }
      if (MatchPropertyStart()) return;
      break;
    case TDelphiFountain::kProperty:
      if (ScanPropertyWord()) return;
      break;
    case TDelphiFountain::kAsm:
      // Only a whole "end" closes the block, so "endif" stays inside it. The closing end is
      // tokAnk, and that lets IsKeyword reserve it.
      if (MatchWord("end")) {
        token_ = tokAnk;
        parseState_ = TDelphiFountain::kNormal;
        return;
      }
      TFountainParser::ScanWord();
      // The base scan finds the word's length; relabelling it makes TokenColor choose AsmBlock.
      token_ = tokAsm;
      return;
  }
  TFountainParser::ScanWord();
}

void TDelphiFountainParser::ScanNumber() {
  TFountainParser::ScanNumber();
  // Numbers and symbols inside an asm block are relabelled the same way as words.
  if (parseState_ == TDelphiFountain::kAsm) token_ = tokAsm;
}

void TDelphiFountainParser::ScanSymbol() {
  TFountainParser::ScanSymbol();
  if (parseState_ == TDelphiFountain::kAsm) token_ = tokAsm;
}

bool TDelphiFountainParser::IsKeyword() const {
  // Words of an asm block are never reserved (its closing end is).
  return token_ != tokAsm && TFountainParser::IsKeyword();
}

const TFountainColor* TDelphiFountainParser::TokenColor() const {
  // The cast holds because the constructor only accepts a TDelphiFountain.
  auto& f = static_cast<TDelphiFountain&>(*fountain_);
  if (!IsKeyword()) {
    // Pascal character codes take the string colour.
    if (token_ == tokCharCode || token_ == tokCharCodeHex) return &f.Str();
    if (token_ == tokAsm) return &f.AsmBlock();
  }
  return LanguageColor(*this, f);
}

// ---- C

TCFountainParser::TCFountainParser(TCFountain* fountain) : TPropertyParser(fountain) {
  // Only "0" is rebound; digits 1 to 9 still start the base number scan.
  charTable_['0'] = static_cast<TScanOp>(&TCFountainParser::ScanZeroPrefixed);
  charTable_['"'] = &TCFountainParser::ScanDoubleQuoted;
  charTable_['#'] = static_cast<TScanOp>(&TCFountainParser::ScanPreprocessor);
  resumeTable_[tokCHex] = static_cast<TScanOp>(&TCFountainParser::ScanCHexDigits);
  // A folded preprocessor row resumes as a preprocessor line and is again taken to the row end.
  resumeTable_[tokPreprocessor] = static_cast<TScanOp>(&TCFountainParser::ScanPreprocessor);
}

void TCFountainParser::ScanZeroPrefixed() {
  ++cursor_;  // "0"
  if (*cursor_ == 'x' || *cursor_ == 'X') {
    ++cursor_;
    ScanCHexDigits();
  } else {
    ScanNumber();  // "0" starts an ordinary number: 0.5, 0777
  }
}

void TCFountainParser::ScanCHexDigits() {
  token_ = tokCHex;
  SkipHexDigits();
}

void TCFountainParser::ScanPreprocessor() {
  token_ = tokPreprocessor;
  // The whole rest of the row, comments included, becomes one token.
  cursor_ = rowEnd_;
}

void TCFountainParser::ScanWord() {
  // C has no asm state, so only states 0 and 1 are tested here.
  if (parseState_ == TCFountain::kNormal) {
    if (MatchPropertyStart()) return;
  } else if (parseState_ == TCFountain::kProperty) {
    if (ScanPropertyWord()) return;
  }
  TFountainParser::ScanWord();
}

const TFountainColor* TCFountainParser::TokenColor() const {
  auto& f = static_cast<TCFountain&>(*fountain_);
  if (!IsKeyword()) {
    if (token_ == tokDoubleQuoted) return &f.Str();
    if (token_ == tokCHex) return &f.Int();
    if (token_ == tokPreprocessor) return &f.PreProcessor();
  }
  return LanguageColor(*this, f);
}

// ---- NC

TNCFountainParser::TNCFountainParser(TNCFountain* fountain) : TFountainParser(fountain) {
  // NC has no "//" comment, so ";" is just a symbol.
  charTable_[';'] = &TNCFountainParser::ScanSymbol;
  charTable_['\''] = &TNCFountainParser::ScanSingleQuoted;
}

void TNCFountainParser::ScanWord() {
  token_ = tokAnk;
  // Letters only: "G01" scans as the word "G" followed by the number "01", which keeps the address
  // letter apart from its value.
  while ((*cursor_ >= 'A' && *cursor_ <= 'Z') || (*cursor_ >= 'a' && *cursor_ <= 'z') || *cursor_ == '_')
    ++cursor_;
}

void TNCFountainParser::ScanNumber() {
  // Digits only, so a decimal point ends the token: "1.5" gives the integer "1" first.
  token_ = tokInteger;
  SkipDigits();
}

const TFountainColor* TNCFountainParser::TokenColor() const {
  // NC adds no token kinds of its own, so the shared table decides every colour.
  return LanguageColor(*this, static_cast<TNCFountain&>(*fountain_));
}

}  // namespace tamber
