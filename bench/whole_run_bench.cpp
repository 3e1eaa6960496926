// The longest fade, 32767 steps and 557,055 lines: a whole run of the real
// program, as the dialogue and as a scripted run, beside dd copying the same
// script in 512-byte blocks on the same disk; and the script writer alone in
// process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fade/palette.h"
#include "fade/script_writer.h"
#include "fake_host.h"
#include "platform/host.h"
#include "services/file_access.h"
#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;

// A directory on the temporary disk holding the palettes, the answers and
// both outputs, removed at exit.
class Workspace {
  public:
    Workspace() {
        path_ = bench_support::new_scratch_directory();
        write("SRC.PAL", std::string(48, '\0'));
        write("DST.PAL", std::string(48, '\x3f'));
        write("answers", "SRC.PAL\r1DST.PAL\r32767\r10\rOUT.TXT\r");
    }
    ~Workspace() { fs::remove_all(path_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    fs::path path_;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

using bench_support::Finished;
using bench_support::median;

// A run in the workspace with the given standard input.
Finished spawn(const std::vector<std::string>& argv, const fs::path& input) {
    return bench_support::spawn(argv, workspace() / ".", input);
}

// The dialogue fed the answers, the scripted run given them as options, and
// dd copying the script they wrote, 512 bytes a write, in turns (A B C A B C
// ...) so that drift of the machine falls on all alike. Each ratio is the
// median of the ratios within each turn.
void whole_run_beside_dd(benchmark::State& state) {
    constexpr int k_turns = 15;
    const std::string dd = "/bin/dd";
    const std::string script = (workspace() / "OUT.TXT").string();
    const std::string scripted_script = (workspace() / "SCR.TXT").string();
    const std::string copy = (workspace() / "DD.OUT").string();
    const std::vector<std::string> scripted{TARNVEL_BINARY, "--from",  "SRC.PAL", "--to",
                                            "DST.PAL",      "--steps", "32767",   "--wait",
                                            "10",           "--out",   "SCR.TXT"};
    std::vector<double> program_ms;
    std::vector<double> scripted_ms;
    std::vector<double> dd_ms;
    std::vector<double> dialogue_to_dd;
    std::vector<double> scripted_to_dd;
    std::vector<double> scripted_to_dialogue;
    std::vector<double> program_user_ms;
    std::vector<double> scripted_user_ms;
    std::vector<double> dd_user_ms;
    long peak_kib = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < k_turns; ++turn) {
            const Finished run = spawn({TARNVEL_BINARY}, workspace() / "answers");
            const Finished options = spawn(scripted, "/dev/null");
            const Finished blocks =
                spawn({dd, "if=" + script, "of=" + copy, "bs=512"}, "/dev/null");
            program_ms.push_back(1000 * run.seconds);
            scripted_ms.push_back(1000 * options.seconds);
            dd_ms.push_back(1000 * blocks.seconds);
            dialogue_to_dd.push_back(run.seconds / blocks.seconds);
            scripted_to_dd.push_back(options.seconds / blocks.seconds);
            scripted_to_dialogue.push_back(options.seconds / run.seconds);
            program_user_ms.push_back(1000 * run.user_seconds);
            scripted_user_ms.push_back(1000 * options.user_seconds);
            dd_user_ms.push_back(1000 * blocks.user_seconds);
            peak_kib = std::max({peak_kib, run.peak_kib, options.peak_kib});
        }
        state.SetIterationTime(median(program_ms) / 1000);
    }
    if (fs::file_size(script) != fs::file_size(copy) ||
        fs::file_size(script) != fs::file_size(scripted_script))
        throw std::runtime_error("the three wrote different numbers of bytes");
    state.counters["tarnvel_ms"] = median(program_ms);
    state.counters["scripted_ms"] = median(scripted_ms);
    state.counters["dd_ms"] = median(dd_ms);
    state.counters["ratio_to_dd"] = median(dialogue_to_dd);
    state.counters["scripted_to_dd"] = median(scripted_to_dd);
    state.counters["scripted_to_dialogue"] = median(scripted_to_dialogue);
    state.counters["tarnvel_user_ms"] = median(program_user_ms);
    state.counters["scripted_user_ms"] = median(scripted_user_ms);
    state.counters["dd_user_ms"] = median(dd_user_ms);
    state.counters["peak_rss_KiB"] = static_cast<double>(peak_kib);
    state.counters["script_bytes"] = static_cast<double>(fs::file_size(script));
}
BENCHMARK(whole_run_beside_dd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void script_writer_in_process(benchmark::State& state) {
    // No screen and redirected streams: nothing but the file services at work.
    testing_support::FakeHost host(80, 0, false, false);
    platform::install_host(host);
    const fs::path previous = fs::current_path();
    fs::current_path(workspace() / ".");
    fade::FadeSettings settings;
    settings.step_count = 32767;
    settings.wait_text = "10";
    settings.output_name = "INPROC.TXT";
    fade::Palette source;
    const fade::Palette target = fade::white_palette();
    for (auto _ : state) {
        fade::write_fade_script(settings, source, target);
        services::close_all_files();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size("INPROC.TXT")));
    fs::current_path(previous);
}
BENCHMARK(script_writer_in_process)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
