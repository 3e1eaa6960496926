// --export through the real program: the GIF and the PNG read back with the
// libraries' own readers (frames, colour tables, delays, the loop; the pixel
// of every cell), standard output as a file, and the refusals with the
// statuses and lines every mode gives.
#include "modes/export.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export_fixtures.h"
#include "fade_files.h"
#include "process_checks.h"
#include "process_runner.h"

namespace {

namespace ef = export_fixtures;
namespace ff = fade_files;

// Only the arguments are set here; the rest of the setup keeps its defaults. Names in the
// arguments are relative, so a ScratchDirectory has to be alive in the calling test for them to
// land in it.
testing_support::ProcessResult run(const std::vector<std::string>& arguments) {
    testing_support::ProcessSetup setup;
    setup.arguments = arguments;
    return testing_support::run_process(setup);
}

// The GIF, as giflib reads it.

struct GifFrameRead {
    // The frame's own colour table as red, green and blue; entries stay zero where the file's
    // table is shorter than 16.
    ef::Shown table{};
    int delay = 0;                   // 1/100 s
    std::array<int, 16> swatches{};  // the colour number in the middle of each swatch
    std::string comment;
    // One colour number a pixel, row after row from the top, kept whole so that frames can be
    // compared with each other.
    std::vector<std::uint8_t> raster;
};

// What read_gif copies out of giflib's structures, so that it outlives the open file. A file that
// can't be opened gives no frames and no loop, which the tests' own checks then report.
struct GifRead {
    std::vector<GifFrameRead> frames;
    bool loops_for_ever = false;
};

// The loop is written as two neighbouring blocks: the application's name, then three data bytes, a
// 1 and a 16-bit repeat count whose zero means without end. The search therefore goes by pairs,
// and a list of none or one gives false. The byte counts are compared before the bytes are
// touched, as blocks may be shorter than what is read from them.
bool is_loop(const ExtensionBlock* blocks, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock& name = blocks[i];
        const ExtensionBlock& data = blocks[i + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(name.Bytes), 11) == "NETSCAPE2.0" &&
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

// The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which
// a function returning a GifRead can't do. A null result therefore needs its own return or
// continue after the check.
GifRead read_gif(const std::string& path) {
    GifRead read;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << path;
    if (gif == nullptr) return read;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    // giflib hangs an extension on the image that follows it and leaves on the file itself only
    // those after the last image. A loop block at the head of the file thus turns up with image 0,
    // which is why the loop below looks there as well.
    read.loops_for_ever = is_loop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        read.loops_for_ever = read.loops_for_ever ||
                              (i == 0 && is_loop(image.ExtensionBlocks, image.ExtensionBlockCount));
        GifFrameRead frame;
        const ColorMapObject* map = image.ImageDesc.ColorMap;
        EXPECT_NE(map, nullptr) << "frame " << i << " has no colour table of its own";
        // A frame without a table is left out of the result, so the number of frames comes out
        // short in the caller too, besides the failure noted here.
        if (map == nullptr) continue;
        EXPECT_EQ(map->ColorCount, 16);
        // The smaller count bounds the copy on both sides: a table of 256 doesn't run over the 16
        // places, nor is one of 4 read past its end.
        for (int c = 0; c < std::min(map->ColorCount, 16); ++c)
            frame.table[static_cast<std::size_t>(c)] = {map->Colors[c].Red, map->Colors[c].Green,
                                                        map->Colors[c].Blue};
        // The delay isn't part of the image itself; giflib finds it in the graphics control block
        // saved with frame i. Should there be none, the zeroed block leaves the delay at 0 and the
        // check fails.
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        frame.delay = control.DelayTime;
        // The text of an extension block has its length in ByteCount, so it is appended by count
        // and not as a C string.
        for (int e = 0; e < image.ExtensionBlockCount; ++e)
            if (image.ExtensionBlocks[e].Function == COMMENT_EXT_FUNC_CODE)
                frame.comment.append(reinterpret_cast<const char*>(image.ExtensionBlocks[e].Bytes),
                                     static_cast<std::size_t>(image.ExtensionBlocks[e].ByteCount));
        frame.raster.assign(image.RasterBits,
                            image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
        // The raster is one run of bytes, so a point lies at y times the width plus x: in a
        // picture 100 wide, x 7 and y 2 give byte 207.
        for (int c = 0; c < 16; ++c) {
            const fade::PixelPoint at = fade::gif_swatch_middle(c);
            frame.swatches[static_cast<std::size_t>(c)] =
                image.RasterBits[at.y * image.ImageDesc.Width + at.x];
        }
        read.frames.push_back(frame);
    }
    // Closing frees the saved images, tables and extensions, so everything wanted from them has to
    // be copied into the result before this.
    DGifCloseFile(gif, &error);
    return read;
}

// The sum in 1/100 s, to be held against the fade's exact length; a file without frames gives 0.
int total_delay(const GifRead& read) {
    return std::accumulate(read.frames.begin(), read.frames.end(), 0,
                           [](int sum, const GifFrameRead& frame) { return sum + frame.delay; });
}

// One fade with its options and what its GIF must show. The length of the list of shown steps is
// also the number of frames expected.
struct GifCase {
    const char* rule;
    ef::Fade fade;
    std::vector<std::string> unit;  // the --wait-unit arguments, if any
    // Kept as a fraction, before any rounding to frames: 30 ticks at 18.2 a second make 30 * 100 /
    // 18.2, about 164.8.
    double total_centiseconds;      // of the script's waits
    // The step each frame shows (from 1), 0 for the final block.
    std::vector<int> shown;
};

// The list for a fade in which no step is dropped: 3 gives 1, 2, 3, and 0 gives an empty list.
std::vector<int> every_step(int steps) {
    std::vector<int> shown(static_cast<std::size_t>(steps));
    std::iota(shown.begin(), shown.end(), 1);
    return shown;
}

// Works on its own copy, so the caller's fade stays as it was. The new final block needs a frame
// to itself: three steps of 100 ms then show as 1, 2, 3, 0, where a final block that adds no
// colours would leave three frames.
ef::Fade with_own_final(ef::Fade fade) {
    fade.final_block = ef::moving_colours(40);
    return fade;
}

// Each case goes through the whole program and is read back from the file. Which steps are shown
// is checked by colour, the timing only by its sum and its least delay; the exact delay of each
// frame is the next test's matter.
TEST(ExportGif, AFramePerStepWithItsColoursTimedByTheWaits) {
    ff::ScratchDirectory scratch;
    // The 7 ms case, worked out: the twelve steps end at 0.7, 1.4, 2.1 and so on up to 8.4
    // hundredths, rounded 1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8. A frame needs 2, so steps 3, 5 and 8
    // close frames at 2, 4 and 6. The last two hundredths go to the colours the fade ends in,
    // hence 12 and not 11. In the last case 1000 s would be 100000, more than the 65535 that the
    // 16-bit delay field holds.
    const std::vector<GifCase> cases{
        {"a frame per step, the final block in the last",
         ef::moving_fade(8, "100"),
         {},
         80,
         every_step(8)},
        {"ticks, the rounding carried",
         ef::moving_fade(30, "1"),
         {"--wait-unit", "ticks"},
         30 * 100 / 18.2,
         every_step(30)},
        {"seconds", ef::moving_fade(3, " 2 "), {"--wait-unit=s"}, 600, every_step(3)},
        {"a final block of its own colours takes the shortest delay",
         with_own_final(ef::moving_fade(3, "100")),
         {},
         30,
         {1, 2, 3, 0}},
        {"steps under 2/100 s merged into the next",
         ef::moving_fade(12, "7"),
         {},
         8.4,
         {3, 5, 8, 12}},
        {"the final block alone", ef::moving_fade(0, "1"), {}, 0, {0}},
        {"a wait longer than a frame holds is cut to it",
         ef::moving_fade(2, "1000"),
         {"--wait-unit", "s"},
         2 * 65535.0,
         every_step(2)},
    };
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.rule);
        ff::write_file("FADE.TXT", ef::script_text(c.fade));
        std::vector<std::string> arguments{"--export", "FADE.TXT", "--out", "FADE.GIF"};
        arguments.insert(arguments.end(), c.unit.begin(), c.unit.end());
        const testing_support::ProcessResult ran = run(arguments);
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        const GifRead gif = read_gif("FADE.GIF");
        EXPECT_TRUE(gif.loops_for_ever);
        // Has to stop the test on a mismatch, since the loop below uses the frame's number as an
        // index into the expected list.
        ASSERT_EQ(gif.frames.size(), c.shown.size());
        for (std::size_t f = 0; f < gif.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const int step = c.shown[f];
            // Steps are counted from 1 and the vector from 0. The final block's 0 is taken out
            // first, as it would otherwise index before the start, and the fade without steps has
            // nothing to index at all.
            const ef::Colours& colours =
                step == 0 ? c.fade.final_block : c.fade.steps[static_cast<std::size_t>(step - 1)];
            EXPECT_EQ(gif.frames[f].table, ef::shown(colours));
            // The picture itself must name colour n in swatch n; together with the table check
            // above this proves that the swatch is seen in the right colour, which neither check
            // does alone.
            for (int colour = 0; colour < 16; ++colour)
                EXPECT_EQ(gif.frames[f].swatches[static_cast<std::size_t>(colour)], colour);
            // The final block alone lasts no time, so a least delay of 2 can't be asked of it: its
            // sum has to stay within 1 of 0.
            if (c.total_centiseconds >= 2) {
                EXPECT_GE(gif.frames[f].delay, 2);
            }
        }
        // Frames last whole hundredths, so the sum can miss a fractional length such as 8.4 or
        // 164.8. One hundredth covers the whole fade, not each frame: an error that grew from step
        // to step, as 30 ticks each rounded from 5.49 to 5 would give, falls far outside it.
        EXPECT_NEAR(total_delay(gif), c.total_centiseconds, 1.0);
    }
}

