// Throughput of the local ANSI interpreter on ANSI art, beside libvterm fed the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "ansi_corpus.h"
#include "bench_report.h"
#include "doorkit/ansi_interpreter.h"
#include "doorkit/local_screen.h"

#ifdef TALLYPAY_HAVE_VTERM
#include <vterm.h>
#endif

namespace tallypay::bench {

namespace {

constexpr std::size_t kCorpusBytes = 2 << 20;
// Both are fed the corpus as a terminal reads it, in chunks; libvterm keeps a per-write buffer on
// the stack and overflows it on a write of megabytes.
constexpr std::size_t kChunk = 4096;

const std::string& Corpus() {
  static const std::string corpus = AnsiArtText(kCorpusBytes);
  return corpus;
}

void BM_Interpreter(benchmark::State& state) {
  const std::string& corpus = Corpus();
  LocalScreen screen;
  AnsiInterpreter interpreter(screen);
  for (auto _ : state) {
    for (std::size_t at = 0; at < corpus.size(); at += kChunk) {
      interpreter.Write(std::string_view(corpus).substr(at, kChunk));
    }
    benchmark::DoNotOptimize(screen.Cells());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_Interpreter)->Unit(benchmark::kMillisecond);

#ifdef TALLYPAY_HAVE_VTERM
// libvterm with its screen layer keeps cells as the local screen does; 8-bit mode, so the CP437
// bytes are single characters there too. Rows: the door window's 23.
void BM_Libvterm(benchmark::State& state) {
  const std::string& corpus = Corpus();
  VTerm* terminal = vterm_new(kWindowRows, 80);
  vterm_set_utf8(terminal, 0);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (std::size_t at = 0; at < corpus.size(); at += kChunk) {
      vterm_input_write(terminal, corpus.data() + at, std::min(kChunk, corpus.size() - at));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  vterm_free(terminal);
}
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);
#endif

const bool registered = [] {
  Figure figure;
  figure.name = "local ANSI interpreter, bytes/s";
  figure.benchmark = "BM_Interpreter";
  figure.counter = "bytes_per_second";
  figure.reference = "BM_Libvterm";
  figure.referenceName = "libvterm, same bytes";
  figure.unit = "MB/s";
  figure.scale = 1e-6;
  figure.atLeast = 50;
  figure.ratioAtLeast = 2;
#ifndef TALLYPAY_HAVE_VTERM
  figure.reference.clear();
  figure.referenceName = "libvterm not found at build time";
#endif
  AddFigure(figure);
  return true;
}();

}  // namespace

}  // namespace tallypay::bench
