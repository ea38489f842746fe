// Typing through the view's editing operations, then undoing and redoing
// every keystroke: per-operation times and the heap the history takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "highlight/language_fountains.h"
#include "support/bench_data.h"
#include "view/furniture.h"
#include "view/text_editor.h"

namespace tamber {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeystrokes = 10000;

double MicrosSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Times of one kind of operation: mean, 99th percentile and worst, in µs.
struct Timings {
  std::vector<double> us;
  void Report(benchmark::State& state, const std::string& name) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (const double t : us) sum += t;
    state.counters[name + "_us"] = us.empty() ? 0 : sum / static_cast<double>(us.size());
    state.counters[name + "_p99_us"] = us.empty() ? 0 : us[us.size() * 99 / 100];
    state.counters[name + "_max_us"] = us.empty() ? 0 : us.back();
  }
};

template <typename Op>
void Time(Timings& t, Op op) {
  const auto t0 = Clock::now();
  op();
  t.us.push_back(MicrosSince(t0));
}

// Types kKeystrokes characters at the caret, undoes them all and redoes them
// all, reporting the times of each and the heap growth while typing (the
// text's own growth included).
void TypeUndoRedo(benchmark::State& state, TTextEditor& e, int keystrokes = kKeystrokes) {
  Timings type, undo, redo;
  double heapMB = 0;
  for (auto _ : state) {
    const std::size_t heap0 = HeapInUse();
    for (int i = 0; i < keystrokes; ++i) Time(type, [&] { e.InsertText(i % 7 == 6 ? "\x82\xa0" : "k"); });
    heapMB = static_cast<double>(HeapInUse() - heap0) / (1 << 20);
    for (int i = 0; i < keystrokes; ++i) Time(undo, [&] { e.Undo(); });
    for (int i = 0; i < keystrokes; ++i) Time(redo, [&] { e.Redo(); });
  }
  type.Report(state, "type");
  undo.Report(state, "undo");
  redo.Report(state, "redo");
  state.counters["heap_MB"] = heapMB;
}

// 10,000 characters typed at the end of a 1,000,000-line text.
void BM_TypeAtEndOfMillionLines(benchmark::State& state) {
  std::string text = bench::MakeSjisText(90u << 20);
  // Cut the text at 1,000,000 lines (fewer only if the text is short of them).
  std::size_t pos = 0;
  for (int i = 0; i < 1000000; ++i) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) break;
    pos = lf + 1;
  }
  text.resize(pos);
  TTextEditor e;
  e.Lines().SetTextStr(text);
  text = std::string();
  e.SetUndoListMax(2 * kKeystrokes);
  state.counters["lines"] = e.Lines().Count();
  e.SetRowCol(e.Text().Count() - 1, e.RowWidth(e.Text().Count() - 1));
  TypeUndoRedo(state, e);
}
BENCHMARK(BM_TypeAtEndOfMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same typed into the middle of one 10 MB line with word wrap on.
void BM_TypeInMiddleOfWrappedTenMegabyteLine(benchmark::State& state) {
  std::string text = bench::MakeSjisText(10u << 20);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
             text.end());
  TTextEditor e;
  e.Text().SetWordWrap(true);
  e.Lines().SetTextStr(text);
  text = std::string();
  e.SetUndoListMax(2 * kKeystrokes);
  state.counters["rows"] = e.Text().Count();
  e.SetRowCol(e.Text().Count() / 2, 10);
  TypeUndoRedo(state, e);
}
BENCHMARK(BM_TypeInMiddleOfWrappedTenMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// Typing into the middle of one line of state.range(0) MB with word wrap
// off: the whole line is one row, so a key must cost the edit, not the row.
void BM_TypeInMiddleOfUnwrappedLine(benchmark::State& state) {
  std::string text = bench::MakeSjisText(static_cast<std::size_t>(state.range(0)) << 20);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
             text.end());
  TTextEditor e;
  e.Lines().SetTextStr(text);
  text = std::string();
  e.SetUndoListMax(2 * kKeystrokes);
  e.SetRowCol(0, e.RowWidth(0) / 2);
  TypeUndoRedo(state, e, 1000);
}
BENCHMARK(BM_TypeInMiddleOfUnwrappedLine)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One character typed in the middle of row 0 of the 100 MB Shift-JIS file
// and the same in the middle of its last row, through the editor as a key
// would, with C colouring and a screen of 50 rows: the key must cost the same
// wherever it falls in the text. Each iteration types kBatch keys on row 0,
// undoes them, then the same on the last row; the two take turns so a load
// on the machine falls on both alike. Reported: CPU µs per key on each row
// and their ratio (row 0 over last row).
void BM_TypeOnRow0AgainstLastRowOf100MB(benchmark::State& state) {
  TTextEditor e;
  TTextEditorFurniture furniture(e);
  TCFountain fountain;
  furniture.SetFountain(&fountain);
  furniture.SetFontMetrics({16, 13, 0, 8});
  const TViewLayout& probe = furniture.Layout();
  furniture.SetClientSize(probe.TextLeft + 160 * 8 + 12, probe.TextTop + 50 * probe.RowPitch + 5);
  e.Lines().LoadFromFile(bench::SjisFile(100u << 20, "sjis-100mb.txt"));
  constexpr int kBatch = 1000;
  e.SetUndoListMax(2 * kBatch);
  const int last = e.Text().Count() - 1;
  // The rows before each place parsed, as painting them would leave them.
  e.Text().ReparseFrom(last, false);
  double us[2] = {0, 0};
  std::int64_t keys = 0;
  for (auto _ : state) {
    for (const int which : {0, 1}) {
      const int row = which == 0 ? 0 : last;
      e.SetRowCol(row, e.RowWidth(row) / 2);
      const double t0 = ThreadCpuMicros();
      for (int i = 0; i < kBatch; ++i) e.InsertText("x");
      us[which] += ThreadCpuMicros() - t0;
      state.PauseTiming();
      for (int i = 0; i < kBatch; ++i) e.Undo();
      state.ResumeTiming();
    }
    keys += kBatch;
  }
  state.counters["row0_us"] = us[0] / static_cast<double>(keys);
  state.counters["last_us"] = us[1] / static_cast<double>(keys);
  state.counters["row0_over_last"] = us[0] / us[1];
  state.counters["rows"] = e.Text().Count();
}
BENCHMARK(BM_TypeOnRow0AgainstLastRowOf100MB)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamber

BENCHMARK_MAIN();
