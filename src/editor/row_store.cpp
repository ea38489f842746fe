/*
 * Keeps a text's rows in blocks: each RowBlock holds its rows' bytes back to back with their end
 * offsets, a packed attribute and extra word per row, optional carried texts and tags, its own
 * folded, break and mark counts, and, while unedited, its place in the file it was read from.
 * RowBlockBuilder packs rows into fresh blocks. RowStore keeps store totals and a Fenwick tree of
 * rows, folded rows, breaks and bytes over the blocks, refreshed lazily from a dirty list, and
 * finds a row, a line end or an offset by descending it. Edits change one block in place where the
 * rows fit and otherwise split, normalize or merge blocks, keeping totals, tree and the unparsed
 * watermark in step.
 */
#include "editor/row_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "base/assert.h"
#include "editor/row_attribute.h"

namespace tamber {

namespace {

// Recomputes a block's folded, break and per-bit mark counts from its attr and extra words; the
// mark loop stops after the highest set bit.
void RecountBlock(RowBlock& b) {
  b.folded = b.breaks = 0;
  b.marks.fill(0);
  for (std::size_t k = 0; k < b.Rows(); ++k) {
    const auto a = rowbits::AttributeOf(b.attr[k]);
    if (a == raFolded) ++b.folded;
    if (a == raBreak) ++b.breaks;
    const std::uint16_t m = rowbits::MarksOf(b.extra[k]);
    for (int bit = 0; m >> bit; ++bit)
      if (m >> bit & 1) ++b.marks[bit];
  }
}

// Copies rows [from, from + n) of src into a fresh block.
RowBlock CopyRows(const RowBlock& src, std::size_t from, std::size_t n) {
  RowBlock b;
  const std::size_t base = src.Begin(from);
  const std::size_t end = src.Begin(from + n);
  b.bytes.assign(src.bytes.View(), base, end - base);
  b.ends.reserve(n);
  // Ends become relative to base, so the copy starts at byte 0: a row ending at 30 in a range
  // starting at 20 ends at 10 in the copy.
  for (std::size_t k = from; k < from + n; ++k) b.ends.push_back(src.End(k) - base);
  b.attr.assign(src.attr.begin() + from, src.attr.begin() + from + n);
  b.extra.assign(src.extra.begin() + from, src.extra.begin() + from + n);
  // Carry and tag arrays exist only in blocks that use them, so the copy has them only when the
  // source block does.
  if (!src.carry.empty()) b.carry.assign(src.carry.begin() + from, src.carry.begin() + from + n);
  if (!src.tag.empty()) b.tag.assign(src.tag.begin() + from, src.tag.begin() + from + n);
  RecountBlock(b);
  return b;
}

void EraseInBlock(RowBlock& b, std::size_t k, std::size_t m) {
  // The block no longer matches the file it was read from, so its source place is dropped.
  b.source = {};
  const std::size_t from = b.Begin(k), to = b.Begin(k + m), gone = to - from;
  b.bytes.erase(from, gone);
  b.ends.erase(b.ends.begin() + k, b.ends.begin() + k + m);
  // After the gone rows' ends are erased, index k names the first surviving row, so ShiftEnds
  // lowers its end and every later one by gone; the unsigned 0 - gone wraps and so subtracts.
  b.ShiftEnds(k, 0 - gone);
  b.attr.erase(b.attr.begin() + k, b.attr.begin() + k + m);
  b.extra.erase(b.extra.begin() + k, b.extra.begin() + k + m);
  if (!b.carry.empty()) b.carry.erase(b.carry.begin() + k, b.carry.begin() + k + m);
  if (!b.tag.empty()) b.tag.erase(b.tag.begin() + k, b.tag.begin() + k + m);
  RecountBlock(b);
}

// Appends block src to dst.
void AppendBlock(RowBlock& dst, RowBlock&& src) {
  dst.source = {};
  const std::size_t base = dst.bytes.size();
  dst.bytes += src.bytes.View();
  // Stored ends carry dst's origin, so each appended end is src's own end plus the bytes already
  // in dst plus dst.origin.
  for (std::size_t k = 0; k < src.ends.size(); ++k) dst.ends.push_back(base + src.End(k) + dst.origin);
  const std::size_t dstRows = dst.attr.size();
  dst.attr.insert(dst.attr.end(), src.attr.begin(), src.attr.end());
  dst.extra.insert(dst.extra.end(), src.extra.begin(), src.extra.end());
  // When either side has carried texts, both are padded with empty ones to their row counts so the
  // arrays stay aligned row by row; tags are padded with 0 the same way.
  if (!dst.carry.empty() || !src.carry.empty()) {
    dst.carry.resize(dstRows);
    if (src.carry.empty()) src.carry.resize(src.attr.size());
    for (auto& c : src.carry) dst.carry.push_back(std::move(c));
  }
  if (!dst.tag.empty() || !src.tag.empty()) {
    dst.tag.resize(dstRows);
    if (src.tag.empty()) src.tag.resize(src.attr.size());
    dst.tag.insert(dst.tag.end(), src.tag.begin(), src.tag.end());
  }
  // dst is recounted whole, which takes in the counts of the rows that came from src.
  RecountBlock(dst);
}

// Each break counts as CR LF: 10 bytes before a place with 3 breaks give offset 16.
std::size_t OffsetOf(std::size_t bytes, std::size_t breaks) { return bytes + 2 * breaks; }

void Require(bool ok, const char* what) {
  if (!ok) throw std::logic_error(std::string("row store invariant broken: ") + what);
}

}  // namespace

// ---- RowBlock ----

void RowBlock::ShiftEnds(std::size_t k, std::size_t d) {
  // Moves the end of row k and of every later row by d. End(j) reads ends[j] less origin, so when
  // fewer rows lie before k it lowers their ends and the origin instead, which leaves those rows
  // as they were and raises the rest. In a block of 10 rows, k = 2 touches 2 ends and k = 8
  // touches 2.
  if (d == 0) return;
  if (k < ends.size() - k) {
    for (std::size_t j = 0; j < k; ++j) ends[j] -= d;
    origin -= d;
  } else {
    for (std::size_t j = k; j < ends.size(); ++j) ends[j] += d;
  }
}

// ---- BlockBytes ----

void BlockBytes::replace(std::size_t pos, std::size_t n, std::string_view s) {
  const std::size_t len = size();
  // A plain replace is used for small strings, for a same-length change, or when the change lies
  // in the back half so the bytes after it are fewer to move; otherwise the bytes before pos move
  // through the free room kept in front (front_) and the rest stays put.
  if (len < kFrontRoomFrom || pos > (len - n) / 2 || s.size() == n) {
    buf_.replace(front_ + pos, n, s);
    return;
  }
  if (s.size() > n) {
    const std::size_t grow = s.size() - n;
    if (front_ < grow) {
      // Room in front for the next many changes: 1/64 of the string, at least the change.
      const std::size_t room = std::max(grow, std::min<std::size_t>(len / 64, 1 << 20));
      // With the cap of 1 << 20 bytes, a 640000-byte string growing by 3 gets room = max(3, 10000)
      // = 10000 bytes.
      std::string fresh;
      fresh.reserve(room + len + 64);
      fresh.append(room, '\0');
      fresh.append(View());
      buf_.swap(fresh);
      front_ = room;
    }
    char* p = buf_.data();
    // The prefix moves grow bytes toward the front, opening exactly the gap s needs at pos.
    std::memmove(p + front_ - grow, p + front_, pos);
    front_ -= grow;
  } else {
    const std::size_t shrink = n - s.size();
    char* p = buf_.data();
    // Shrinking moves the prefix back by shrink, closing the gap from the front.
    std::memmove(p + front_ + shrink, p + front_, pos);
    front_ += shrink;
  }
  std::memcpy(buf_.data() + front_ + pos, s.data(), s.size());
}

// ---- RowBlockBuilder ----

void RowBlockBuilder::Add(std::string_view text, std::uint32_t attr, std::uint32_t extra,
                          std::string_view carry, std::intptr_t tag) {
  // The open block is closed before this row when it already holds kFillBlockRows rows or the row
  // would push it past kMaxBlockBytes, but never while empty, so a longer row gets a block of its
  // own.
  if (cur_.Rows() > 0 && (cur_.Rows() == RowStore::kFillBlockRows ||
                          cur_.bytes.size() + text.size() > RowStore::kMaxBlockBytes))
    Flush();
  cur_.bytes.append(text);
  cur_.ends.push_back(cur_.bytes.size());
  cur_.attr.push_back(attr);
  cur_.extra.push_back(extra);
  // The carry array is made only when the first non-empty carried text arrives, padded with empty
  // texts for the rows before (the new row's attr is already pushed, hence Rows() - 1); tags
  // follow the same rule with 0.
  if (!carry.empty() && !anyCarry_) {
    cur_.carry.assign(cur_.Rows() - 1, std::string());
    anyCarry_ = true;
  }
  if (anyCarry_) cur_.carry.emplace_back(carry);
  if (tag != 0 && !anyTag_) {
    cur_.tag.assign(cur_.Rows() - 1, 0);
    anyTag_ = true;
  }
  if (anyTag_) cur_.tag.push_back(tag);
  ++rows_;
}

void RowBlockBuilder::SetLastAttr(std::uint32_t attr) {
  // The last row is either still in the open block or the last row of the last closed block, which
  // is then recounted and loses its source place; with no rows added nothing changes.
  if (cur_.Rows() > 0) cur_.attr.back() = attr;
  else if (!out_.empty()) {
    out_.back().attr.back() = attr;
    out_.back().source = {};
    RecountBlock(out_.back());
  }
}

void RowBlockBuilder::Flush() {
  if (cur_.Rows() == 0) return;
  RowBlock b;
  b.bytes = cur_.bytes;  // copies allocate the exact size
  b.ends = cur_.ends;
  b.attr = cur_.attr;
  b.extra = cur_.extra;
  // Carry and tag arrays move only when some row of this block used them, and the flags reset so
  // the next block decides afresh.
  if (anyCarry_) b.carry = std::move(cur_.carry);
  if (anyTag_) b.tag = std::move(cur_.tag);
  RecountBlock(b);
  out_.push_back(std::move(b));
  cur_.bytes.clear();
  cur_.ends.clear();
  cur_.attr.clear();
  cur_.extra.clear();
  cur_.carry.clear();
  cur_.tag.clear();
  anyCarry_ = anyTag_ = false;
}

// Closes the stretch of blocks made since stretchBegin_. Stretches are numbered from 1, as a block
// with stretch 0 has no source; each block gets its place, the stretch's block count, its byte
// range and breaks. A stretch that made no block takes no number, and the next one begins at end.
void RowBlockBuilder::EndStretch(std::uint64_t end, std::uint8_t breaks) {
  Flush();
  const std::size_t n = out_.size() - stretchFirstBlock_;
  if (n > 0) {
    ++stretches_;
    for (std::size_t b = stretchFirstBlock_; b < out_.size(); ++b)
      out_[b].source = {stretches_, static_cast<std::uint32_t>(b - stretchFirstBlock_),
                        static_cast<std::uint32_t>(n), stretchBegin_, end, breaks};
  }
  lastStretchFirst_ = stretchFirstBlock_;
  stretchFirstBlock_ = out_.size();
  stretchBegin_ = end;
}

// Starts a new stretch at begin without numbering the blocks made since the last one ended, so
// those keep no source.
void RowBlockBuilder::SkipStretch(std::uint64_t begin) {
  Flush();
  stretchFirstBlock_ = out_.size();
  stretchBegin_ = begin;
}

void RowBlockBuilder::DropLastStretch() {
  // Clears the source of the blocks of the most recently ended stretch; after a stretch with no
  // blocks the range is empty.
  for (std::size_t b = lastStretchFirst_; b < stretchFirstBlock_; ++b) out_[b].source = {};
}

std::vector<RowBlock> RowBlockBuilder::Finish() {
  Flush();
  rows_ = 0;
  stretches_ = 0;
  stretchBegin_ = 0;
  stretchFirstBlock_ = lastStretchFirst_ = 0;
  return std::move(out_);
}

// ---- RowStore ----

RowStore::RowStore(std::vector<RowBlock> blocks) : blocks_(std::move(blocks)) {
  // Only the totals are summed here; EnsureTree rebuilds the tree whenever it does not have one
  // entry per block plus one.
  for (const auto& b : blocks_) AddTotals(b, +1);
}

void RowStore::Recount(RowBlock& b) { RecountBlock(b); }

void RowStore::AddTotals(const RowBlock& b, int sign) {
  // The sums are unsigned, so a negative sign subtracts; callers take a block's totals out before
  // changing it and put them back after.
  const auto add = [sign](std::size_t& t, std::size_t v) { t = sign > 0 ? t + v : t - v; };
  add(count_, b.Rows());
  add(totals_.rows, b.Rows());
  add(totals_.folded, b.folded);
  add(totals_.breaks, b.breaks);
  add(totals_.bytes, b.bytes.size());
  for (int bit = 0; bit < kRowMarkBits; ++bit)
    markTotals_[bit] = sign > 0 ? markTotals_[bit] + b.marks[bit] : markTotals_[bit] - b.marks[bit];
}

void RowStore::Dirty(std::size_t block) {
  // Once the tree is marked stale a full rebuild is due anyway, so nothing is listed.
  if (treeStale_) return;
  // The fields of one row are set one after another: a block is listed once.
  if (std::find(dirty_.begin(), dirty_.end(), block) != dirty_.end()) return;
  // Many blocks changed between two lookups: one rebuild costs less.
  if (dirty_.size() >= 64) {
    treeStale_ = true;
    dirty_.clear();
    return;
  }
  dirty_.push_back(block);
}

void RowStore::EnsureTree() const {
  const std::size_t nb = blocks_.size();
  // A 1-based Fenwick tree: tree_[i] sums blocks (i - lowbit(i), i], where i & (~i + 1) is the
  // lowest set bit. It is rebuilt whole when stale or when its size does not match the block
  // count.
  if (treeStale_ || tree_.size() != nb + 1) {
    counted_.resize(nb);
    tree_.assign(nb + 1, Sums{});
    // counted_ keeps the sums each block had when the tree last took it in.
    for (std::size_t b = 0; b < nb; ++b) tree_[b + 1] = counted_[b] = SumsOf(blocks_[b]);
    for (std::size_t i = 1; i <= nb; ++i) {
      // Linear build: each node adds itself into its parent i + lowbit(i); with 6 blocks, node 1
      // goes into 2, nodes 2 and 3 into 4, and node 4's parent 8 lies past the end.
      const std::size_t up = i + (i & (~i + 1));
      if (up <= nb) tree_[up] = Plus(tree_[up], tree_[i]);
    }
    treeStale_ = false;
    dirty_.clear();
    return;
  }
  for (const std::size_t b : dirty_) {
    const Sums now = SumsOf(blocks_[b]);
    // A dirty block's change since it was counted is added to every node covering it, walking up
    // by lowbit: block 2 (node 3) updates nodes 3 and 4, then 8 if there are 8 blocks.
    const Sums delta = Minus(now, counted_[b]);
    counted_[b] = now;
    for (std::size_t i = b + 1; i <= nb; i += i & (~i + 1)) tree_[i] = Plus(tree_[i], delta);
  }
  dirty_.clear();
}

RowStore::Sums RowStore::Prefix(std::size_t b) const {
  EnsureTree();
  Sums s;
  // Sums of blocks [0, b): for b = 5, node 5 gives block 4 and node 4 gives blocks 0 to 3.
  for (std::size_t i = b; i > 0; i -= i & (~i + 1)) s = Plus(s, tree_[i]);
  return s;
}

// Binary lifting over the tree finds the largest pos whose prefix sums keep key at or below v,
// trying powers of two from the largest down; key must not fall as blocks are added. Block pos is
// then the first whose end passes v, and acc holds the sums before it. With blocks of 100, 100 and
// 50 rows, v = 150 gives pos 1 and acc.rows 100; v = 250 gives pos 3, past the last block.
template <typename Key>
std::pair<std::size_t, RowStore::Sums> RowStore::Descend(std::size_t v, Key key) const {
  EnsureTree();
  const std::size_t nb = blocks_.size();
  std::size_t step = 1;
  while (step * 2 <= nb) step *= 2;
  std::size_t pos = 0;
  Sums acc;
  for (; step > 0; step /= 2) {
    if (pos + step > nb) continue;
    const Sums next = Plus(acc, tree_[pos + step]);
    if (key(next) <= v) {
      pos += step;
      acc = next;
    }
  }
  return {pos, acc};
}

RowStore::Place RowStore::Find(std::size_t i) const {
  // The last block that starts at or before i (so i == Count() lands past the last row).
  auto [b, before] = Descend(i, [](const Sums& s) { return s.rows; });
  // For those blocks, i = 250 gives pos 3; stepping back gives block 2 and row 250 - 200 = 50, one
  // past its last row. counted_ is current because Descend ran EnsureTree.
  if (b == blocks_.size() && b > 0) {
    --b;
    before = Minus(before, counted_[b]);
  }
  return {b, i - before.rows, before};
}

std::pair<std::size_t, std::size_t> RowStore::Locate(std::size_t i) const {
  // The lookups of one edit or one painted row mostly fall in the block the
  // last one found: its rows are told by its first row and its live count.
  if (hintBlock_ < blocks_.size() && i >= hintFirst_ && i - hintFirst_ < blocks_[hintBlock_].Rows())
    return {hintBlock_, i - hintFirst_};
  // The last row is asked for after every change (the caret's bound).
  if (count_ != 0 && i + 1 == count_) return {blocks_.size() - 1, blocks_.back().Rows() - 1};
  // Only a place inside a real row becomes the hint, so a lookup of Count() never does; the hint
  // rests on hintFirst_ still being its block's first row.
  const Place p = Find(i);
  if (p.block < blocks_.size() && p.row < blocks_[p.block].Rows()) {
    hintBlock_ = p.block;
    hintFirst_ = p.before.rows;
  }
  return {p.block, p.row};
}

std::string_view RowStore::Text(std::size_t i) const {
  const auto [b, k] = Locate(i);
  return blocks_[b].Text(k);
}

std::uint32_t RowStore::Attr(std::size_t i) const {
  const auto [b, k] = Locate(i);
  const std::uint32_t v = blocks_[b].attr[k];
  // Rows at or past the unparsed watermark read with only the kept bits, whatever else is still
  // stored.
  return i >= unparsedFrom_ ? v & rowbits::kAttrKeptBits : v;
}

std::uint32_t RowStore::Extra(std::size_t i) const {
  const auto [b, k] = Locate(i);
  const std::uint32_t v = blocks_[b].extra[k];
  return i >= unparsedFrom_ ? v & rowbits::kExtraKeptBits : v;
}

std::string_view RowStore::Carry(std::size_t i) const {
  // A row at or past the watermark has no carried text, whatever is still stored.
  if (i >= unparsedFrom_) return {};
  const auto [b, k] = Locate(i);
  return blocks_[b].carry.empty() ? std::string_view() : std::string_view(blocks_[b].carry[k]);
}

std::intptr_t RowStore::Tag(std::size_t i) const {
  const auto [b, k] = Locate(i);
  return blocks_[b].tag.empty() ? 0 : blocks_[b].tag[k];
}

RowStore::Reader::Reader(const RowStore& store, std::size_t row) : store_(store), row_(row) {
  // Locates once; Next then steps through the blocks, so reading rows in order costs no lookups. A
  // row past the last is never located, so the accessors hold only while the row is below Count().
  if (row_ < store_.count_) std::tie(b_, k_) = store_.Locate(row_);
}

std::uint32_t RowStore::Reader::Attr() const {
  const std::uint32_t v = store_.blocks_[b_].attr[k_];
  return row_ >= store_.unparsedFrom_ ? v & rowbits::kAttrKeptBits : v;
}

std::uint32_t RowStore::Reader::Extra() const {
  const std::uint32_t v = store_.blocks_[b_].extra[k_];
  return row_ >= store_.unparsedFrom_ ? v & rowbits::kExtraKeptBits : v;
}

std::string_view RowStore::Reader::Carry() const {
  const RowBlock& blk = store_.blocks_[b_];
  return row_ >= store_.unparsedFrom_ || blk.carry.empty() ? std::string_view() : std::string_view(blk.carry[k_]);
}

std::intptr_t RowStore::Reader::Tag() const {
  const RowBlock& blk = store_.blocks_[b_];
  return blk.tag.empty() ? 0 : blk.tag[k_];
}

void RowStore::Reader::Next() {
  ++row_;
  // At a block's end the reader moves to the next block, except after the last row, where it stays
  // on the last block.
  if (++k_ >= store_.blocks_[b_].Rows() && row_ < store_.count_) {
    ++b_;
    k_ = 0;
  }
}

// Rows from the watermark through i have their unkept bits and carried texts cleared in storage,
// then the watermark moves past i, so row i can take a full value while the rows before it read as
// they did, their stale bits never becoming visible.
void RowStore::Materialize(std::size_t i) {
  if (unparsedFrom_ == kNoWatermark || i < unparsedFrom_) return;
  auto [b, k] = Locate(unparsedFrom_);
  for (std::size_t r = unparsedFrom_; r <= i; ++r, ++k) {
    if (k == blocks_[b].Rows()) {
      ++b;
      k = 0;
    }
    RowBlock& blk = blocks_[b];
    blk.attr[k] &= rowbits::kAttrKeptBits;
    blk.extra[k] &= rowbits::kExtraKeptBits;
    if (!blk.carry.empty()) blk.carry[k].clear();
  }
  unparsedFrom_ = i + 1;
}

// Only ever lowers the watermark.
void RowStore::MarkUnparsedFrom(std::size_t row) { unparsedFrom_ = std::min(unparsedFrom_, row); }

void RowStore::SetText(std::size_t i, std::string_view s) {
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  const std::size_t from = blk.Begin(k), oldLen = blk.End(k) - from;
  // A row put back as it was (the row after an edit that was refolded) leaves
  // the block as it is, its place in the file it was read from included.
  if (blk.bytes.View().substr(from, oldLen) == s) return;
  // An edited block no longer matches the file it was read from.
  blk.source = {};
  blk.bytes.replace(from, oldLen, s);
  // Row k's end and every later one move by the length change, the unsigned difference wrapping
  // when the row shrinks.
  blk.ShiftEnds(k, s.size() - oldLen);
  totals_.bytes = totals_.bytes - oldLen + s.size();
  Dirty(b);
  // A block pushed over the byte cap is cut up by Normalize; a single row may exceed it.
  if (blk.bytes.size() > kMaxBlockBytes && blk.Rows() > 1) Normalize(b);
}

void RowStore::SpliceText(std::size_t i, std::size_t at, std::size_t removed, std::string_view s) {
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  blk.source = {};
  const std::size_t from = blk.Begin(k), len = blk.End(k) - from;
  // at and removed must lie within row i; removed > len - at is tested instead of at + removed >
  // len, so the check cannot overflow.
  if (at > len || removed > len - at) throw std::out_of_range("RowStore::SpliceText");
  blk.bytes.replace(from + at, removed, s);
  blk.ShiftEnds(k, s.size() - removed);
  totals_.bytes = totals_.bytes - removed + s.size();
  Dirty(b);
  if (blk.bytes.size() > kMaxBlockBytes && blk.Rows() > 1) Normalize(b);
}

void RowStore::SetAttr(std::size_t i, std::uint32_t v) {
  // Only a value with bits beyond the kept ones forces the rows up to i to be materialized.
  if (i >= unparsedFrom_ && (v & ~rowbits::kAttrKeptBits)) Materialize(i);
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  const auto before = rowbits::AttributeOf(blk.attr[k]), after = rowbits::AttributeOf(v);
  blk.attr[k] = v;
  // The block counts and the tree sums depend only on the attribute part, so a change in other
  // bits ends here.
  if (before == after) return;
  blk.source = {};
  const auto step = [](std::size_t& blockCount, std::size_t& total, int d) {
    blockCount += d;
    total += d;
  };
  if (before == raFolded) step(blk.folded, totals_.folded, -1);
  if (before == raBreak) step(blk.breaks, totals_.breaks, -1);
  if (after == raFolded) step(blk.folded, totals_.folded, +1);
  if (after == raBreak) step(blk.breaks, totals_.breaks, +1);
  // Dirty, so the next lookup takes the new counts into the tree.
  Dirty(b);
}

void RowStore::SetExtra(std::size_t i, std::uint32_t v) {
  if (i >= unparsedFrom_ && (v & ~rowbits::kExtraKeptBits)) Materialize(i);
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  const std::uint16_t before = rowbits::MarksOf(blk.extra[k]), after = rowbits::MarksOf(v);
  blk.extra[k] = v;
  // Each mark bit that flipped moves the block's count and the store total by one; marks are not
  // in the tree sums, so no block is made dirty.
  const std::uint16_t changed = before ^ after;
  for (int bit = 0; changed >> bit; ++bit) {
    if (!(changed >> bit & 1)) continue;
    const int d = (after >> bit & 1) ? 1 : -1;
    blk.marks[bit] += d;
    markTotals_[bit] += d;
  }
}

void RowStore::SetCarry(std::size_t i, std::string_view s) {
  if (i >= unparsedFrom_ && !s.empty()) Materialize(i);
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  // A block gets a carry array only when a non-empty text is set; clearing a text in a block
  // without the array changes nothing. Tags follow the same rule with 0.
  if (blk.carry.empty()) {
    if (s.empty()) return;
    blk.carry.resize(blk.Rows());
  }
  blk.carry[k].assign(s);
}

void RowStore::SetTag(std::size_t i, std::intptr_t v) {
  const auto [b, k] = Locate(i);
  RowBlock& blk = blocks_[b];
  if (blk.tag.empty()) {
    if (v == 0) return;
    blk.tag.resize(blk.Rows());
  }
  blk.tag[k] = v;
}

// Makes row i the first row of a block by moving the rows from i on into a new block right after.
// Nothing happens when i already starts a block or lies past the last row; totals stay as they
// are, as no row is added or removed.
void RowStore::SplitAt(std::size_t i) {
  if (blocks_.empty()) return;
  const auto [b, k] = Locate(i);
  if (k == 0 || k >= blocks_[b].Rows()) return;
  RowBlock tail = CopyRows(blocks_[b], k, blocks_[b].Rows() - k);
  EraseInBlock(blocks_[b], k, blocks_[b].Rows() - k);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
  Restructured();
}

void RowStore::Normalize(std::size_t b) {
  RowBlock& blk = blocks_[b];
  // A block within both caps, or one holding a single row, stays as it is; otherwise its rows are
  // re-packed by the builder, which cuts them at kFillBlockRows rows or at the byte cap.
  if (blk.Rows() <= kMaxBlockRows && (blk.bytes.size() <= kMaxBlockBytes || blk.Rows() == 1)) return;
  RowBlockBuilder builder;
  for (std::size_t k = 0; k < blk.Rows(); ++k)
    builder.Add(blk.Text(k), blk.attr[k], blk.extra[k],
                blk.carry.empty() ? std::string_view() : std::string_view(blk.carry[k]),
                blk.tag.empty() ? 0 : blk.tag[k]);
  std::vector<RowBlock> pieces = builder.Finish();
  // The pieces take block b's place; blk is not used after the erase.
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b),
                 std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  Restructured();
}