// No frame under 2/100 s: a step that would be shorter is not shown and its
// time goes to the next frame; the rounding carried so the whole lasts as
// long as the fade and the hold. Each frame names its step in its comment,
// over the one raster every frame shares.
struct FrameRuleCase {
    const char* rule;
    std::vector<std::string> waits;  // ms, one per step
    bool own_final;                  // a final block of colours of its own
    std::vector<std::string> hold;   // the --hold arguments, if any
    std::vector<int> shown;          // the step each frame shows, 0 the final block
    // In 1/100 s, one for each entry of the shown list.
    std::vector<int> delays;
};

// Compares whole lists of delays and comments, so a failure prints the complete timing of the file
// and not just the first frame that is off.
TEST(ExportGif, NoFrameUnderTwoHundredthsAndTheFadesWholeTime) {
    ff::ScratchDirectory scratch;
    // Worked out: the steps end at 1.5, 3, 4.5 up to 15 hundredths, rounded 2, 3, 5, 6, 8, 9, 11,
    // 12, 14, 15. Step 1 gets 2; step 2 would get 1 and is passed over; step 3 runs from 2 to 5
    // and gets 3, and so on to step 9 at 14. One hundredth is left for the end, so the final frame
    // takes another from step 9, whose 3 becomes 2. The sum stays 15.
    const std::vector<std::string> fifteen(10, "15");
    // The same count gives the other rows. With three waits of 25 ms and a hold of 1234 the ends
    // are 2.5, 5 and 7.5 + 123.4 = 130.9, rounded 3, 5 and 131, hence 3, 2, 126. In the last row
    // step 1 has exactly 2 and step 2 only 1 more: giving the final frame its 2 would leave step 1
    // with 1, so the final block takes all 3 by itself.
    const std::vector<FrameRuleCase> cases{
        {"15 ms steps: the last one not shown, the final colours take its time and one "
         "from the frame before",
         fifteen,
         false,
         {},
         {1, 3, 5, 7, 9, 0},
         {2, 3, 3, 3, 2, 2}},
        {"mixed waits, short ones carried into the next frame",
         {"5", "5", "5", "30", "12", "8", "100", "1"},
         false,
         {},
         {3, 4, 6, 7, 0},
         {2, 3, 2, 8, 2}},
        {"every wait 20 ms or more: a frame each, halves rounded against the clock",
         {"20", "25", "35", "40", "1000"},
         false,
         {},
         {1, 2, 3, 4, 5},
         {2, 3, 3, 4, 100}},
        {"the hold lengthens the final frame, its rounding carried",
         {"25", "25", "25"},
         false,
         {"--hold", "1234"},
         {1, 2, 3},
         {3, 2, 126}},
        {"a final block of its own colours is held in its own frame",
         {"100", "100"},
         true,
         {"--hold=500"},
         {1, 2, 0},
         {10, 10, 50}},
        {"a final frame that cannot take its time from the one before takes its place",
         {"20", "10"},
         true,
         {},
         {0},
         {3}},
    };
    for (const FrameRuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // The fade is built with empty wait texts just to get one step for each wait; the real
        // ones replace them on the next line and must be equal in number to the steps.
        ef::Fade fade = ef::moving_fade(static_cast<int>(c.waits.size()), "");
        fade.waits = c.waits;
        if (c.own_final) fade = with_own_final(fade);
        ff::write_file("FADE.TXT", ef::script_text(fade));
        std::vector<std::string> arguments{"--export", "FADE.TXT", "--out", "FADE.GIF"};
        arguments.insert(arguments.end(), c.hold.begin(), c.hold.end());
        const testing_support::ProcessResult ran = run(arguments);
        ASSERT_EQ(ran.status, 0) << ran.err;
        const GifRead gif = read_gif("FADE.GIF");
        std::vector<int> delays;
        std::vector<std::string> comments;
        std::vector<std::string> expected_comments;
        for (const GifFrameRead& frame : gif.frames) {
            delays.push_back(frame.delay);
            comments.push_back(frame.comment);
            // The frames differ in their colour tables alone, so the pixels must be byte for byte
            // those of the first frame.
            EXPECT_EQ(frame.raster, gif.frames.front().raster);
        }
        // Bounded by both lists, so a file with too few or too many frames is indexed within range
        // here and is caught by the comparisons after the loop.
        for (std::size_t f = 0; f < c.shown.size() && f < gif.frames.size(); ++f) {
            const int step = c.shown[f];
            // The total in the comment is the number of steps in the script, not of frames: the
            // second frame of the 15 ms case says "step 3/10" although only six frames exist.
            expected_comments.push_back(step == 0 ? std::string("final")
                                                  : "step " + std::to_string(step) + "/" +
                                                        std::to_string(c.waits.size()));
            const ef::Colours& colours =
                step == 0 ? fade.final_block : fade.steps[static_cast<std::size_t>(step - 1)];
            EXPECT_EQ(gif.frames[f].table, ef::shown(colours)) << "frame " << f;
        }
        EXPECT_EQ(delays, c.delays);
        EXPECT_EQ(comments, expected_comments);
    }
}

