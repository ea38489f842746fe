/*
 * Wires the bracket collection and the Reserve colour so that any change calls changeHandlers_,
 * the list the editors listen to. It also walks the colours for queries such as HasItalic. The
 * constructor installs a plain bracket collection when it is given none.
 */
#include "highlight/fountain.h"

namespace tamber {

TFountain::TFountain(std::unique_ptr<TFountainBracketCollection> brackets)
    : changeHandlers_(*this),
      brackets_(brackets ? std::move(brackets) : std::make_unique<TFountainBracketCollection>()) {
  brackets_->SetOnChange([this](TObject&) { changeHandlers_.Changed(); });
  WireColor(reserve_);
}

TFountain::~TFountain() {
  // Removes the hook that captures this object before brackets_ is destroyed, so the collection
  // cannot call back into a fountain being torn down.
  brackets_->SetOnChange(nullptr);
}

void TFountain::WireColor(TFountainColor& color) {
  color.SetOnChange([this](TObject&) { changeHandlers_.Changed(); });
}

void TFountain::SetReserveWordList(const TWordList& v) {
  reserveWordList_.Assign(v);
  changeHandlers_.Changed();
}

void TFountain::ForEachColor(const std::function<void(TFountainColor&)>& visit) {
  visit(reserve_);
  for (int i = 0; i < brackets_->Count(); ++i) visit(brackets_->Items(i).ItemColor());
}

bool TFountain::HasItalic() {
  bool italic = false;
  ForEachColor([&](TFountainColor& c) { italic = italic || (c.Style() & fsItalic) != 0; });
  return italic;
}

}  // namespace tamber