// Merges a small block b with a neighbour when the two fit in one block.
void RowStore::MergeAround(std::size_t b) {
  // Only a block under kMinBlockRows merges: into the block before it when the two fit, else by
  // taking the block after it, so a small block 3 goes into block 2, or else takes block 4. Store
  // totals stay as they are, as rows only move between blocks.
  if (b >= blocks_.size() || blocks_[b].Rows() >= kMinBlockRows) return;
  const auto fits = [this](std::size_t x, std::size_t y) {
    return blocks_[x].Rows() + blocks_[y].Rows() <= kMaxBlockRows &&
           blocks_[x].bytes.size() + blocks_[y].bytes.size() <= kMaxBlockBytes;
  };
  std::size_t into;
  if (b > 0 && fits(b - 1, b)) into = b - 1;
  else if (b + 1 < blocks_.size() && fits(b, b + 1)) into = b;
  else return;
  AppendBlock(blocks_[into], std::move(blocks_[into + 1]));
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(into) + 1);
  Restructured();
}

// Splices the rows of f into blk before row k.
static void SpliceRows(RowBlock& blk, std::size_t k, RowBlock&& f) {
  blk.source = {};
  const std::size_t at = blk.Begin(k), add = f.bytes.size(), oldRows = blk.Rows();
  const auto pos = static_cast<std::ptrdiff_t>(k);
  blk.bytes.insert(at, f.bytes.View());
  // ShiftEnds runs before f's ends are rewritten, since it may change origin and each new end is
  // stored as at + its own end + origin.
  blk.ShiftEnds(k, add);
  for (std::size_t e = 0; e < f.ends.size(); ++e) f.ends[e] = at + f.End(e) + blk.origin;
  blk.ends.insert(blk.ends.begin() + pos, f.ends.begin(), f.ends.end());
  blk.attr.insert(blk.attr.begin() + pos, f.attr.begin(), f.attr.end());
  blk.extra.insert(blk.extra.begin() + pos, f.extra.begin(), f.extra.end());
  // Carry and tag arrays are padded on both sides to their row counts when either side has them,
  // keeping them aligned.
  if (!blk.carry.empty() || !f.carry.empty()) {
    blk.carry.resize(oldRows);
    f.carry.resize(f.Rows());
    blk.carry.insert(blk.carry.begin() + pos, std::make_move_iterator(f.carry.begin()),
                     std::make_move_iterator(f.carry.end()));
  }
  if (!blk.tag.empty() || !f.tag.empty()) {
    blk.tag.resize(oldRows);
    f.tag.resize(f.Rows());
    blk.tag.insert(blk.tag.begin() + pos, f.tag.begin(), f.tag.end());
  }
  // f's counts are its own (every fresh block is counted when made), so the
  // block's grow by them: a row appended at a time costs no recount.
  blk.folded += f.folded;
  blk.breaks += f.breaks;
  for (std::size_t bit = 0; bit < blk.marks.size(); ++bit) blk.marks[bit] += f.marks[bit];
}

