// The renderer on the frames the dialogue makes most: time per frame, the
// bytes it sends, and the allocations it makes once its buffers have grown
// (a frame longer than any before still grows the frame buffer).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "allocation_count.h"
#include "platform/renderer.h"

namespace {

void write(platform::Grid& grid, int row, int col, std::string_view text, std::uint8_t attr) {
    for (char c : text) platform::cell_at(grid, row, col++) = {static_cast<std::uint8_t>(c), attr};
}

// A line printed on the last row of the text area, which then scrolls.
void printed_line(platform::Grid& grid, int frame) {
    write(grid, 23, 0, "line " + std::to_string(10000 + frame % 10000),
          frame % 3 != 0 ? 0x0F : 0x0E);
    platform::scroll_up(grid, 0, 23, 0x0F);
    platform::place_cursor(grid, 23, 0);
}

// A key typed into an answer, in a changing colour.
void typed_key(platform::Grid& grid, int frame) {
    int col = 13 + frame % 60;
    write(grid, 2, col, "k", static_cast<std::uint8_t>(frame));
    platform::place_cursor(grid, 2, col + 1);
}

void cleared_screen(platform::Grid& grid, int frame) {
    platform::erase_screen(grid, frame % 2 != 0 ? 0x17 : 0x07);
    for (int row = 0; row < 20; row += 3) write(grid, row, row, "Palette fade", 0x0E);
    platform::place_cursor(grid, 21, 5);
}

// What a frame costs, on average over the counted frames.
void report_per_frame(benchmark::State& bench, std::size_t bytes, std::size_t allocated) {
    bench.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    bench.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}

template <void (*change)(platform::Grid&, int)>
void render_frames(benchmark::State& bench) {
    platform::Grid grid;
    platform::reset_grid(grid, 80, 25);
    platform::RenderState state;
    std::string frame_bytes;
    int frame = 0;
    std::size_t bytes = 0;
    std::size_t allocated = 0;
    auto next_frame = [&] {
        change(grid, frame++);
        frame_bytes.clear();
        std::size_t before = support::allocation_count();
        platform::render(state, grid, frame_bytes);
        return support::allocation_count() - before;
    };
    // Past the height of the text area, so every row has been drawn once.
    for (int warm = 0; warm < 30; ++warm) next_frame();
    for (auto _ : bench) {
        allocated += next_frame();
        bytes += frame_bytes.size();
        benchmark::DoNotOptimize(frame_bytes.data());
    }
    report_per_frame(bench, bytes, allocated);
}

// On a terminal of 12 rows the window follows the cursor: a line printed
// on the last row of the window takes the cursor below it, which moves the
// window down by one row. Only those frames are counted; the cleared screen
// that takes the cursor back to the top of the grid is drawn with the timing
// paused.
void window_moves_a_row(benchmark::State& bench) {
    platform::Grid grid;
    platform::reset_grid(grid, 80, 25);
    platform::RenderState state;
    state.terminal_rows = 12;
    std::string frame_bytes;
    int frame = 0;
    std::size_t bytes = 0;
    std::size_t allocated = 0;
    auto next_frame = [&](int row) {
        write(grid, row, 0, "line " + std::to_string(10000 + frame++ % 10000), 0x0F);
        platform::place_cursor(grid, row + 1, 0);
        frame_bytes.clear();
        std::size_t before = support::allocation_count();
        platform::render(state, grid, frame_bytes);
        return support::allocation_count() - before;
    };
    auto clear_screen = [&] {
        platform::erase_screen(grid, 0x07);
        platform::place_cursor(grid, 0, 0);
        frame_bytes.clear();
        platform::render(state, grid, frame_bytes);
    };
    for (int warm = 0; warm < 30; ++warm) {
        if (warm % 12 == 0) clear_screen();
        next_frame(11 + warm % 12);
    }
    clear_screen();
    int row = 11;
    for (auto _ : bench) {
        if (row == 23) {
            bench.PauseTiming();
            clear_screen();
            row = 11;
            bench.ResumeTiming();
        }
        allocated += next_frame(row++);
        bytes += frame_bytes.size();
        benchmark::DoNotOptimize(frame_bytes.data());
    }
    report_per_frame(bench, bytes, allocated);
}

// On a terminal of 60 columns the window follows the cursor along its row:
// a key typed at the window's right edge, below rows of the dialogue's
// text, moves it a column. Only those frames are counted; the prompt asked
// again, which takes the window back, is drawn with the timing paused.
void window_moves_a_column(benchmark::State& bench) {
    platform::Grid grid;
    platform::reset_grid(grid, 80, 25);
    platform::RenderState state;
    state.terminal_cols = 60;
    constexpr int prompt_row = 12;
    constexpr int answer_col = 46;
    for (int row = 0; row < prompt_row; ++row)
        write(grid, row, 0, "Enter the name of the .PAL file to fade FROM: SUNSET.PAL", 0x0F);
    write(grid, prompt_row, 0, "Enter the name of the .PAL file to fade FROM: ", 0x0F);
    std::string frame_bytes;
    int col = answer_col;
    std::size_t bytes = 0;
    std::size_t allocated = 0;
    auto next_frame = [&] {
        write(grid, prompt_row, col, std::string(1, static_cast<char>('A' + col % 26)), 0x0F);
        platform::place_cursor(grid, prompt_row, ++col);
        frame_bytes.clear();
        std::size_t before = support::allocation_count();
        platform::render(state, grid, frame_bytes);
        return support::allocation_count() - before;
    };
    // The prompt drawn again from the start of its row, as "Redo from start"
    // does, and the answer typed up to the window's right edge.
    auto ask_again = [&] {
        platform::blank_rows(grid, prompt_row, prompt_row, 0x0F);
        platform::place_cursor(grid, prompt_row, 0);
        frame_bytes.clear();
        platform::render(state, grid, frame_bytes);
        write(grid, prompt_row, 0, "Enter the name of the .PAL file to fade FROM: ", 0x0F);
        col = answer_col;
        while (col < state.terminal_cols) next_frame();
    };
    for (int warm = 0; warm < 40; ++warm) {
        if (col == 79) ask_again();
        next_frame();
    }
    ask_again();
    for (auto _ : bench) {
        if (col == 79) {
            bench.PauseTiming();
            ask_again();
            bench.ResumeTiming();
        }
        allocated += next_frame();
        bytes += frame_bytes.size();
        benchmark::DoNotOptimize(frame_bytes.data());
    }
    report_per_frame(bench, bytes, allocated);
}

BENCHMARK(render_frames<printed_line>)->Name("render/printed_line");
BENCHMARK(render_frames<typed_key>)->Name("render/typed_key");
BENCHMARK(render_frames<cleared_screen>)->Name("render/cleared_screen");
BENCHMARK(window_moves_a_row)->Name("render/window_moves_a_row");
BENCHMARK(window_moves_a_column)->Name("render/window_moves_a_column");

}  // namespace

BENCHMARK_MAIN();
