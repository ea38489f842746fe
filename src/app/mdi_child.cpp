/*
 * Runs one document window, a vertical splitter holding a main editor pane and, after Split, a
 * second pane attached to the same text. On first show, Configure copies the frame's default pane
 * and picks highlighting from the extension table. ApplyOptions later reapplies the frame's
 * settings to the main pane, after dropping any split. Both panes are wired to the same handlers,
 * which report caret and modified state only while this window is the frame's active document.
 * Under wrap setting 2 the wrap width follows the viewport, refit on each resize through the event
 * filter.
 */
#include "app/mdi_child.h"

#include <QApplication>
#include <QDesktopServices>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QSplitter>
#include <algorithm>
#include <cctype>
#include <utility>

#include "app/editor_settings.h"
#include "app/tamber_form.h"
#include "encoding/cp932_codec.h"
#include "highlight/language_fountains.h"
#include "highlight/token_kind.h"
#include "view/ui/text_editor_fx.h"
#include "view/ui/text_editor_prop.h"

namespace tamber {

namespace {

// The extension table: first match wins.
struct TColouring {
  // Extensions in upper case with their dot, compared exactly with the already upper-cased
  // extension that ChooseColouring receives.
  std::initializer_list<std::string_view> exts;
  int brackets;  // 0 none, 1 "/*" "*/", 2 "{" "}" and "(*" "*)"
  std::string_view commenter;  // "=" leaves it as copied
  std::string_view quotation;  // "=" leaves it as copied
  std::string_view keywords;   // keyword editor, empty: none
  // Set only for the last entry; it sends ChooseColouring down the TNCFountain path instead of
  // setting brackets, commenter, quotation and keywords.
  bool nc;
};
const TColouring kColourings[] = {
    {{".HTM", ".HTML", ".XML", ".XSL"}, 0, "=", "=", "HtmlWord", false},
    {{".SQL"}, 2, "--", "'", "SqlWord", false},
    {{".C", ".CPP", ".H"}, 1, "//", "\"", "CppWord", false},
    {{".PAS"}, 2, "//", "'", "PascalWord", false},
    {{".BAS"}, 0, "'", "\"", "BasicWord", false},
    {{".PRL", ".PL", ".CGI"}, 0, "#", "=", "PerlWord", false},
    {{".JAVA", ".JAV", ".JV"}, 1, "//", "\"", "JavaWord", false},
    {{".ASM"}, 0, ";", "'", "AsmWord", false},
    {{".NC", ".NCD", ".DAT"}, 0, "=", "=", "", true},
};
// Used when no table entry matches, an empty extension included.
const TColouring kPlainText{{}, 0, ">", "=", "TextWord", false};

// Byte by byte, through unsigned char so bytes above 127 reach toupper as valid values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// WA_DeleteOnClose makes the window delete itself once closeEvent accepts. The event filter is
// installed on the viewport, not the pane, so that viewport resizes reach FitWrapToWidth. No frame
// settings are applied here; that waits for the first show. Until then the format is Shift-JIS and
// the size is three quarters of the MDI area.
TMDIChild::TMDIChild(TTamberForm& form, const QString& caption) : form_(form) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  edit_ = new TTextEditorFx(splitter_);
  edit_->setObjectName("Edit");
  splitter_->addWidget(edit_);
  setWidget(splitter_);
  Wire(*edit_);
  edit_->viewport()->installEventFilter(this);
  format_.code = FileCode::ShiftJis;
  resize(form.MdiArea()->size() * 3 / 4);
}

TMDIChild::~TMDIChild() = default;

// Called for the main pane and again by Split for the second pane, so both report through the same
// handlers.
void TMDIChild::Wire(TTextEditorFx& pane) {
  pane.OnCaretMoved = [this](TTextEditorFx&) {
    if (form_.ActiveDocument() == this) UpdateCaretStatus();
  };
  pane.OnChange = [this](TTextEditorFx& p) {
    if (form_.ActiveDocument() != this) return;
    if (p.Editor().Modified()) form_.SetStatusText(1, QString::fromUtf8("変更"));
    // A key typed right after may be Ctrl+S: the save must be enabled by then.
    form_.UpdateCommands();
  };
  pane.OnMouseWheel = [this](TEditorWidget& p, int notches, Qt::KeyboardModifiers) {
    // The notch count's sign is flipped before Wheel, which scrolls notchesDown times the
    // configured lines; returning true reports the wheel as handled.
    Wheel(static_cast<TTextEditorFx&>(p), -notches);
    return true;
  };
  pane.OnDblClick = [this](TEditorWidget& p, QPoint at) { DoubleClicked(static_cast<TTextEditorFx&>(p), at); };
  // Files dropped on a pane go through the frame one by one.
  pane.OnDropFiles = [this](TOleddEditor&, const QStringList& paths, Qt::KeyboardModifiers, QPoint) {
    for (const QString& f : paths) form_.OpenOrActivate(f);
  };
}

// Acts only on a URL or mail token under the double-click. Its bytes are CP932 and are converted
// to UTF-8 before the desktop opens them, and a mail address gets a mailto: prefix.
void TMDIChild::DoubleClicked(TTextEditorFx& pane, QPoint at) {
  const TTextEditor& e = pane.Editor();
  const TMousePoint p = e.PointAt({at.x(), at.y()});
  const TTokenKind kind = e.TokenKindAt(p.Row, p.Col);
  if (kind != tokUrl && kind != tokMail) return;
  const std::string text = e.TokenTextAt(p.Row, p.Col);
  const QString target = QString::fromStdString(Cp932ToUtf8(text));
  QDesktopServices::openUrl(QUrl(kind == tokMail ? QStringLiteral("mailto:") + target : target));
}

// The split pane only while it has keyboard focus; otherwise, and whenever there is no split, the
// main pane.
TTextEditorFx& TMDIChild::FocusedPane() const {
  return splitEdit_ && splitEdit_->hasFocus() ? *splitEdit_ : *edit_;
}

// These read and write the main pane's editor alone.
bool TMDIChild::ReadOnly() const { return edit_->Editor().ReadOnly(); }
bool TMDIChild::Modified() const { return edit_->Editor().Modified(); }
void TMDIChild::SetModified(bool v) { edit_->Editor().SetModified(v); }

// The editor becomes read-only for a binary file, for a file read-only on disk, or when any
// characters were lost in decoding. The digit count and layout are redone for the new text.
// Modified is cleared last, so the document starts out unmodified.
void TMDIChild::Loaded(const TLoadedFile& loaded) {
  format_ = loaded.format;
  lost_ = loaded.lost;
  untitled_ = false;
  TTextEditor& e = edit_->Editor();
  e.SetReadOnly(loaded.binary || loaded.fileReadOnly || loaded.lost > 0);
  edit_->Furniture().UpdateNumberDigits();
  edit_->Furniture().DoLayout();
  edit_->viewport()->update();
  e.SetModified(false);
}

// Field 1 shows the read-only marker before the modified one, and field 3 shows the file code's
// name as Latin-1; the caret goes to field 0.
void TMDIChild::UpdateStatus() {
  const char* state = ReadOnly() ? "書禁" : Modified() ? "変更 " : "";
  form_.SetStatusText(1, QString::fromUtf8(state));
  const std::string_view code = FileCodeText(format_.code);
  form_.SetStatusText(3, QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
  UpdateCaretStatus();
}

void TMDIChild::UpdateCaretStatus() {
  // Always the main pane's caret; under word wrap the logical line and column.
  const TTextEditor& e = edit_->Editor();
  int line = e.Row() + 1, column = e.Col() + 1;
  if (e.Text().WordWrap()) {
    line = e.Text().RowToLine(e.Row()) + 1;
    column = e.LogicalColumn(e.Row(), e.Col()) + 1;
  }
  form_.SetStatusText(0, QString::fromUtf8("%1 行 : %2 桁").arg(line).arg(column));
}

// Showing first lets the viewport have its size before Configure fits the wrap width.
void TMDIChild::showEvent(QShowEvent* e) {
  QMdiSubWindow::showEvent(e);
  Configure();
}

// Guarded by configured_, so later shows change nothing. Colours, marks, view, margin, leftbar,
// ruler and font come from the frame's default pane, then the editing options and the colouring
// for the frame's current extension. Digits and layout are redone before FitWrapToWidth, which
// reads the laid-out character width.
void TMDIChild::Configure() {
  if (configured_) return;
  configured_ = true;
  TTextEditorFx& def = form_.DefEdit();
  TTextEditorFurniture& from = def.Furniture();
  TTextEditorFurniture& to = edit_->Furniture();
  to.Marks().Assign(from.Marks());
  to.FxMarks().Assign(from.FxMarks());
  to.SetColor(from.Color());
  to.SetFontColor(from.FontColor());
  to.View().Assign(from.View());
  to.Margin().Assign(from.Margin());
  to.Leftbar().Assign(from.Leftbar());
  to.Ruler().Assign(from.Ruler());
  edit_->SetEditorFont(def.EditorFont());
  ApplyEditingOptions();
  ChooseColouring(form_.CurrentExt(), false);
  to.UpdateNumberDigits();
  to.DoLayout();
  FitWrapToWidth();
  edit_->viewport()->update();
}

// Caret and wrap options are each set under a TScopedUpdate hold, so each group is applied as one
// update. A tab count of zero or less keeps the caret's own count, and the scroll-bar setting is
// clamped to 0..3 before the cast. Wrap settings 1 and 2 both turn wrap on; only 2 also fits the
// width.
void TMDIChild::ApplyEditingOptions() {
  const TSettings& s = form_.Settings();
  TTextEditorFurniture& to = edit_->Furniture();
  {
    TTextEditorCaret& caret = edit_->Editor().Caret();
    const TScopedUpdate<TTextEditorCaret> hold(caret);
    caret.SetAutoIndent(s.AutoIndent);
    caret.SetFreeCaret(s.FreeCaret);
    caret.SetKeepCaret(s.KeepCaret);
    caret.SetNextLine(s.NextLine);
    caret.SetSoftTab(s.SoftTab);
    if (s.TabSpaceCount > 0) caret.SetTabSpaceCount(s.TabSpaceCount);
  }
  to.FxMarks().FindMark().SetVisible(s.ShowFindMark);
  to.Marks().Underline().SetVisible(s.Underline);
  edit_->SetScrollBars(static_cast<TScrollStyle>(std::clamp(s.ScrollBar, 0, 3)));
  TTextEditorScreenStrings& text = edit_->Editor().Text();
  {
    // One rewrap for all of the wrap options.
    TTextEditorWrapOption& wrap = text.WrapOption();
    const TScopedUpdate<TTextEditorWrapOption> hold(wrap);
    wrap.SetWrapByte(s.WordWrapByte);
    wrap.SetLeading(s.Leading);
    wrap.SetFollowStr(s.FollowStr);
    wrap.SetLeadStr(s.LeadStr);
    wrap.SetPunctuationStr(s.PunctuationStr);
  }
  text.SetWordWrap(s.WordWrap == 1 || s.WordWrap == 2);
}

// Unsplitting first means only the main pane takes the new settings. The colouring comes from the
// caption's extension with reapplied set.
void TMDIChild::ApplyOptions() {
  Unsplit();
  const TSettings& s = form_.Settings();
  TTextEditorFurniture& to = edit_->Furniture();
  ApplyMarkSettings(to, s);
  ApplyEditingOptions();
  edit_->SetEditorFont(EditorFontOf(s.Font));
  ChooseColouring(Upper(FileExtension(Caption().toStdString())), true);
  ApplyColorSettings(to, s);
  to.UpdateNumberDigits();
  to.DoLayout();
  FitWrapToWidth();
  edit_->viewport()->update();
}

// Only for wrap setting 2, and only once a character width is known. Viewport 800, TextLeft 40,
// CharWidth 8: c = 800 - 40 - 4 = 756, and 756 / 8 = 94 bytes, or 92 when the wrap mark is shown.
void TMDIChild::FitWrapToWidth() {
  if (form_.Settings().WordWrap != 2) return;
  TTextEditorFurniture& f = edit_->Furniture();
  const int w = f.Layout().CharWidth;
  if (w <= 0) return;
  // The viewport is the pane without its scroll bars.
  const int c = edit_->viewport()->width() - f.Layout().TextLeft - w / 2;
  const int bytes = c / w - (f.Marks().WrapMark().Visible() ? 2 : 0);
  edit_->Editor().Text().WrapOption().SetWrapByte(bytes);
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edit_->viewport() && e->type() == QEvent::Resize) FitWrapToWidth();
  return QMdiSubWindow::eventFilter(watched, e);
}

// The fountain is detached first. The word list starts empty, so a keyword editor name with no
// match in the settings leaves no reserved words.
void TMDIChild::ChooseColouring(const std::string& upperExt, bool reapplied) {
  TTextEditorFurniture& to = edit_->Furniture();
  TTextEditorViewInfo& view = to.View();
  // The list is set whole, so that the fountain hears of the change.
  TWordList words;
  to.SetFountain(nullptr);
  const TColouring* c = &kPlainText;
  for (const TColouring& k : kColourings) {
    bool hit = false;
    for (std::string_view e : k.exts) hit = hit || e == upperExt;
    if (hit) {
      c = &k;
      break;
    }
  }
  // Colours come from the frame's default pane, not from this pane.
  TTextEditorColors& colors = form_.DefEdit().Furniture().View().Colors();
  if (c->nc) {
    view.Fountain().SetReserveWordList(words);
    nc_ = std::make_unique<TNCFountain>();
    if (nc_->Brackets().Count() > 0) {
      nc_->Brackets().Items(0).ItemColor().SetColor(colors.Comment().Color());
      nc_->Brackets().Items(0).ItemColor().SetBkColor(colors.Comment().BkColor());
    }
    auto copy = [](TFountainColor& d, TFountainColor& s) {
      d.SetColor(s.Color());
      d.SetBkColor(s.BkColor());
    };
    // On first show, Ank takes the reserved-word colours; when reapplied, it takes the Ank
    // colours.
    copy(nc_->Ank(), reapplied ? colors.Ank() : colors.Reserve());
    copy(nc_->DBCS(), colors.DBCS());
    copy(nc_->Comment(), colors.Comment());
    copy(nc_->Int(), colors.Int());
    copy(nc_->Symbol(), colors.Symbol());
    copy(nc_->Reserve(), colors.Reserve());
    to.SetFountain(nc_.get());
    return;
  }
  // Applied again, the table's pairs replace those of the first show.
  if (reapplied && c->brackets != 0) view.Brackets().Clear();
  if (c->brackets == 1) {
    view.Brackets().Add("/*", "*/");
  } else if (c->brackets == 2) {
    view.Brackets().Add("{", "}");
    view.Brackets().Add("(*", "*)");
  }
  if (c->commenter != "=") view.SetCommenter(c->commenter);
  if (c->quotation != "=") view.SetQuotation(c->quotation);
  for (const TKeywordFile& k : form_.Settings().Keywords)
    if (k.EditorName == c->keywords)
      for (const std::string& w : k.Lines) words.Add(w);
  view.Fountain().SetReserveWordList(words);
  // Text in brackets spanning lines is shown like a comment.
  view.Brackets().SetAllColor(colors.Comment().Color());
  view.Brackets().SetAllBkColor(colors.Comment().BkColor());
}

// Returns at once if already split. The display properties go through a TTextEditorProp, while the
// fountain is shared by pointer, and the text is attached from the main editor. The new pane's top
// row is the main top row plus its own visible rows less one, so the two panes overlap by one row.
void TMDIChild::Split() {
  if (splitEdit_) return;
  splitEdit_ = new TTextEditorFx(splitter_);
  splitEdit_->setObjectName("SplitEdit");
  // Every display property of the main pane, through a holder of them.
  TTextEditorProp prop;
  prop.CopyFrom(*edit_);
  prop.CopyTo(*splitEdit_);
  splitEdit_->Furniture().SetFountain(edit_->Furniture().Fountain());
  splitEdit_->SetFindString(edit_->FindString());
  splitEdit_->SetFxSearchOptions(edit_->FxSearchOptions());
  splitEdit_->Editor().SetReadOnly(edit_->Editor().ReadOnly());
  splitEdit_->Editor().AttachText(edit_->Editor());
  Wire(*splitEdit_);
  splitter_->addWidget(splitEdit_);
  // The lower pane takes half of the window's height.
  const int total = splitter_->height();
  // A splitter 301 high gives 151 above and 150 below.
  splitter_->setSizes({total - total / 2, total / 2});
  splitEdit_->Editor().SetTopRow(edit_->Editor().TopRow() + splitEdit_->Editor().VisibleRows() - 1);
  splitEdit_->show();
}

void TMDIChild::Unsplit() {
  if (!splitEdit_) return;
  // splitEdit_ is cleared before the delete, so FocusedPane and Split see no split from then on.
  delete std::exchange(splitEdit_, nullptr);
}

void TMDIChild::Wheel(TTextEditorFx& pane, int notchesDown) {
  // The setting is clamped to 1..5 rows a notch; two notches up at setting 3 scroll -6 rows.
  const int lines = std::clamp(form_.Settings().MouseWheel, 1, 5);
  pane.Editor().ScrollRows(notchesDown * lines);
}

// Refused with a beep while a script runs. Ignoring the event keeps the window open; accepting it
// lets WA_DeleteOnClose delete the window.
void TMDIChild::closeEvent(QCloseEvent* e) {
  if (form_.ScriptRunning()) {
    form_.Prompts().Beep();
    e->ignore();
    return;
  }
  if (Modified()) {
    form_.Prompts().Beep();
    const TAnswer a = form_.Prompts().AskYesNoCancel(Caption() + QString::fromUtf8(" 変更内容を保存しますか。"));
    // Yes saves as the save command does, in the document's own code; a
    // save that fails keeps the document open.
    if (a == TAnswer::Cancel || (a == TAnswer::Yes && !form_.Save(*this))) {
      e->ignore();
      return;
    }
  }
  e->accept();
  QMdiSubWindow::closeEvent(e);
}

}  // namespace tamber