void RowStore::InsertBlocks(std::size_t i, std::vector<RowBlock> fresh) {
  if (fresh.empty()) return;
  // One fresh block that fits the block at the place is spliced into it; the store totals move by
  // that block's change, taken out before and put back after.
  if (fresh.size() == 1 && !blocks_.empty()) {
    // A few rows go straight into the block that holds the place, when they
    // fit: no block is added, so the block vector does not move.
    const auto [b, k] = Locate(std::min(i, count_));
    // For i == Count() the lookup gives the last block with k equal to its row count, so the rows
    // append to it.
    RowBlock& blk = blocks_[b];
    if (blk.Rows() + fresh[0].Rows() <= kMaxBlockRows &&
        blk.bytes.size() + fresh[0].bytes.size() <= kMaxBlockBytes) {
      const std::size_t n = fresh[0].Rows();
      AddTotals(blk, -1);
      SpliceRows(blk, k, std::move(fresh[0]));
      AddTotals(blk, +1);
      Dirty(b);
      RowsMoved();
      // Rows inserted before the unparsed watermark push it down by their count.
      if (unparsedFrom_ != kNoWatermark && i < unparsedFrom_) unparsedFrom_ += n;
      return;
    }
  }
  // Otherwise i is made a block boundary, and the fresh blocks go in before the block that starts
  // at i, or after the last block.
  SplitAt(i);
  const std::size_t at = (i >= count_) ? blocks_.size() : Locate(i).first;
  const std::size_t added = fresh.size();
  for (const auto& f : fresh) AddTotals(f, +1);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  Restructured();
  if (unparsedFrom_ != kNoWatermark && i < unparsedFrom_) {
    std::size_t n = 0;
    for (std::size_t b = at; b < at + added; ++b) n += blocks_[b].Rows();
    unparsedFrom_ += n;
  }
  // Merge the seams: the block after the new ones first, so indices before it hold.
  MergeAround(at + added);
  MergeAround(at + added - 1);
  MergeAround(at);
  if (at > 0) MergeAround(at - 1);
}

