// The preview of long fades: time, and the peak of heap memory, which must
// not grow with the length of the script.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "mode_runs.h"
#include "modes/preview.h"
#include "services/real_file_road.h"
#include "services/real_streams.h"

namespace {

// Bytes live on the heap now, and the highest that figure has been since run() last reset it. Both
// are plain integers, so the counts hold only while one thread allocates.
std::size_t heap_now = 0;
std::size_t heap_peak = 0;

}  // namespace

// The replaced operator new takes its memory from malloc, so free is its match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    // malloc(0) may return null, which the next line would take for exhausted memory.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    // Counts the usable size, not the size asked for: operator delete can get the same figure from
    // the pointer alone, so each block adds and subtracts equally.
    heap_now += malloc_usable_size(p);
    heap_peak = std::max(heap_peak, heap_now);
    return p;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    // Must come before free, after which the block may no longer be queried.
    heap_now -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

// A script as the program writes it, in a temporary file kept for the run.
const std::string& script_file(int steps) {
    // Keyed by step count, so repeated calls of a benchmark share one file.
    static std::map<int, std::string> files;
    auto found = files.find(steps);
    if (found != files.end()) return found->second;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tarnvel-preview-bench-" + std::to_string(::getpid()) + "-" +
                         std::to_string(steps) + ".txt"))
                           .string();
    std::ofstream out(path, std::ios::binary);
    auto block = [&](int j) {
        // For c = 15, j = 10 the first component is (60 + 10) % 64 = 6. The second climbs from 0
        // to 63 over the fade, in integer division: step 500 of 1000 gives 31.
        for (int c = 0; c < 16; ++c)
            out << "set color " << c << " " << (c * 4 + j) % 64 << " " << (63 * j / steps) << " "
                << 63 - c << "\r\n";
    };
    for (int j = 1; j <= steps; ++j) {
        block(j);
        out << "wait 10\r\n";
    }
    block(steps);
    // Registered after the static map is constructed, so it runs before the map is destroyed. Each
    // new length registers it again; removing a file already gone merely fails.
    std::atexit([] {
        for (const auto& [n, name] : files) std::remove(name.c_str());
    });
    // The stream's destructor flushes and closes the file on return, before the caller can open
    // it.
    return files.emplace(steps, path).first->second;
}

// The real streams, with standard output a terminal of 80 by 24 or a pipe,
// whose bytes are counted and dropped.
class BenchIo : public services::RealStreams {
  public:
    explicit BenchIo(bool terminal) { facts_ = {terminal, 80, 24, true}; }
    services::OutputFacts output_facts() override { return facts_; }
    // Keeping the bytes would add them to the heap peak being measured.
    bool write_output(std::string_view bytes) override {
        written += bytes.size();
        return true;
    }
    void write_error(std::string_view) override {}
    std::size_t written = 0;

  private:
    services::OutputFacts facts_;
};

void run(benchmark::State& state, bool terminal, bool all) {
    int steps = static_cast<int>(state.range(0));
    // Made ahead of the loop, so writing the script counts neither as time nor as heap.
    const std::string& file = script_file(steps);
    std::size_t written = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        std::size_t before = heap_now;
        // Starts the peak afresh at the current level, so it never lies below `before` and the
        // subtraction further down cannot wrap. From 5,000 bytes live to a peak of 90,000 gives
        // 85,000.
        heap_peak = heap_now;
        BenchIo io(terminal);
        services::RealFileRoad files;
        std::vector<std::string> args{file};
        if (all) args.push_back("--all");
        if (testing_support::run_preview(args, {io, files}) != 0)
            state.SkipWithError("the preview failed");
        written = io.written;
        peak = std::max(peak, heap_peak - before);
    }
    state.counters["output_bytes"] = static_cast<double>(written);
    state.counters["heap_peak_bytes"] = static_cast<double>(peak);
}

void BM_PreviewOnTerminal(benchmark::State& state) {
    run(state, true, false);
}
void BM_PreviewOnTerminalAll(benchmark::State& state) {
    run(state, true, true);
}
void BM_PreviewAsTable(benchmark::State& state) {
    run(state, false, false);
}

// The two lengths are there to compare: heap_peak_bytes should stay level between them.
BENCHMARK(BM_PreviewOnTerminal)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOnTerminalAll)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewAsTable)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
