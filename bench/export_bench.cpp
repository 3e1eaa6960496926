// A fade of 1,000 steps exported by the real program as an animated GIF, as
// a PNG and as a shell script: the time of a whole run, its peak memory and
// the bytes it wrote; the GIF against the PNG in pairs, run for run, so the
// ratio holds while the machine's speed drifts; and how soon a long GIF
// export dies of SIGTERM.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;

using bench_support::Finished;
using bench_support::spawn;

// The 1,000-step fade from the PC's colours to white, 20 ms a step, and the
// longest, 32,767 steps of 120 ms, made by the program itself; removed at exit.
class Workspace {
  public:
    Workspace() {
        path_ = bench_support::new_scratch_directory();
        const std::string pc_colours{0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42,
                                     42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
                                     21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63,
                                     63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63};
        std::ofstream(path_ / "PC.PAL", std::ios::binary) << pc_colours;
        spawn({TARNVEL_BINARY, "--from", "PC.PAL", "--white", "--steps", "1000", "--wait", "20",
               "--out", "FADE.TXT"},
              path_);
        spawn({TARNVEL_BINARY, "--from", "PC.PAL", "--white", "--steps", "32767", "--wait", "120",
               "--out", "LONG.TXT"},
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

// GIF, then PNG, in every iteration; the ratio is of the sums.
void gif_against_png(benchmark::State& state) {
    double gif = 0;
    double png = 0;
    for (auto _ : state) {
        const Finished a = spawn({TARNVEL_BINARY, "--export", "FADE.TXT", "--out", "PAIR.GIF"},
                                 workspace().path());
        const Finished b = spawn({TARNVEL_BINARY, "--export", "FADE.TXT", "--out", "PAIR.PNG"},
                                 workspace().path());
        state.SetIterationTime(a.seconds + b.seconds);
        gif += a.seconds;
        png += b.seconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["gif_ms"] = gif / runs * 1e3;
    state.counters["png_ms"] = png / runs * 1e3;
    state.counters["gif_over_png"] = gif / png;
}
BENCHMARK(gif_against_png)->UseManualTime()->MinTime(3)->Unit(benchmark::kMillisecond);

// What the process has read so far, as /proc counts it.
std::int64_t bytes_read(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string word; in >> word;)
        if (word == "rchar:") {
            std::int64_t count = 0;
            in >> count;
            return count;
        }
    return 0;
}

// SIGTERM during the export of the longest fade, while its frames are made
// or written: the time from the signal to the program's death.
void gif_export_stopped(benchmark::State& state) {
    const std::string dir = workspace().path().string();
    const auto script_bytes =
        static_cast<std::int64_t>(fs::file_size(workspace().path() / "LONG.TXT"));
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execl(TARNVEL_BINARY, TARNVEL_BINARY, "--export", "LONG.TXT", "--out", "LONG.GIF",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // 50 ms after the script is read: the frames are being made or written.
        while (bytes_read(child) < script_bytes)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto sent = std::chrono::steady_clock::now();
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
            state.SkipWithError("the export did not die of SIGTERM");
    }
}
BENCHMARK(gif_export_stopped)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