void RowStore::Insert(std::size_t i, const RowStore& src, std::size_t from, std::size_t n) {
  if (n == 0) return;
  RowBlockBuilder builder;
  // Rows go through src's readers, so rows past src's watermark are copied with their kept bits
  // only and no carried text.
  for (std::size_t r = from; r < from + n; ++r)
    builder.Add(src.Text(r), src.Attr(r), src.Extra(r), src.Carry(r), src.Tag(r));
  InsertBlocks(i, builder.Finish());
}

void RowStore::InsertText(std::size_t i, std::string_view text) {
  // A row that fits the block at the place goes straight in: the rows of a
  // list built row by row (an edit's new rows) cost no block of their own.
  if (blocks_.empty()) {
    blocks_.emplace_back();  // filled below: no lookup meets it empty
    // An edit's new rows are a few: room for them from the start.
    blocks_.back().ends.reserve(4);
    blocks_.back().attr.reserve(4);
    blocks_.back().extra.reserve(4);
    Restructured();
  }
  {
    // An empty store has only its fresh empty block, which Locate is not asked about; otherwise i
    // == Count() gives the place after the last row of the last block.
    const auto [b, k] = count_ == 0 ? std::pair<std::size_t, std::size_t>(0, 0) : Locate(std::min(i, count_));
    RowBlock& blk = blocks_[b];
    // The row goes straight in when the block is empty or has room for one more row and its bytes;
    // otherwise it is built as a block of its own and placed by InsertBlocks.
    if (blk.Rows() == 0 || (blk.Rows() < kMaxBlockRows && blk.bytes.size() + text.size() <= kMaxBlockBytes)) {
      blk.source = {};
      const std::size_t at = blk.Begin(k);
      const auto pos = static_cast<std::ptrdiff_t>(k);
      blk.bytes.insert(at, text);
      blk.ShiftEnds(k, text.size());
      // The new end is stored as at + length + origin, using the origin ShiftEnds just left.
      blk.ends.insert(blk.ends.begin() + pos, at + text.size() + blk.origin);
      blk.attr.insert(blk.attr.begin() + pos, 0);
      blk.extra.insert(blk.extra.begin() + pos, 0);
      if (!blk.carry.empty()) blk.carry.insert(blk.carry.begin() + pos, std::string());
      if (!blk.tag.empty()) blk.tag.insert(blk.tag.begin() + pos, 0);
      static_assert(rowbits::AttributeOf(0) == raBreak, "a bare row ends in a break");
      // A bare row has attr and extra 0, so it adds one break and no marks.
      ++blk.breaks;
      ++count_;
      ++totals_.rows;
      ++totals_.breaks;
      totals_.bytes += text.size();
      Dirty(b);
      RowsMoved();
      if (unparsedFrom_ != kNoWatermark && i < unparsedFrom_) ++unparsedFrom_;
      return;
    }
  }
  RowBlockBuilder builder;
  builder.Add(text, 0);
  InsertBlocks(i, builder.Finish());
}

