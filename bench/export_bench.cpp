// A fade of 1,000 steps exported by the real program as an animated GIF, as
// a PNG and as a shell script: the time of a whole run, its peak memory and
// the bytes it wrote.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;

using bench_support::Finished;
using bench_support::spawn;

// The 1,000-step fade from the PC's colours to white, 20 ms a step, made by
// the program itself; removed at exit.
class Workspace {
  public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "tarnvel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        const std::string pc_colours{0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42,
                                     42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
                                     21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63,
                                     63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63};
        std::ofstream(path_ / "PC.PAL", std::ios::binary) << pc_colours;
        spawn({TARNVEL_BINARY, "--from", "PC.PAL", "--white", "--steps", "1000", "--wait", "20",
               "--out", "FADE.TXT"},
              path_);
    }
    ~Workspace() { fs::remove_all(path_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

void export_thousand_steps(benchmark::State& state, const char* out) {
    long peak_kib = 0;
    for (auto _ : state) {
        const Finished run =
            spawn({TARNVEL_BINARY, "--export", "FADE.TXT", "--out", out}, workspace().path());
        state.SetIterationTime(run.seconds);
        peak_kib = std::max(peak_kib, run.peak_kib);
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peak_kib);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(workspace().path() / out));
}
BENCHMARK_CAPTURE(export_thousand_steps, gif, "FADE.GIF")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_thousand_steps, png, "FADE.PNG")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_thousand_steps, sh, "FADE.SH")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