// 250 ms is exactly 25 hundredths, so no remainder is there to be carried and no frame may come
// out at 24 or 26.
TEST(ExportGif, EvenWaitsGiveEvenDelays) {
    ff::ScratchDirectory scratch;
    ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(5, "250")));
    ASSERT_EQ(run({"--export", "FADE.TXT", "--out", "FADE.GIF"}).status, 0);
    const GifRead gif = read_gif("FADE.GIF");
    std::vector<int> delays;
    for (const GifFrameRead& frame : gif.frames) delays.push_back(frame.delay);
    EXPECT_EQ(delays, (std::vector<int>{25, 25, 25, 25, 25}));
}

// --------------------------------------------------------------------------
// The PNG, as libpng reads it.

struct PngRead {
    // The picture copied out of libpng: a row holds three bytes a pixel, red, green, blue, without
    // padding between pixels.
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> rows;
    std::string description;

    // Pixel x begins at byte 3 * x of its row, so x 5 is read from bytes 15, 16 and 17. The point
    // must lie inside the picture, as row and column are used without a check.
    std::array<std::uint8_t, 3> at(fade::PixelPoint point) const {
        const auto& row = rows[static_cast<std::size_t>(point.y)];
        const auto x = static_cast<std::size_t>(3 * point.x);
        return {row[x], row[x + 1], row[x + 2]};
    }
};

