#include "services/file_access.h"

#include <cstdio>
#include <string>

#include "services/program_end.h"

namespace services {

// Placeholder until the file services land: stdio on the name as typed.
namespace {
std::FILE* file_one = nullptr;
}

void open_record_file(std::string_view name, int, int, CallSite where) {
    file_one = std::fopen(std::string(name).c_str(), "rb");
    if (file_one == nullptr) raise_error(53, where);
}

void read_record(int, std::int32_t record_number, std::uint8_t* destination, int length,
                 CallSite) {
    std::fseek(file_one, record_number - 1, SEEK_SET);
    auto got = std::fread(destination, 1, static_cast<std::size_t>(length), file_one);
    for (auto i = got; i < static_cast<std::size_t>(length); ++i) destination[i] = 0;
}

void open_text_output(std::string_view name, int, CallSite where) {
    file_one = std::fopen(std::string(name).c_str(), "wb");
    if (file_one == nullptr) raise_error(75, where);
}

void write_text_line(int, std::string_view text, CallSite) {
    std::fwrite(text.data(), 1, text.size(), file_one);
    std::fwrite("\r\n", 1, 2, file_one);
}

void close_file(int, CallSite) {
    if (file_one != nullptr) std::fclose(file_one);
    file_one = nullptr;
}

void close_all_files(CallSite where) { close_file(1, where); }

}  // namespace services