void RowStore::ReplaceRows(std::size_t i, std::size_t n, std::vector<RowBlock> blocks) {
  Erase(i, n);
  InsertBlocks(i, std::move(blocks));
}

void RowStore::Erase(std::size_t i, std::size_t n) {
  if (n == 0) return;
  // The watermark follows the rows: an erase wholly before it moves it down by n; one that reaches
  // it puts it at i, where the first row after the erase now stands. Watermark 10 and rows 8 to 12
  // erased give 8.
  if (unparsedFrom_ != kNoWatermark) {
    if (i + n <= unparsedFrom_) unparsedFrom_ -= n;
    else if (i < unparsedFrom_) unparsedFrom_ = i;
  }
  auto [b, k] = Locate(i);
  const std::size_t first = b, blocksBefore = blocks_.size();
  std::size_t left = n;
  // Erases from a block's middle first, at most to that block's end, then every whole block the
  // rest covers, then the front rows of the block after them.
  if (k > 0) {
    const std::size_t m = std::min(left, blocks_[b].Rows() - k);
    AddTotals(blocks_[b], -1);
    EraseInBlock(blocks_[b], k, m);
    AddTotals(blocks_[b], +1);
    left -= m;
    ++b;
  }
  std::size_t e = b;
  while (left > 0 && e < blocks_.size() && blocks_[e].Rows() <= left) {
    left -= blocks_[e].Rows();
    AddTotals(blocks_[e], -1);
    ++e;
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b),
                blocks_.begin() + static_cast<std::ptrdiff_t>(e));
  if (left > 0) {
    // blocks_[b] is now the block that followed the last whole block erased.
    AddTotals(blocks_[b], -1);
    EraseInBlock(blocks_[b], 0, left);
    AddTotals(blocks_[b], +1);
  }
  // The first block is dropped should it be left with no rows.
  if (first < blocks_.size() && blocks_[first].Rows() == 0)
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first));
  RowsMoved();
  if (blocks_.size() != blocksBefore) {
    Restructured();
  } else {
    Dirty(first);  // the rows left the block they started in and maybe the next one
    if (first + 1 < blocks_.size()) Dirty(first + 1);
  }
  // Merges around the seam from the highest index down, so the lower indices still name the same
  // blocks.
  if (first + 1 < blocks_.size()) MergeAround(first + 1);
  MergeAround(first);
  if (first > 0) MergeAround(first - 1);
}