// As in read_gif, failures are noted with EXPECT and the function goes on; a file that can't be
// opened gives an empty picture.
PngRead read_png(const std::string& path) {
    PngRead read;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return read;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    read.width = static_cast<int>(png_get_image_width(png, info));
    read.height = static_cast<int>(png_get_image_height(png, info));
    // No transformation is asked for in the read, so the rows hold what the file holds. These two
    // checks are what makes three bytes a pixel true, for the row copy below and for reading a
    // point later.
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    png_bytepp rows = png_get_rows(png, info);
    // The row pointers and the texts further down belong to libpng and go with
    // png_destroy_read_struct, so both are copied before it.
    for (int y = 0; y < read.height; ++y) read.rows.emplace_back(rows[y], rows[y] + 3 * read.width);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i)
        if (std::string(texts[i].key) == "Description") read.description = texts[i].text;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

// The steps the picture says it shows: "steps 1,17,...,200 of 200".
std::vector<int> steps_said(const std::string& description) {
    // Traced on "steps 1,17 of 200": the list starts 6 characters after "steps " begins and stops
    // at " of ", leaving "1,17". The first comma is at 1, giving 1; the second search finds none,
    // is cut to the list's length 4 and gives 17; the next start, 5, ends the loop. Without either
    // marker the result is empty, which no expected list here matches.
    std::vector<int> steps;
    const std::size_t from = description.find("steps ");
    const std::size_t to = description.find(" of ");
    if (from == std::string::npos || to == std::string::npos) return steps;
    std::string list = description.substr(from + 6, to - from - 6);
    for (std::size_t at = 0; at < list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        steps.push_back(std::stoi(list.substr(at, comma - at)));
        at = comma + 1;
    }
    return steps;
}

