// Every form tarnvel writes: the form a name and --as choose, the refusals,
// and each written file read back as the palette it was given.
#include "formats/palette_writers.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/palette_formats.h"

namespace {

using fade::PaletteFormat;
using fade::SourcePalette;
using fade::WrittenForm;

// Shifts bind tighter than &, so the middle byte is (rrggbb >> 8) & 255: 0xcc241d gives 204, 36
// and 29.
base::Colour hex(std::uint32_t rrggbb) {
    return base::eight_bit_colour({static_cast<std::uint8_t>(rrggbb >> 16),
                                   static_cast<std::uint8_t>(rrggbb >> 8 & 255),
                                   static_cast<std::uint8_t>(rrggbb & 255)});
}

// A theme in ANSI order, in the PC order a reading gives.
SourcePalette theme(const std::array<std::uint32_t, 16>& ansi, std::optional<std::uint32_t> fg,
                    std::optional<std::uint32_t> bg, std::optional<std::uint32_t> cursor) {
    // The tests on fg, bg and cursor ask whether a value was given, not whether it is zero, so a
    // black default (0x000000) is still set. An absent one stays empty in the palette.
    SourcePalette palette;
    for (std::size_t c = 0; c < ansi.size(); ++c) palette.colours[c] = hex(ansi[c]);
    if (fg) palette.foreground = hex(*fg);
    if (bg) palette.background = hex(*bg);
    if (cursor) palette.cursor = hex(*cursor);
    return fade::pc_order(palette);
}

// Values the 0-63 scale cannot hold (#cc241d is 204 36 29), and every default.
const SourcePalette k_gruvbox =
    theme({0x282828, 0xcc241d, 0x98971a, 0xd79921, 0x458588, 0xb16286, 0x689d6a, 0xa89984, 0x928374,
           0xfb4934, 0xb8bb26, 0xfabd2f, 0x83a598, 0xd3869b, 0x8ec07c, 0xebdbb2},
          0xebdbb2, 0x282828, 0xfe8019);

// Which default colours a form holds.
struct Holds {
    bool foreground, background, cursor;
};

// The name goes to both the writer and the reader, and the format is what both must report for it.
struct Form {
    WrittenForm form;
    const char* name;
    PaletteFormat format;
    Holds holds;
};

constexpr Holds k_all{true, true, true}, k_none{false, false, false}, k_two{true, true, false};

// Several forms share a name: jasc and riff are both t.pal, and alacritty and wezterm both t.toml.
// The reader is given the name and the bytes, so for these the contents have to settle the format.
// base16 is left out because it cannot hold every palette, and the tests that cover it add it
// themselves.
const std::vector<Form> k_forms{
    {WrittenForm::jasc, "t.pal", PaletteFormat::jasc, k_none},
    {WrittenForm::riff, "t.pal", PaletteFormat::riff, k_none},
    {WrittenForm::gimp, "t.gpl", PaletteFormat::gimp, k_none},
    {WrittenForm::act, "t.act", PaletteFormat::act, k_none},
    {WrittenForm::aco, "t.aco", PaletteFormat::aco, k_none},
    {WrittenForm::hex, "t.hex", PaletteFormat::hex, k_none},
    {WrittenForm::paint_net, "t.txt", PaletteFormat::paint_net, k_none},
    {WrittenForm::xresources, ".Xresources", PaletteFormat::xresources, k_all},
    {WrittenForm::setvtrgb, "vt", PaletteFormat::setvtrgb, k_none},
    {WrittenForm::kitty, "t.conf", PaletteFormat::kitty, k_all},
    {WrittenForm::alacritty_toml, "t.toml", PaletteFormat::alacritty_toml, k_all},
    {WrittenForm::alacritty_yaml, "t.yml", PaletteFormat::alacritty_yaml, k_all},
    {WrittenForm::wezterm, "t.toml", PaletteFormat::wezterm, k_all},
    {WrittenForm::windows_terminal, "t.json", PaletteFormat::windows_terminal, k_all},
    {WrittenForm::iterm2, "t.itermcolors", PaletteFormat::iterm2, k_all},
    {WrittenForm::ghostty, "t", PaletteFormat::ghostty, k_all},
    {WrittenForm::foot, "t.ini", PaletteFormat::foot, k_two},
    {WrittenForm::konsole, "t.colorscheme", PaletteFormat::konsole, k_two},
    {WrittenForm::xfce4_terminal, "t.theme", PaletteFormat::xfce4_terminal, k_all},
    {WrittenForm::gogh_yaml, "t.yml", PaletteFormat::gogh, k_all},
    {WrittenForm::gogh_json, "t.json", PaletteFormat::gogh, k_all},
    {WrittenForm::pywal, "colors.json", PaletteFormat::pywal, k_all},
};

// Writes the palette in one form and reads the bytes back under the same name. The checks are
// EXPECTs, since a function that returns a value cannot use ASSERT; a failed step is reported and
// the reading is still returned, so callers go on to compare it.
fade::PaletteReading written_and_read(const Form& form, const SourcePalette& palette) {
    const fade::WrittenPalette written = fade::written_palette(form.form, form.name, palette);
    EXPECT_EQ(written.refusal, "");
    EXPECT_EQ(written.format, form.format);
    fade::PaletteReading reading = fade::read_palette(written.bytes, {.name = form.name});
    EXPECT_FALSE(reading.fault) << reading.message << "\n" << written.bytes;
    EXPECT_EQ(reading.format, form.format) << written.bytes;
    return reading;
}

void expect_same_default(const std::optional<base::Colour>& got,
                         const std::optional<base::Colour>& given, bool held, const char* which) {
    SCOPED_TRACE(which);
    if (!held) return;
    // A default that was not given must also read back as absent, so a form may not invent one.
    // ASSERT leaves this function on a mismatch, which keeps the comparison below from reaching
    // into an empty optional.
    ASSERT_EQ(got.has_value(), given.has_value());
    if (given) {
        EXPECT_EQ(got->eight_bit(), given->eight_bit());
    }
}

// Compares 8-bit values, which catches losses the 0-63 scale would hide: 202 and 204 both become
// 50 there. Default colours count only where holds says the form can carry them.
void expect_same_theme(const SourcePalette& got, const SourcePalette& given, Holds holds) {
    for (std::size_t c = 0; c < got.colours.size(); ++c)
        EXPECT_EQ(got.colours[c].eight_bit(), given.colours[c].eight_bit()) << "colour " << c;
    expect_same_default(got.foreground, given.foreground, holds.foreground, "foreground");
    expect_same_default(got.background, given.background, holds.background, "background");
    expect_same_default(got.cursor, given.cursor, holds.cursor, "cursor");
}

TEST(PaletteWriters, AnEightBitThemeGoesThroughEveryFormIntoEveryOtherAndBackUnchanged) {
    // Each of the 22 forms is followed by each of the 22, itself included, giving 484 pairs. The
    // second writing starts from what the first reading gave, not from the original, so a loss in
    // either step shows.
    for (const Form& first : k_forms) {
        SCOPED_TRACE(first.name + std::string(" first"));
        const fade::PaletteReading once = written_and_read(first, k_gruvbox);
        expect_same_theme(once.source, k_gruvbox, first.holds);
        for (const Form& second : k_forms) {
            SCOPED_TRACE(second.name + std::string(" second"));
            const fade::PaletteReading twice = written_and_read(second, once.source);
            // A default colour has to survive both forms to be checked. Through foot and then
            // kitty the cursor is not compared, because foot does not hold it, while foreground
            // and background are.
            expect_same_theme(twice.source, k_gruvbox,
                              {first.holds.foreground && second.holds.foreground,
                               first.holds.background && second.holds.background,
                               first.holds.cursor && second.holds.cursor});
        }
    }
}

TEST(PaletteWriters, AnEightBitThemeIsWrittenInItsOwnValues) {
    const fade::WrittenPalette kitty =
        fade::written_palette(WrittenForm::kitty, "t.conf", k_gruvbox);
    // The theme is kept in PC order, but the file numbers colours in ANSI order, so red must come
    // out as color1. It must also be #cc241d exactly: by way of the 0-63 scale its 204 would turn
    // into 202.
    EXPECT_TRUE(kitty.bytes.starts_with(
        "# written by tarnvel\nforeground #ebdbb2\nbackground #282828\ncursor #fe8019\n"
        "color0 #282828\ncolor1 #cc241d\n"))
        << kitty.bytes;
    // The palette without default colours writes none.
    SourcePalette bare = k_gruvbox;
    bare.foreground = bare.background = bare.cursor = std::nullopt;
    // One search covers both names, as "foreground" and "background" each contain "ground".
    EXPECT_EQ(fade::written_palette(WrittenForm::kitty, "t.conf", bare).bytes.find("ground"),
              std::string::npos);
}

// A palette whose bright colours repeat the normal ones, as base16 needs.
SourcePalette repeating_brights(SourcePalette palette) {
    // The same reordering is used in both directions, since it swaps pairs of colours and so
    // undoes itself. The copying needs ANSI order, where a bright colour is its normal one plus 8.
    SourcePalette ansi = fade::pc_order(palette);
    // Copies 1 to 6 over 9 to 14. Colours 8 and 15 keep their own values, because base16 has
    // separate places for them.
    for (std::size_t c = 9; c < 15; ++c) ansi.colours[c] = ansi.colours[c - 8];
    return fade::pc_order(ansi);
}

TEST(PaletteWriters, Base16HoldsAPaletteWhoseBrightColoursRepeatTheNormalOnesAndRefusesAnyOther) {
    const Form base16{WrittenForm::base16, "t.yaml", PaletteFormat::base16, k_none};
    const SourcePalette repeating = repeating_brights(k_gruvbox);
    expect_same_theme(written_and_read(base16, repeating).source, repeating, k_none);
    // Here the bright colours differ from the normal ones. The refusal names the first pair that
    // disagrees, 9 and 1, in terminal numbering, and no bytes are given with it.
    const fade::WrittenPalette refused =
        fade::written_palette(WrittenForm::base16, "t.yaml", k_gruvbox);
    EXPECT_EQ(refused.bytes, "");
    EXPECT_EQ(refused.refusal,
              "terminal colour 9 (#fb4934) is not colour 1 (#cc241d), and a base16 scheme gives "
              "both one colour");
}

TEST(PaletteWriters, ThePaletteFileGoesThroughEveryFormAndBackToTheSameBytes) {
    std::string bytes;
    // Values stay within 0 to 63, and since 37 is odd the 48 steps do not repeat one: 11, 48, 21
    // and so on. The first two bytes are then replaced by the ends of the range, 0 and 63.
    for (int k = 0; k < 48; ++k) bytes += static_cast<char>((k * 37 + 11) % 64);
    bytes[0] = 0;
    bytes[1] = 63;
    std::vector<Form> forms = k_forms;
    forms.push_back({WrittenForm::base16, "t.yaml", PaletteFormat::base16, k_none});
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // base16 would refuse the mixed bytes as they stand, so it gets the version with repeated
        // brights, and the comparison below is made against that same palette.
        const SourcePalette palette = form.form == WrittenForm::base16
                                          ? repeating_brights(fade::source_of_bytes(bytes))
                                          : fade::source_of_bytes(bytes);
        const fade::PaletteReading again = written_and_read(form, palette);
        // Both sides are compared as palette file bytes, on the 0-63 scale. In an 8-bit form 48
        // becomes 194, and 194 scales back to 48, so the wider scale loses nothing.
        EXPECT_EQ(fade::palette_file_bytes(again.palette),
                  fade::palette_file_bytes(fade::fade_palette(palette)));
    }
    EXPECT_EQ(
        fade::written_palette(WrittenForm::palette_file, "t.pal", fade::source_of_bytes(bytes))
            .bytes,
        bytes);
}

