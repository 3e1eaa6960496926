/*
 * Feeds a preview from a string and gathers what it writes. One offset serves line and byte reads,
 * and a rewind takes it to the start, where second_file, if set, replaces the first text. The
 * failures share one error_, so error_text() has to be read before another call overwrites it.
 */
#include "fake_preview_io.h"

namespace testing_support {

const std::string& FakePreviewIo::text() const {
    return passes_ > 0 && !second_file.empty() ? second_file : file_;
}

bool FakePreviewIo::open(const std::string& path) {
    opened = path;
    error_ = "No such file or directory";
    return opens;
}

bool FakePreviewIo::open_standard_input() {
    opened = "standard input";
    error_ = "No such file or directory";
    return opens;
}

services::LineRead FakePreviewIo::next_line(std::string& line, std::size_t keep) {
    const std::string& file = text();
    if (at_ >= file.size()) return services::LineRead::end;
    // The count goes up before the compare, so 1 fails the first read, and a long line split by
    // keep counts once per piece.
    if (++lines_read_ == failing_line) {
        error_ = "Input/output error";
        return services::LineRead::failed;
    }
    const std::size_t stop = file.find('\n', at_);
    const std::size_t end = stop == std::string::npos ? file.size() : stop;
    if (end - at_ > keep) {
        line = file.substr(at_, keep);
        at_ += keep;
        return services::LineRead::line;
    }
    line = file.substr(at_, end - at_);
    at_ = stop == std::string::npos ? file.size() : stop + 1;
    return services::LineRead::line;
}

bool FakePreviewIo::read_bytes(std::string& bytes, std::size_t most) {
    error_ = "Is a directory";
    bytes = text().substr(at_, most);
    at_ += bytes.size();
    return reads;
}

bool FakePreviewIo::rewind() {
    ++passes_;
    at_ = 0;
    // The count restarts, so failing_line strikes again on the second pass.
    lines_read_ = 0;
    return true;
}

bool FakePreviewIo::write_output(std::string_view bytes) {
    ++writes;
    if (refuse_output) {
        error_ = refusal;
        return false;
    }
    output += bytes;
    return true;
}

}  // namespace testing_support
