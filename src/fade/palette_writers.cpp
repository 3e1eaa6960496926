/*
 * Turns a palette into the bytes of the format that a file name's extension stands for.
 * written_palette takes the name apart, looks the extension up in k_writers and, where a row
 * matches, refuses colours the format cannot hold, brings the palette into the row's order and
 * calls the row's writer. A name without a matching row gets the 48-byte form, with no refusal.
 * The writers only build strings and open no file. They write colours in the order they are handed
 * them, so a new writer needs the right WrittenOrder in its row.
 */
#include "fade/palette_writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "fade/format_reading.h"

namespace fade {

namespace {

using namespace format_reading;

// Two hex digits for each component, in stored order, after the prefix: 16, 32, 48 with "#" give
// #102030.
std::string hex_of(const SourcePalette& palette, std::size_t c, std::string_view prefix) {
    std::string out(prefix);
    for (const base::Component& component : palette.colours[c].components)
        append_hex_byte(out, component.eight_bit());
    return out;
}

std::string gimp(const SourcePalette& palette, std::string_view) {
    std::string out = "GIMP Palette\nName: tarnvel\nColumns: 16\n#\n";
    for (std::size_t c = 0; c < k_colours; ++c) {
        for (const base::Component& component : palette.colours[c].components) {
            const std::string value = std::to_string(component.eight_bit());
            // Right-aligned in four cells, so 7 becomes three blanks and a 7. An 8-bit value has
            // at most three digits, which keeps the unsigned 4 - size() from wrapping and leaves a
            // blank between numbers.
            out += std::string(4 - value.size(), ' ') + value;
        }
        out += "\tcolour " + std::to_string(c) + "\n";
    }
    return out;
}

std::string hex_list(const SourcePalette& palette, std::string_view) {
    std::string out;
    for (std::size_t c = 0; c < k_colours; ++c) out += hex_of(palette, c, "") + "\n";
    return out;
}

// The themes below are given the palette in ANSI order.
std::string xresources(const SourcePalette& ansi, std::string_view) {
    std::string out = "! written by tarnvel\n";
    for (std::size_t c = 0; c < k_colours; ++c)
        out += "*.color" + std::to_string(c) + ": " + hex_of(ansi, c, "#") + "\n";
    return out;
}

std::string kitty(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n";
    for (std::size_t c = 0; c < k_colours; ++c)
        out += "color" + std::to_string(c) + " " + hex_of(ansi, c, "#") + "\n";
    return out;
}

std::string alacritty(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n";
    // The second table starts at colour 8: half 1 with name 3 takes index 11.
    for (std::size_t half = 0; half < 2; ++half) {
        out += half == 0 ? "[colors.normal]\n" : "\n[colors.bright]\n";
        for (std::size_t c = 0; c < k_colour_names.size(); ++c)
            out +=
                std::string(k_colour_names[c]) + " = \"" + hex_of(ansi, 8 * half + c, "#") + "\"\n";
    }
    return out;
}

// The scheme takes the file's name without its extension.
std::string windows_terminal(const SourcePalette& ansi, std::string_view name) {
    // ordered_json keeps keys as they are inserted, so the name comes first and the colours follow
    // in ANSI order; plain json would sort them.
    nlohmann::ordered_json scheme;
    scheme["name"] = std::string(name);
    for (std::size_t c = 0; c < k_colours; ++c)
        scheme[std::string(k_windows_terminal_keys[c])] = hex_of(ansi, c, "#");
    // The name comes from a file name and need not be valid UTF-8. By default dump throws on such
    // bytes; replace writes the replacement character instead.
    return scheme.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The shortest decimal that reads back as the same double.
std::string real_text(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 suffice and the error code
    // of to_chars is not looked at.
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

struct TextWriter : pugi::xml_writer {
    std::string text;
    // pugixml may hand the document over in several pieces, so a call appends and does not assign.
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

std::string itermcolors(const SourcePalette& ansi, std::string_view) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    document.append_child(pugi::node_doctype)
        .set_value(
            "plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = document.append_child("plist");
    plist.append_attribute("version") = "1.0";
    pugi::xml_node top = plist.append_child("dict");
    for (std::size_t c = 0; c < k_colours; ++c) {
        const std::string key = "Ansi " + std::to_string(c) + " Color";
        top.append_child("key").text() = key.c_str();
        pugi::xml_node colour = top.append_child("dict");
        for (std::size_t k = 0; k < 3; ++k) {
            // A property list pairs a key with the element right after it, so the key has to be
            // appended directly before its value; read_iterm2 relies on the same pairing.
            colour.append_child("key").text() = std::string(k_iterm2_components[k]).c_str();
            colour.append_child("real").text() =
                real_text(ansi.colours[c].components[k].real()).c_str();
        }
        colour.append_child("key").text() = "Color Space";
        colour.append_child("string").text() = "sRGB";
    }
    TextWriter writer;
    document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}

enum class WrittenOrder : std::uint8_t { pc, ansi };

struct WriterRow {
    std::string_view extension;  // lower case
    PaletteFormat format;
    std::string (*write)(const SourcePalette& palette, std::string_view stem);
    // The order the writer expects; the palette itself arrives in PC order.
    WrittenOrder order;
};

// The search takes the first row that matches, so a second row with the same extension would never
// be used.
constexpr std::array k_writers{
    WriterRow{"gpl", PaletteFormat::gimp, gimp, WrittenOrder::pc},
    WriterRow{"hex", PaletteFormat::hex, hex_list, WrittenOrder::pc},
    WriterRow{"xresources", PaletteFormat::xresources, xresources, WrittenOrder::ansi},
    WriterRow{"conf", PaletteFormat::kitty, kitty, WrittenOrder::ansi},
    WriterRow{"toml", PaletteFormat::alacritty_toml, alacritty, WrittenOrder::ansi},
    WriterRow{"json", PaletteFormat::windows_terminal, windows_terminal, WrittenOrder::ansi},
    WriterRow{"itermcolors", PaletteFormat::iterm2, itermcolors, WrittenOrder::ansi},
};

// Only ASCII letters change, whatever the locale; other bytes pass through.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The last component of a path; its extension; the name without it.
std::string_view base_name(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view extension_of(std::string_view base) {
    // The last dot counts: night.v2.gpl gives gpl. No dot, or a dot at the end, gives an empty
    // extension, which matches no row.
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1);
}

std::string_view stem_of(std::string_view base) {
    const std::size_t dot = base.rfind('.');
    // A name that is nothing but an extension, such as .json, stays whole, so a scheme named after
    // it does not end up with an empty name.
    return dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
}

// The first component beyond what an 8-bit colour holds, as the refusal
// says it: a 48-byte file read raw may hold a byte above 63.
std::string beyond_eight_bits(const SourcePalette& palette, PaletteFormat format) {
    // Only components on the six-bit scale are tested. A raw byte 70 in colour 3 gives "colour 3
    // holds 70, above 63..."; an empty result means the palette can be written.
    for (std::size_t c = 0; c < palette.colours.size(); ++c)
        for (const base::Component& component : palette.colours[c].components)
            if (component.scale == base::Scale::six_bit && !in_range(component.six_bit()))
                return "colour " + std::to_string(c) + " holds " +
                       std::to_string(component.six_bit()) + ", above 63, which " +
                       named_format(format) + " cannot hold";
    return {};
}

}  // namespace

WrittenPalette written_palette(std::string_view name, const SourcePalette& palette) {
    const std::string_view base = base_name(name);
    const std::string extension = lower(extension_of(base));
    const auto row = std::ranges::find(k_writers, extension, &WriterRow::extension);
    if (row == k_writers.end())
        return {PaletteFormat::none, palette_file_bytes(fade_palette(palette)), {}};
    // The refusal is settled before the writer runs, so a refused palette comes back with its
    // format and no bytes.
    WrittenPalette written{row->format, {}, beyond_eight_bits(palette, row->format)};
    if (!written.refusal.empty()) return written;
    // pc_order is used here from PC to ANSI order. The two differ by exchanges, such as 1 (blue on
    // the PC, red in ANSI) with 4, so one reordering serves both directions.
    written.bytes =
        row->write(row->order == WrittenOrder::ansi ? pc_order(palette) : palette, stem_of(base));
    return written;
}

}  // namespace fade
