// The scripts the dialogue and --from write from every kind of palette,
// pinned by their digests as the program wrote them before palettes kept
// their colours at their files' own precision: a fade still computes with
// exactly the 0-63 values it always did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fade_files.h"
#include "palette_fixtures.h"
#include "process_runner.h"
#include "theme_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Folds each byte in by xor and then multiplies, the product wrapping at 64 bits. The cast keeps a
// byte of 0x80 or more from sign-extending into the upper bits where char is signed. Every value
// in k_before rests on this exact arithmetic, so a change here invalidates the whole table.
std::uint64_t digest(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// 8-bit values the 0-63 scale cannot hold.
const std::vector<std::string> k_gruvbox{"282828", "cc241d", "98971a", "d79921", "458588", "b16286",
                                         "689d6a", "a89984", "928374", "fb4934", "b8bb26", "fabd2f",
                                         "83a598", "d3869b", "8ec07c", "ebdbb2"};

// High byte first: 0x1234 gives 0x12, 0x34. The shift binds tighter than the mask, and bits above
// the low 16 are dropped.
std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 8 & 255), static_cast<char>(value & 255)};
}

// A file of each precision a reader keeps: 8 bits, X's #rgb to #rrrrggggbbbb
// and rgb: forms of 1 to 4 digits, 16 bits, reals, and the 48-byte file raw.
std::vector<std::string> precision_fixtures() {
    std::string kitty = "foreground #ebdbb2\nbackground #282828\n";
    for (std::size_t c = 0; c < 16; ++c)
        kitty += "color" + std::to_string(c) + " #" + k_gruvbox[c] + "\n";
    // The sixteen colours step through these nine forms by fives. Five and nine share no factor,
    // so colours 0 to 8 take forms 0, 5, 1, 6, 2, 7, 3, 8, 4 and no form is left out.
    const char* const x_forms[] = {
        "#f0a",         "#123456",         "#abcdef012",         "#ccff00ff7f01", "rgb:c/d/e",
        "rgb:cc/24/1d", "rgb:ccc/242/1d1", "rgb:cccc/2424/1d1d", "rgb:f/ff/fff"};
    std::string x;
    for (std::size_t c = 0; c < 16; ++c)
        x += "*.color" + std::to_string(c) + ": " + x_forms[(c * 5) % 9] + "\n";
    // Two leading words, then five words per colour with zeros first and last: 4 + 16 * 10 = 164
    // bytes.
    std::string aco = big_endian(1) + big_endian(16);
    std::string plist = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    std::string raw, six, setvtrgb;
    for (std::uint32_t c = 0; c < 16; ++c) {
        aco += big_endian(0);
        plist += "<key>Ansi " + std::to_string(c) + " Color</key>\n<dict>\n";
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Numbers the 48 components in file order, so the formulas give the same bytes on
            // every run. For n = 2 the 16-bit word is 16447, the real 0.236068, the raw byte 194
            // and the six byte 15.
            const std::uint32_t n = 3 * c + k;
            aco += big_endian((n * 40503u + 977u) % 65536u);
            plist += std::string("<key>") +
                     (k == 0   ? "Red"
                      : k == 1 ? "Green"
                               : "Blue") +
                     " Component</key>\n<real>" +
                     std::to_string((n * 0.6180339887) - static_cast<int>(n * 0.6180339887)) +
                     "</real>\n";
            // raw begins with 200 and has more bytes past 63, while six stays within 0 to 63 at
            // the same length.
            raw += static_cast<char>(n % 7 == 0 ? 200 : (n * 97) % 256);
            six += static_cast<char>((n * 37 + 5) % 64);
        }
        aco += big_endian(0);
        plist += "</dict>\n";
    }
    plist += "</dict>\n</plist>\n";
    // One line per component, not per colour: the red line starts 40,204,152 from 28, cc and 98.
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t c = 0; c < 16; ++c)
            setvtrgb += (c ? "," : "") +
                        std::to_string(std::stoul(k_gruvbox[c].substr(2 * k, 2), nullptr, 16));
        setvtrgb += "\n";
    }
    return {kitty, x, aco, plist, raw, six, setvtrgb};
}