TEST(PaletteWriters, TheFormIsToldByTheExtensionInAnyCaseOrByAs) {
    // An empty form means the choice must be refused. A name given by as wins over the extension,
    // as theme.pal with jasc shows, but the extension still picks between variants: alacritty
    // gives YAML for t.yml and TOML for a name without an extension. Standard output, "-", has no
    // extension and defaults to the palette file.
    const struct {
        const char* out;
        std::optional<std::string_view> as;
        std::optional<WrittenForm> form;
    } cases[] = {
        {"THEME.PAL", {}, WrittenForm::palette_file},
        {"theme.pal", "jasc", WrittenForm::jasc},
        {"-", {}, WrittenForm::palette_file},
        {"-", "kitty", WrittenForm::kitty},
        {"dir.d/.Xresources", {}, WrittenForm::xresources},
        {"t.Conf", {}, WrittenForm::kitty},
        {"t.toml", {}, WrittenForm::alacritty_toml},
        {"t.toml", "wezterm", WrittenForm::wezterm},
        {"t.yml", "alacritty", WrittenForm::alacritty_yaml},
        {"t", "alacritty", WrittenForm::alacritty_toml},
        {"t.json", {}, WrittenForm::windows_terminal},
        {"t.json", "gogh", WrittenForm::gogh_json},
        {"t.yaml", "gogh", WrittenForm::gogh_yaml},
        {"colors.json", "pywal", WrittenForm::pywal},
        {"t.ini", {}, WrittenForm::foot},
        {"ghostty-theme", "ghostty", WrittenForm::ghostty},
        // What says no form, or several, is refused.
        {"alacritty.yml", {}, std::nullopt},
        {"theme", {}, std::nullopt},
        {"t.bin", {}, std::nullopt},
        {"t.txt", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const fade::WriterChoice choice = fade::written_form(c.out, c.as);
        EXPECT_EQ(choice.form, c.form);
        // A choice carries either a form or a refusal: the message must be empty exactly when a
        // form is expected.
        EXPECT_EQ(choice.refusal.empty(), c.form.has_value());
    }
    // The message is matched up to the first form it lists, so the rest of the list is not fixed
    // here.
    EXPECT_TRUE(fade::written_form("alacritty.yml", {})
                    .refusal.starts_with("--out: \"alacritty.yml\" ends in no extension of one "
                                         "form; --as FORM names it: pal, "));
    // Every name --as takes is a form.
    for (std::string_view as : fade::k_palette_forms)
        EXPECT_TRUE(fade::written_form("t", as).form.has_value()) << as;
}

}  // namespace