void RowStore::Clear() {
  // The tree is marked stale so the next lookup rebuilds it; the source file is forgotten too.
  blocks_.clear();
  count_ = 0;
  totals_ = Sums{};
  markTotals_.fill(0);
  unparsedFrom_ = kNoWatermark;
  tree_.clear();
  counted_.clear();
  dirty_.clear();
  treeStale_ = true;
  RowsMoved();
  sourceFile_.reset();
}

void RowStore::Swap(RowStore& o) noexcept {
  // Every member is swapped, the lookup hint included, since it names a block of this store's
  // vector.
  std::swap(blocks_, o.blocks_);
  std::swap(count_, o.count_);
  std::swap(totals_, o.totals_);
  std::swap(markTotals_, o.markTotals_);
  std::swap(unparsedFrom_, o.unparsedFrom_);
  std::swap(tree_, o.tree_);
  std::swap(counted_, o.counted_);
  std::swap(dirty_, o.dirty_);
  std::swap(treeStale_, o.treeStale_);
  std::swap(hintBlock_, o.hintBlock_);
  std::swap(hintFirst_, o.hintFirst_);
  std::swap(sourceFile_, o.sourceFile_);
}

std::uint16_t RowStore::UsedMarks() const {
  // Bit b of the result is set when some row carries mark b.
  std::uint16_t m = 0;
  for (int bit = 0; bit < kRowMarkBits; ++bit)
    if (markTotals_[bit]) m |= static_cast<std::uint16_t>(1u << bit);
  return m;
}