// The last number but one is that of the fade's steps, not of the rows in the picture: the long
// fade passes 200 although fewer rows are drawn, since png_cell_middle places the cells by it.
void expect_row(const PngRead& png, int row, int steps, const ef::Colours& colours) {
    const ef::Shown expected = ef::shown(colours);
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE("row " + std::to_string(row) + ", colour " + std::to_string(c));
        EXPECT_EQ(png.at(fade::png_cell_middle(row, c, steps)),
                  expected[static_cast<std::size_t>(c)]);
    }
}

// Ten steps all get a row, so row n shows step n + 1 and the final block follows as row 10,
// counted from 0.
TEST(ExportPng, ARowPerStepAndTheFinalBlock) {
    ff::ScratchDirectory scratch;
    ef::Fade fade = with_own_final(ef::moving_fade(10, "not a number"));
    ff::write_file("FADE.TXT", ef::script_text(fade));
    // The still picture needs no waits: a text that is no number is no fault.
    const testing_support::ProcessResult ran = run({"--export", "FADE.TXT", "--out", "FADE.PNG"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const PngRead png = read_png("FADE.PNG");
    EXPECT_EQ(steps_said(png.description), every_step(10));
    for (int row = 0; row < 10; ++row)
        expect_row(png, row, 10, fade.steps[static_cast<std::size_t>(row)]);
    expect_row(png, 10, 10, fade.final_block);
    EXPECT_EQ(png.height, fade::png_cell_middle(11, 0, 10).y + fade::k_cell_height / 2);
}

// The expected step numbers aren't fixed here: the test takes them from the picture's own
// description, checks that they are a sensible choice, then holds each row to the step it claims.
TEST(ExportPng, ALongFadeShowsTheStepsItSays) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = with_own_final(ef::moving_fade(200, "5"));
    ff::write_file("LONG.TXT", ef::script_text(fade));
    ASSERT_EQ(run({"--export", "LONG.TXT", "--out", "LONG.PNG"}).status, 0);
    const PngRead png = read_png("LONG.PNG");
    const std::vector<int> said = steps_said(png.description);
    // Stops the test if the count is wrong, so that the first and last entries below are taken
    // from a list that has some.
    ASSERT_EQ(said.size(), static_cast<std::size_t>(fade::k_picture_rows));
    EXPECT_EQ(said.front(), 1);
    EXPECT_EQ(said.back(), 200);
    // Sorted, and with no two neighbours equal, means strictly rising: no step is drawn twice, as
    // equal numbers in a sorted list stand side by side.
    EXPECT_TRUE(std::is_sorted(said.begin(), said.end()));
    EXPECT_EQ(std::adjacent_find(said.begin(), said.end()), said.end());
    for (std::size_t row = 0; row < said.size(); ++row)
        expect_row(png, static_cast<int>(row), 200,
                   fade.steps[static_cast<std::size_t>(said[row] - 1)]);
    expect_row(png, static_cast<int>(said.size()), 200, fade.final_block);
}

// --------------------------------------------------------------------------
// Standard output, and what is refused.

TEST(Export, StandardOutputGetsTheFileTheNameWouldGet) {
    // Compares two separate runs byte for byte, so it also requires that the same script gives the
    // same bytes each time, with nothing in them from the clock or the output's name.
    ff::ScratchDirectory scratch;
    ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(4, "30")));
    for (const std::string form : {"gif", "png", "sh"}) {
        SCOPED_TRACE(form);
        std::string name = "OUT." + form;
        // The names end in .GIF, .PNG and .SH while the forms given to --as are in small letters,
        // so the ending has to be recognised whatever its case.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        ASSERT_EQ(run({"--export", "FADE.TXT", "--out", name}).status, 0);
        const testing_support::ProcessResult ran =
            run({"--export", "FADE.TXT", "--out", "-", "--as", form});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, ff::read_file(name));
    }
    // --as names the form whatever the name ends in.
    ASSERT_EQ(run({"--export", "FADE.TXT", "--out", "PLAY.TXT", "--as", "sh"}).status, 0);
    // Leans on the OUT.SH that the last turn of the loop left behind.
    EXPECT_EQ(ff::read_file("PLAY.TXT"), ff::read_file("OUT.SH"));
}

