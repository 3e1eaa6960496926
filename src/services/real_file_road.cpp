#include "services/real_file_road.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "services/file_access.h"

namespace services {

namespace {

// What waits for one write: a script goes out in few calls.
constexpr std::size_t k_output_buffer = 65536;

}  // namespace

RealFileRoad::~RealFileRoad() {
    let_output_go();
}

// A file written whole that is let go unfinished goes with it.
void RealFileRoad::let_output_go() {
    if (output_ >= 0) calls_.close(output_);
    output_ = -1;
    if (whole_.temporary.empty()) return;
    calls_.remove(whole_.temporary);
    platform::remove_at_fatal_signal({});
    whole_ = {};
}

bool RealFileRoad::failed() {
    fault_ = {transfer_error(file_.error_number())};
    return false;
}

bool RealFileRoad::open(std::string_view name) {
    if (name == "-") return file_.open_standard_input() || failed();
    const FoundFile found = find_file_to_read(name, NameRules::command_line, false);
    if (found.error) {
        fault_ = {*found.error, found.name_fault};
        return false;
    }
    if (file_.open(found.host_path)) return true;
    fault_ = {open_error(file_.error_number())};
    return false;
}

LineRead RealFileRoad::next_line(std::string& line, std::size_t keep) {
    return taken(file_.next_line(line, keep));
}

LineRead RealFileRoad::next_line_view(std::string_view& line, std::string& space,
                                      std::size_t keep) {
    return taken(file_.next_line_view(line, space, keep));
}

LineRead RealFileRoad::taken(LineRead got) {
    if (got == LineRead::failed) failed();
    return got;
}

bool RealFileRoad::read_bytes(std::string& bytes, std::size_t most) {
    return file_.read_bytes(bytes, most) || failed();
}

bool RealFileRoad::rewind() {
    return file_.rewind() || failed();
}

bool RealFileRoad::open_output(const std::string& path) {
    platform::SysResult opened = calls_.open(path, platform::Access::write_only);
    if (!opened.ok() && opened.error == ENOENT) {
        const platform::SysResult created = calls_.create(path);
        if (!created.ok()) {
            fault_ = {output_error(created.error, OutputCall::create),
                      name_fault_of(created.error)};
            return false;
        }
        calls_.close(static_cast<int>(created.value));
        opened = calls_.open(path, platform::Access::write_only);
        if (!opened.ok()) {
            fault_ = {output_error(opened.error, OutputCall::open_after_creating),
                      name_fault_of(opened.error)};
            return false;
        }
    } else if (!opened.ok()) {
        fault_ = {output_error(opened.error, OutputCall::open), name_fault_of(opened.error)};
        return false;
    }
    output_ = static_cast<int>(opened.value);
    return true;
}

// Under a temporary name beside it, unless it has no place to take.
bool RealFileRoad::open_whole(const std::string& path) {
    platform::FileInfo kind;
    const platform::SysResult found = calls_.entry_status(path, kind);
    // A device or a FIFO is written as it is.
    if (found.ok() && !kind.regular_file) return open_output(path);
    platform::Replacement made;
    const platform::SysResult created = calls_.create_replacement(path, made);
    if (!created.ok()) {
        // A file the user may write in a directory they may not: in place.
        if (found.ok() && access_denied(created.error)) return open_output(path);
        fault_ = {output_error(created.error, OutputCall::create), name_fault_of(created.error)};
        return false;
    }
    output_ = static_cast<int>(created.value);
    whole_ = made;
    // A signal that ends the run removes it: it stops as it stops any tool,
    // leaving nothing it began.
    platform::remove_at_fatal_signal(whole_.temporary);
    platform::install_ending_handlers();
    return true;
}

bool RealFileRoad::create(std::string_view name, Writing writing) {
    let_output_go();
    buffer_.clear();
    // A file past its size limit is a full disk to report, not a death.
    platform::take_oversized_writes_as_errors();
    standard_output_ = name == "-";
    if (standard_output_) {
        const platform::SysResult duplicate = calls_.duplicate_standard_output();
        if (!duplicate.ok()) return write_fault(duplicate.error);
        output_ = static_cast<int>(duplicate.value);
    } else if (name.empty()) {
        // The name no file can have is refused as the dialogue refuses it.
        fault_ = {Error::bad_file_name_or_number};
        return false;
    } else if (!(writing == Writing::whole ? open_whole(output_path(name))
                                           : open_output(output_path(name)))) {
        return false;
    }
    platform::FileInfo info;
    const platform::SysResult status = calls_.status(output_, info);
    if (!status.ok()) {
        write_fault(status.error);
        let_output_go();
        return false;
    }
    device_ = info.character_device;
    // A pipe or socket has no old contents to cut, and the host refuses to
    // cut one; standard output redirected to a file keeps what it holds.
    cut_pending_ = info.regular_file && !standard_output_ && whole_.temporary.empty();
    buffer_.reserve(device_ ? 0 : k_output_buffer);
    return true;
}

bool RealFileRoad::write_fault(int host_error) {
    if (host_error == EPIPE && standard_output_)
        fault_ = {Error::device_io_error, NameFault::none, true};
    else
        fault_ = {output_error(host_error, OutputCall::transfer, device_)};
    return false;
}

bool RealFileRoad::write_out(const char* bytes, std::size_t count) {
    if (cut_pending_) {
        // Still at the start of the file: the old contents go only now, when
        // the first new bytes are ready to take their place.
        cut_pending_ = false;
        const platform::SysResult cut = calls_.truncate(output_, 0);
        if (!cut.ok()) return write_fault(cut.error);
    }
    if (count == 0) return true;
    const platform::SysResult written =
        calls_.write(output_, reinterpret_cast<const std::uint8_t*>(bytes), count);
    if (!written.ok()) return write_fault(written.error);
    if (static_cast<std::size_t>(written.value) != count) {
        fault_ = {short_write_error(device_)};
        return false;
    }
    return true;
}

bool RealFileRoad::flush() {
    const bool done = write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
    // A file written whole that will never be complete goes at once.
    if (!done) let_output_go();
    return done;
}

bool RealFileRoad::write(std::string_view bytes) {
    if (output_ < 0) {
        fault_ = {Error::bad_file_name_or_number};
        return false;
    }
    // A device shows each write as soon as it is made.
    if (device_ || bytes.size() >= k_output_buffer) {
        if (!flush()) return false;
        if (write_out(bytes.data(), bytes.size())) return true;
        let_output_go();
        return false;
    }
    if (buffer_.size() + bytes.size() > k_output_buffer && !flush()) return false;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

bool RealFileRoad::close_output() {
    if (output_ < 0) return true;
    if (!flush()) return false;
    const platform::SysResult closed = calls_.close(output_);
    output_ = -1;
    // A host that writes on close reports a full disk only now.
    if (!closed.ok()) {
        write_fault(closed.error);
        let_output_go();
        return false;
    }
    if (whole_.temporary.empty()) return true;
    const platform::SysResult placed = calls_.rename(whole_.temporary, whole_.target);
    if (!placed.ok()) {
        fault_ = {output_error(placed.error, OutputCall::rename), name_fault_of(placed.error)};
        let_output_go();
        return false;
    }
    platform::remove_at_fatal_signal({});
    whole_ = {};
    return true;
}

}  // namespace services
