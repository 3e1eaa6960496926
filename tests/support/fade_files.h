#pragma once
// Files for the fade tests: a scratch working directory, palette files and
// the worked example of a whole fade script.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fade_files {

// A fresh empty directory made the working directory for one test, so the
// plain names the dialogue types land there; removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnvel-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The names of a directory's entries, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void write_file(const std::filesystem::path& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name.string());
}

inline std::string read_file(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Colour {
    int number;
    std::array<std::uint8_t, 3> rgb;
};

// The 48 bytes of a palette file: black but for the colours given. The layout
// is written out here rather than taken from Palette, so that a fault in the
// palette's own indexing cannot hide in the files the tests read.
inline std::string palette_file_bytes(std::initializer_list<Colour> colours) {
    std::string bytes(48, '\0');
    for (const Colour& colour : colours)
        for (std::size_t i = 0; i < 3; ++i)
            bytes[static_cast<std::size_t>(3 * colour.number) + i] =
                static_cast<char>(colour.rgb[i]);
    return bytes;
}

// The lines of a text file as written: each ends with carriage return and line feed.
inline std::string with_crlf(std::string_view lines) {
    std::string text;
    for (char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// A fade of two steps with the wait text "10". Step 1 holds exact halves
// (1.5, 31.5, 2.5, 62.5), which go to the even neighbour.
inline std::string worked_example_source() {
    return palette_file_bytes({{1, {1, 2, 3}}, {15, {63, 63, 63}}});
}
inline std::string worked_example_target() {
    return palette_file_bytes({{1, {2, 2, 0}}, {2, {63, 0, 5}}, {15, {62, 0, 1}}});
}
inline std::string worked_example_script() {
    return with_crlf(R"(set color 0 0 0 0
set color 1 2 2 2
set color 2 32 0 2
set color 3 0 0 0
set color 4 0 0 0
set color 5 0 0 0
set color 6 0 0 0
set color 7 0 0 0
set color 8 0 0 0
set color 9 0 0 0
set color 10 0 0 0
set color 11 0 0 0
set color 12 0 0 0
set color 13 0 0 0
set color 14 0 0 0
set color 15 62 32 32
wait 10
set color 0 0 0 0
set color 1 2 2 0
set color 2 63 0 5
set color 3 0 0 0
set color 4 0 0 0
set color 5 0 0 0
set color 6 0 0 0
set color 7 0 0 0
set color 8 0 0 0
set color 9 0 0 0
set color 10 0 0 0
set color 11 0 0 0
set color 12 0 0 0
set color 13 0 0 0
set color 14 0 0 0
set color 15 62 0 1
wait 10
set color 0 0 0 0
set color 1 2 2 0
set color 2 63 0 5
set color 3 0 0 0
set color 4 0 0 0
set color 5 0 0 0
set color 6 0 0 0
set color 7 0 0 0
set color 8 0 0 0
set color 9 0 0 0
set color 10 0 0 0
set color 11 0 0 0
set color 12 0 0 0
set color 13 0 0 0
set color 14 0 0 0
set color 15 62 0 1
)");
}

// The text lines of a file's contents, line ends removed.
inline std::vector<std::string> crlf_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
         start = end + 2)
        lines.emplace_back(text.substr(start, end - start));
    if (start != text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// The dialogue as redirected standard output shows it.
inline const std::string k_start_screen =
    "Quorvane\r\n"
    "------- -------- -------\r\n"
    "    By Tirlamond\r\n"
    "\r\n";
inline const std::string k_from = "Enter the name of the .PAL file to fade FROM: ";
inline const std::string k_choice = "Fade to (1) Another .PAL file or (2) white?\r\n";
inline const std::string k_to = "Enter the name of the .PAL file to fade TO: ";
inline const std::string k_steps = "Enter the number of steps for fading: ";
inline const std::string k_wait = "Enter the wait period: ";
inline const std::string k_save = "Enter the filename to save in: ";
inline const std::string k_done = "\r\ndone.\r\n\r\n";

// A prompt answered: the prompt, the accepted answer and a line break.
inline std::string asked(const std::string& prompt, const std::string& answer) {
    return prompt + answer + "\r\n";
}

// The whole transcript of the worked example with the target read from a file.
inline std::string worked_example_transcript(const std::string& output_name) {
    return k_start_screen + asked(k_from, "SRC.PAL") + k_choice + asked(k_to, "DST.PAL") +
           asked(k_steps, "2") + asked(k_wait, "10") + asked(k_save, output_name) + k_done;
}

}  // namespace fade_files