struct Refusal {
    std::vector<std::string> arguments;
    int status;
    // The start of the expected message; where it ends in a newline it is the whole of it.
    std::string line;
};

// A file the mode makes takes the name exactly as given, as every mode's do.
TEST(Export, WritesTheNameAsGiven) {
    // A new directory for each name keeps the listing to the script and one output.
    for (const char* out : {"my_fade.gif", "My Fade.png", "login fade.sh"}) {
        SCOPED_TRACE(out);
        ff::ScratchDirectory scratch;
        ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(3, "5")));
        ASSERT_EQ(run({"--export", "FADE.TXT", "--out", out}).status, 0);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no set order. Sorted by bytes, FADE.TXT comes first, as F
        // stands before M and before the small letters the other names begin with.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"FADE.TXT", out}));
    }
}

TEST(Export, RefusalsTakeTheStatusesAndLinesOfEveryMode) {
    ff::ScratchDirectory scratch;
    const std::string script = ef::script_text(ef::moving_fade(2, "10"));
    ff::write_file("FADE.TXT", script);
    ff::write_file("BAD.TXT", "set color 16 0 0 0\r\n");
    ff::write_file("WORDS.TXT", ef::script_text(ef::moving_fade(2, "soon")));
    std::filesystem::create_directory("sub");
    // Listed after all the inputs are made, so each refusal below can be held to having added and
    // removed nothing.
    const std::vector<std::string> before = ff::entries(scratch.path());
    const std::string usage =
        " (usage: tarnvel --export SCRIPT --out NAME [--as gif|png|sh] [--wait-unit U] [--hold "
        "MS])\n";
    // Status 65 goes with a fault in the script, 2 with one in the command line, and 53, 75 and 76
    // with files. The output fade.txt counts as the same file as FADE.TXT, so letter case must not
    // hide that the script would be overwritten.
    const std::vector<Refusal> cases{
        {{"--export", "BAD.TXT", "--out", "x.gif"}, 65, "tarnvel: BAD.TXT:1: "},
        {{"--export", "WORDS.TXT", "--out", "x.sh"},
         65,
         "tarnvel: WORDS.TXT:17: wait text \"soon\" is not a whole number"},
        {{"--export", "gone.txt", "--out", "x.gif"}, 53, "tarnvel: gone.txt: File not found\n"},
        {{"--export", "FADE.TXT", "--out", "none/x.gif"},
         76,
         "tarnvel: none/x.gif: Path not found\n"},
        {{"--export", "FADE.TXT", "--out", "sub", "--as", "png"},
         75,
         "tarnvel: sub: Path/File access error\n"},
        {{"--export", "FADE.TXT", "--out", "x.jpg"},
         2,
         "tarnvel: --out: \"x.jpg\" ends in no .gif, .png or .sh; --as names the form" + usage},
        {{"--export", "FADE.TXT", "--out", "-"},
         2,
         "tarnvel: --out -: --as gif, png or sh names the form" + usage},
        {{"--export", "FADE.TXT", "--out", "fade.txt", "--as", "sh"},
         2,
         "tarnvel: --out: the same file as --export\n"},
        {{"--export", "FADE.TXT", "--out", "x.gif", "--as", "jpg"},
         2,
         "tarnvel: --as: no such choice \"jpg\"" + usage},
        {{"--export", "FADE.TXT"}, 2, "tarnvel: --out is missing" + usage},
        {{"--export", "FADE.TXT", "--out", "x.png", "--hold", "100"},
         2,
         "tarnvel: --hold: only a GIF loops" + usage},
        {{"--export", "FADE.TXT", "--out", "x.gif", "--hold", "soon"},
         2,
         "tarnvel: --hold: \"soon\" is not a whole number of milliseconds"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        const testing_support::ProcessResult ran = run(c.arguments);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "");
        EXPECT_TRUE(ran.err.starts_with(c.line)) << ran.err;
        // A refusal is a single line, even where the usage is added to it; the comparison above
        // looks only at how the message starts.
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        EXPECT_EQ(ff::entries(scratch.path()), before);
        // Matters most for the case that names the script as its own output.
        EXPECT_EQ(ff::read_file("FADE.TXT"), script);
    }
}