std::size_t RowStore::FirstRowWithMark(int bit) const {
  // Returns Count() for a bit out of range or one no row carries; blocks whose count for the bit
  // is 0 are passed without reading their rows.
  if (bit < 0 || bit >= kRowMarkBits || markTotals_[bit] == 0) return count_;
  std::size_t before = 0;
  for (const RowBlock& blk : blocks_) {
    if (blk.marks[bit]) {
      for (std::size_t j = 0; j < blk.Rows(); ++j)
        if (rowbits::MarksOf(blk.extra[j]) >> bit & 1) return before + j;
    }
    before += blk.Rows();
  }
  return count_;
}

std::size_t RowStore::RowOfLineEnd(std::size_t k) const {
  // A line end is a row that is not folded, counted from 0. The descent keys on rows less folded
  // rows, so a block of only folded rows adds nothing and is passed over. In a block of folded,
  // break, folded, folded and last rows with seen 0, k = 1 skips rows 0, 2 and 3 and returns row
  // 4.
  if (k >= LineEnds()) return count_;
  const auto [b, before] = Descend(k, [](const Sums& s) { return s.rows - s.folded; });
  std::size_t seen = before.rows - before.folded;
  const RowBlock& blk = blocks_[b];
  if (blk.folded == 0) return before.rows + (k - seen);  // every row ends a line
  for (std::size_t j = 0; j < blk.Rows(); ++j) {
    if (rowbits::AttributeOf(blk.attr[j]) == raFolded) continue;
    if (seen++ == k) return before.rows + j;
  }
  // The sums say block b holds it; a release build answers "none" should they lie.
  TAMBER_ASSERT(!"the block the sums chose holds the line end");
  return count_;
}

std::size_t RowStore::LineEndsBefore(std::size_t row) const {
  // Counts the rows before row that are not folded: the sums give the blocks before, and the
  // block's own rows before k are walked unless none of them is folded.
  if (blocks_.empty()) return 0;
  const auto [b, k, before] = Find(std::min(row, count_));
  std::size_t n = before.rows - before.folded;
  if (blocks_[b].folded == 0) return n + k;  // every row ends a line
  for (std::size_t j = 0; j < k; ++j)
    if (rowbits::AttributeOf(blocks_[b].attr[j]) != raFolded) ++n;
  return n;
}

