/*
 * Serves reads from a string through one cursor and gathers what is written in others, so a mode
 * runs without disk or terminal. Line and byte reads share that cursor; a rewind returns it to the
 * start, where a second text may take over. The file calls mostly set `fault_` before their
 * outcome is known, so it means something only after a failure.
 */
#include "fake_mode_io.h"

namespace testing_support {

const std::string& FakeModeIo::text() const {
    return passes_ > 0 && !second_file.empty() ? second_file : file_;
}

bool FakeModeIo::open(std::string_view name) {
    opened = name;
    fault_ = {services::Error::file_not_found};
    return opens;
}

services::LineRead FakeModeIo::next_line(std::string& line, std::size_t keep) {
    const std::string& file = text();
    if (at_ >= file.size()) return services::LineRead::end;
    if (++lines_read_ == failing_line) {
        fault_ = {services::Error::device_io_error};
        return services::LineRead::failed;
    }
    const std::size_t stop = file.find('\n', at_);
    const std::size_t end = stop == std::string::npos ? file.size() : stop;
    // A longer line comes in pieces: with `keep` 4, "abcdef" gives "abcd", then "ef", and each
    // piece counts towards `failing_line`.
    if (end - at_ > keep) {
        line = file.substr(at_, keep);
        at_ += keep;
        return services::LineRead::line;
    }
    line = file.substr(at_, end - at_);
    at_ = stop == std::string::npos ? file.size() : stop + 1;
    return services::LineRead::line;
}

bool FakeModeIo::read_bytes(std::string& bytes, std::size_t most) {
    fault_ = {services::Error::path_file_access_error};
    bytes = text().substr(at_, most);
    at_ += bytes.size();
    return reads;
}

bool FakeModeIo::rewind() {
    ++passes_;
    at_ = 0;
    // Counting afresh lets `failing_line` strike in the next pass too.
    lines_read_ = 0;
    return true;
}

bool FakeModeIo::create(std::string_view name, services::Writing) {
    created = name;
    written.clear();
    fault_ = {services::Error::too_many_files};
    return creates;
}

bool FakeModeIo::write(std::string_view bytes) {
    fault_ = {services::Error::disk_full};
    if (!takes) return false;
    written += bytes;
    return true;
}

bool FakeModeIo::close_output() {
    closed = true;
    return true;
}

bool FakeModeIo::write_output(std::string_view bytes) {
    // Refused attempts count as well.
    ++writes;
    if (refuse_output) return false;
    output += bytes;
    return true;
}

}  // namespace testing_support