// A script that never comes (a FIFO nobody writes): SIGTERM ends the run at
// once, by the signal as a filter dies, and nothing is written.
TEST(Export, ASignalWhileTheScriptIsAwaitedEndsTheRun) {
    ff::ScratchDirectory scratch;
    ASSERT_EQ(::mkfifo("FIFO.TXT", 0600), 0);
    testing_support::ProcessSetup setup;
    setup.arguments = {"--export", "FIFO.TXT", "--out", "FADE.GIF"};
    testing_support::RunningProcess running(setup);
    // Opening a FIFO to read waits until somebody opens it to write. The signal is sent only once
    // the program is seen waiting there, or it could arrive before the open and test something
    // else.
    ASSERT_TRUE(testing_support::blocks_in(running.pid(), {SYS_openat, SYS_open}));
    running.send(SIGTERM);
    const testing_support::ProcessResult result = running.wait();
    // The signal must be what ended the process; a handler that cleaned up and then left with an
    // ordinary exit status would fail here.
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ff::entries(scratch.path()), std::vector<std::string>{"FIFO.TXT"});
}

// A pipe that is never written nor closed: the read is broken off too.
TEST(Export, ASignalWhileThePipeIsReadEndsTheRun) {
    ff::ScratchDirectory scratch;
    int pipe_ends[2];
    // The write end stays open in the test until the run is over, so the program's read gets
    // neither bytes nor an end of file. O_CLOEXEC keeps the extra copies of both ends from being
    // carried into the program.
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    testing_support::ProcessSetup setup;
    setup.arguments = {"--export", "-", "--out", "FADE.GIF"};
    setup.input = testing_support::Stream::of_descriptor(pipe_ends[0]);
    testing_support::RunningProcess running(setup);
    ::close(pipe_ends[0]);
    ASSERT_TRUE(testing_support::blocks_in(running.pid(), {SYS_read}));
    running.send(SIGTERM);
    const testing_support::ProcessResult result = running.wait(std::chrono::seconds(5));
    ::close(pipe_ends[1]);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ff::entries(scratch.path()), std::vector<std::string>{});
}

// The bytes the program has read so far, as /proc counts them.
std::int64_t bytes_read(pid_t pid) {
    // The number follows the 7 characters of "rchar: ", and stoll stops at the end of its line. A
    // missing entry counts as 0, which makes a caller that waits for a size go on waiting.
    const std::string io = testing_support::proc_file(pid, "io");
    const std::size_t at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoll(io.substr(at + 7));
}

// SIGINT, SIGTERM and SIGHUP while a long GIF is made: the run dies of the
// signal at once, leaves nothing it began, and a file of the name as it was.
TEST(Export, ASignalDuringALongExportLeavesNothingBegun) {
    // 32767 steps of 120 ms are 12 hundredths each, well over the least delay, so steps aren't
    // dropped for shortness and there is a long file to make.
    ff::ScratchDirectory scratch;
    const std::string script = ef::script_text(ef::moving_fade(32767, "120"));
    ff::write_file("LONG.TXT", script);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", over a file" : ""));
            if (existing) ff::write_file("OUT.GIF", "the user's own");
            const std::vector<std::string> before = ff::entries(scratch.path());
            testing_support::ProcessSetup setup;
            setup.arguments = {"--export", "LONG.TXT", "--out", "OUT.GIF"};
            testing_support::RunningProcess running(setup);
            // Waiting until as many bytes are read as the script has puts the signal into the
            // making of the GIF, not into the start of the program or the reading of its input.
            ASSERT_TRUE(testing_support::comes_to(
                [&] {
                    return bytes_read(running.pid()) >= static_cast<std::int64_t>(script.size());
                },
                "the script read"));
            const auto sent = std::chrono::steady_clock::now();
            running.send(signal);
            const testing_support::ProcessResult result = running.wait(std::chrono::seconds(10));
            // Generous: the benchmark measures it; this only shows it does not run on.
            EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
            EXPECT_EQ(result.signal, signal);
            EXPECT_EQ(result.err, "");
            // Also catches a partial file under another name, not just one called OUT.GIF.
            EXPECT_EQ(ff::entries(scratch.path()), before);
            if (existing) {
                EXPECT_EQ(ff::read_file("OUT.GIF"), "the user's own");
            }
            // Clears the name for the next signal's first turn, which needs it free. Removing a
            // file that isn't there is no error, so this serves both turns.
            std::filesystem::remove("OUT.GIF");
        }
    }
}