std::size_t RowStore::OffsetOfRow(std::size_t row) const {
  // Rows "ab" and "c", both with breaks, give row 2 the offset 3 bytes + 2 breaks x 2 = 7.
  if (blocks_.empty()) return 0;
  const auto [b, k, before] = Find(std::min(row, count_));
  const RowBlock& blk = blocks_[b];
  std::size_t off = OffsetOf(before.bytes, before.breaks) + blk.Begin(k);
  if (blk.breaks == blk.Rows()) return off + 2 * k;  // every row ends in a break
  // A block with no break adds only bytes; a mixed block adds 2 for each break row before k.
  if (blk.breaks == 0) return off;
  for (std::size_t j = 0; j < k; ++j)
    if (rowbits::AttributeOf(blk.attr[j]) == raBreak) off += 2;
  return off;
}

std::pair<std::size_t, std::size_t> RowStore::RowAtOffset(std::size_t offset) const {
  // With no rows, the offset is a column on row 0.
  if (count_ == 0) return {0, offset};
  const auto [b, before] =
      Descend(offset, [](const Sums& s) { return OffsetOf(s.bytes, s.breaks); });
  // The offset lies at or past the end of the text: a final row without a break takes it as a
  // column; after a final break it belongs to the row after the last, Count().
  if (b == blocks_.size()) {
    const auto last = rowbits::AttributeOf(Attr(count_ - 1));
    if (last == raLast || last == raNone)
      return {count_ - 1, offset - OffsetOfRow(count_ - 1)};
    return {count_, offset - OffsetOf(totals_.bytes, totals_.breaks)};
  }
  const RowBlock& blk = blocks_[b];
  std::size_t left = offset - OffsetOf(before.bytes, before.breaks);
  if (blk.breaks == blk.Rows()) {
    // Every row ends in a break, so row j ends at End(j) + 2 (j + 1): the
    // first row ending past what is left holds it.
    std::size_t lo = 0, hi = blk.Rows() - 1;
    // Rows "ab" and "c" with breaks and 4 bytes left: row 0 ends at 4, not past 4, so row 1 holds
    // it at column 4 - 2 - 2 = 0.
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (blk.End(mid) + 2 * (mid + 1) > left) hi = mid;
      else lo = mid + 1;
    }
    return {before.rows + lo, left - blk.Begin(lo) - 2 * lo};
  }
  // Otherwise rows are walked: a folded row's share is its bytes, a break row's its bytes plus 2,
  // and a row without a break (raLast or raNone) takes all that is left.
  for (std::size_t j = 0; j < blk.Rows(); ++j) {
    const auto a = rowbits::AttributeOf(blk.attr[j]);
    const std::size_t len = blk.End(j) - blk.Begin(j);
    if (a == raLast || a == raNone) return {before.rows + j, left};
    const std::size_t share = len + (a == raBreak ? 2 : 0);
    // An offset exactly at a row's end with its break belongs to the next row.
    if (share > left) return {before.rows + j, left};
    left -= share;
  }
  // Block b's end lies past the offset; a release build answers the place
  // after the block should the sums lie.
  TAMBER_ASSERT(!"the block the sums chose holds the offset");
  return {before.rows + blk.Rows(), left};
}

// Recounts every block and checks its arrays, caps and source place, then the row, byte, break,
// folded and mark totals and every tree prefix against direct sums, throwing std::logic_error
// naming the first broken rule. Prefix runs EnsureTree, so pending dirty blocks are taken in
// first.
void RowStore::CheckInvariants() const {
  Sums t;
  std::array<std::uint32_t, 16> marks{};
  for (const RowBlock& blk : blocks_) {
    Require(blk.Rows() > 0, "empty block");
    Require(blk.Rows() <= kMaxBlockRows, "block holds too many rows");
    Require(blk.bytes.size() <= kMaxBlockBytes || blk.Rows() == 1, "block holds too many bytes");
    Require(blk.ends.size() == blk.Rows() && blk.extra.size() == blk.Rows(), "field arrays differ");
    Require(blk.carry.empty() || blk.carry.size() == blk.Rows(), "carried texts misaligned");
    Require(blk.tag.empty() || blk.tag.size() == blk.Rows(), "tags misaligned");
    for (std::size_t k = 0; k < blk.Rows(); ++k) Require(blk.End(k) >= blk.Begin(k), "ends fall");
    Require(blk.End(blk.Rows() - 1) == blk.bytes.size(), "last end is not the byte count");
    Require(blk.source.stretch == 0 ||
                (blk.source.place < blk.source.count && blk.source.begin <= blk.source.end),
            "block source out of its stretch");
    RowBlock copy;
    copy.attr = blk.attr;
    copy.extra = blk.extra;
    RecountBlock(copy);
    Require(copy.folded == blk.folded && copy.breaks == blk.breaks && copy.marks == blk.marks,
            "block counts");
    t.rows += blk.Rows();
    t.folded += blk.folded;
    t.breaks += blk.breaks;
    t.bytes += blk.bytes.size();
    for (int bit = 0; bit < kRowMarkBits; ++bit) marks[bit] += blk.marks[bit];
  }
  Require(t.rows == count_ && t.rows == totals_.rows, "row count");
  Require(t.folded == totals_.folded && t.breaks == totals_.breaks && t.bytes == totals_.bytes,
          "totals");
  Require(marks == markTotals_, "mark totals");
  Sums p;
  for (std::size_t b = 0; b <= blocks_.size(); ++b) {
    const Sums q = Prefix(b);
    Require(q.rows == p.rows && q.bytes == p.bytes && q.breaks == p.breaks && q.folded == p.folded,
            "sums over the blocks");
    if (b == blocks_.size()) break;
    p.rows += blocks_[b].Rows();
    p.folded += blocks_[b].folded;
    p.breaks += blocks_[b].breaks;
    p.bytes += blocks_[b].bytes.size();
  }
}

}  // namespace tamber