// The order matters: position n is row n of k_before, and each fixture fades to the one after it.
// Moving or inserting one changes its own fade and also the fade that leads into it.
std::vector<std::string> every_fixture() {
    std::vector<std::string> all = precision_fixtures();
    for (const theme_fixtures::Theme& theme : theme_fixtures::themes()) all.push_back(theme.bytes);
    all.push_back(palette_fixtures::riff(palette_fixtures::chunk(
        "data", palette_fixtures::riff_data(palette_fixtures::k_pc_colours, 16))));
    all.push_back(palette_fixtures::act(palette_fixtures::k_pc_colours, 16));
    return all;
}

// Each fixture faded to the next: --from's script and the dialogue's, as the
// program wrote them before.
struct Digests {
    std::size_t fixture;
    std::uint64_t from;
    std::uint64_t dialogue;
};

// Both digests agree in each row, so the two ways of running the program must write identical
// bytes. Rows 7 to 21 share one value because those fades all produce the same script; row 22
// differs, as it wraps round to fixture 0.
constexpr Digests k_before[] = {
    {0, 0xb6c457939a5f45faull, 0xb6c457939a5f45faull},
    {1, 0x173a38d6a8e9a967ull, 0x173a38d6a8e9a967ull},
    {2, 0x6b43e7fe523516caull, 0x6b43e7fe523516caull},
    {3, 0x2a5f18afcc43bde0ull, 0x2a5f18afcc43bde0ull},
    {4, 0x05269d1140167173ull, 0x05269d1140167173ull},
    {5, 0x983770d66482b7d3ull, 0x983770d66482b7d3ull},
    {6, 0x94be2f7c78158971ull, 0x94be2f7c78158971ull},
    {7, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {8, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {9, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {10, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {11, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {12, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {13, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {14, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {15, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {16, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {17, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {18, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {19, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {20, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {21, 0x959be950b62abe38ull, 0x959be950b62abe38ull},
    {22, 0x0f82eabe56870e17ull, 0x0f82eabe56870e17ull},
};

class ScriptDigests : public ::testing::Test {
  protected:
    // Runs in the scratch directory, so the bare file names in the arguments and in the typed
    // input resolve there.
    testing_support::ProcessResult run(std::vector<std::string> arguments, std::string input = {}) {
        testing_support::ProcessSetup setup;
        setup.arguments = std::move(arguments);
        setup.input = testing_support::Stream::of_bytes(std::move(input));
        setup.directory = scratch_.path();
        return testing_support::run_process(setup);
    }

    fade_files::ScratchDirectory scratch_;
};

TEST_F(ScriptDigests, TheDialogueAndFromWriteTheScriptsTheyAlwaysWrote) {
    const std::vector<std::string> fixtures = every_fixture();
    // Fatal on purpose, since the loop below indexes k_before by fixture number and would run past
    // its end.
    ASSERT_EQ(fixtures.size(), std::size(k_before));
    // All files are written before the first run, because each fade also reads the file after its
    // own.
    for (std::size_t n = 0; n < fixtures.size(); ++n) {
        const std::string name = "F" + std::to_string(n) + ".PAL";
        fade_files::write_file(scratch_.path() / name, fixtures[n]);
    }
    for (std::size_t n = 0; n < fixtures.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string name = "F" + std::to_string(n) + ".PAL";
        const std::string target = "F" + std::to_string((n + 1) % fixtures.size()) + ".PAL";
        const testing_support::ProcessResult from =
            run({"--from", name, "--to", target, "--steps", "5", "--wait", "9", "--out", "-"});
        EXPECT_EQ(from.status, 0) << from.err;
        // Typed as one stream: the 1 that picks another file takes no Enter, so the target name
        // follows it directly. For n = 0 this is F0.PAL, Enter, 1, F1.PAL, Enter, then 5 steps, a
        // wait of 9 and the output name.
        const testing_support::ProcessResult dialogue =
            run({}, name + "\r1" + target + "\r5\r9\rOUT.TXT\r");
        EXPECT_EQ(dialogue.status, 0);
        EXPECT_EQ(digest(from.out), k_before[n].from);
        EXPECT_EQ(digest(fade_files::read_file(scratch_.path() / "OUT.TXT")), k_before[n].dialogue);
    }
}

}  // namespace