// A small file system of its own, as root can mount one; removed at the end.
class SmallDisk {
  public:
    // A mount that is refused is not an error here: the object is still made, and mounted() tells
    // the test to skip.
    explicit SmallDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // Unmounts only what this object mounted, and by the same path, so a relative path needs the
    // working directory it was made in.
    ~SmallDisk() {
        if (mounted_) ::umount(path_.c_str());
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

// A disk that fills up: Disk full, and no part of the picture left behind;
// a file of that name is kept as it was.
TEST(Export, AFullDiskLeavesNoPartOfTheFile) {
    ff::ScratchDirectory scratch;
    // At 20 ms each of the 1000 steps gets a frame. Its table takes 16 * 3 = 48 bytes, its control
    // block 8 and its image descriptor 10, so 66000 bytes are needed before any pixels, more than
    // the 65536 of the disk.
    ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(1000, "20")));
    // Declared after the scratch directory and so destroyed before it: the disk is unmounted while
    // its mount point still exists, also when the test is skipped.
    const SmallDisk disk("small");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "a new file");
        if (existing) ff::write_file("small/FADE.GIF", "the user's own");
        const std::vector<std::string> before = ff::entries("small");
        const testing_support::ProcessResult ran =
            run({"--export", "FADE.TXT", "--out", "small/FADE.GIF"});
        EXPECT_EQ(ran.status, 61);
        EXPECT_EQ(ran.err, "tarnvel: small/FADE.GIF: Disk full\n");
        EXPECT_EQ(ff::entries("small"), before);
        if (existing) {
            EXPECT_EQ(ff::read_file("small/FADE.GIF"), "the user's own");
        }
    }
}

// A FIFO named as the output has no place to take: it gets the bytes as
// they come, and stays the FIFO it was.
TEST(Export, AFifoNamedAsTheOutputGetsTheBytesAsTheyCome) {
    ff::ScratchDirectory scratch;
    ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(5, "40")));
    const std::string expected = run({"--export", "FADE.TXT", "--out", "-", "--as", "gif"}).out;
    ASSERT_EQ(::mkfifo("OUT.GIF", 0600), 0);
    std::string got;
    // Opening a FIFO waits for the other side, so reader and program have to run at the same time;
    // read in this thread before or after the run, one would wait for the other without end.
    std::thread reader([&] { got = ff::read_file("OUT.GIF"); });
    const testing_support::ProcessResult ran = run({"--export", "FADE.TXT", "--out", "OUT.GIF"});
    // The join comes before the text is looked at, since the thread writes it until then.
    reader.join();
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(got, expected);
    // Putting a finished file in the name's place, as is done for ordinary files, would have
    // turned the FIFO into one.
    EXPECT_TRUE(std::filesystem::is_fifo("OUT.GIF"));
    EXPECT_EQ(ff::entries(scratch.path()), (std::vector<std::string>{"FADE.TXT", "OUT.GIF"}));
}

// The finished file takes the place of the one of that name, through a
// symbolic link to it, the link kept; nothing else is left in the directory.
TEST(Export, AFinishedFileTakesThePlaceOfTheOldOne) {
    ff::ScratchDirectory scratch;
    ff::write_file("FADE.TXT", ef::script_text(ef::moving_fade(3, "50")));
    ASSERT_EQ(run({"--export", "FADE.TXT", "--out", "-", "--as", "sh"}).status, 0);
    const std::string fresh = run({"--export", "FADE.TXT", "--out", "-", "--as", "sh"}).out;
    std::filesystem::create_directory("shared");
    ff::write_file("shared/PLAY.SH", "old");
    std::filesystem::create_symlink("shared/PLAY.SH", "LINK.SH");
    for (const char* out : {"shared/PLAY.SH", "LINK.SH"}) {
        SCOPED_TRACE(out);
        // Written anew for each name, so the second turn can't pass on the file that the first one
        // left.
        ff::write_file("shared/PLAY.SH", "old");
        ASSERT_EQ(run({"--export", "FADE.TXT", "--out", out}).status, 0);
        EXPECT_EQ(ff::read_file("shared/PLAY.SH"), fresh);
        EXPECT_TRUE(std::filesystem::is_symlink("LINK.SH"));
        // Both directories are listed, the file's here and the link's below, as a leftover could
        // lie beside either.
        EXPECT_EQ(ff::entries("shared"), std::vector<std::string>{"PLAY.SH"});
        EXPECT_EQ(ff::entries(scratch.path()),
                  (std::vector<std::string>{"FADE.TXT", "LINK.SH", "shared"}));
    }
}

}  // namespace
