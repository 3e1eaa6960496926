/*
 * Reads a script through one platform line file and puts each failure into the services' terms. A
 * call goes to file_, and when the host refuses, the reason is stored in fault_ before false or
 * LineRead::failed goes back. A later success leaves fault_ as it was, so it tells something only
 * right after a failure.
 */
#include "services/real_file_road.h"

#include "services/file_access.h"

namespace services {

// Returns false in every case, so `call || failed()` notes the fault and yields the result in one
// expression.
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

LineRead RealFileRoad::taken(platform::LineRead got) {
    switch (got) {
        case platform::LineRead::line:
            return LineRead::line;
        case platform::LineRead::end:
            return LineRead::end;
        case platform::LineRead::failed:
            // Leaves the switch so that a value outside the listed ones also ends as a failed
            // read.
            break;
    }
    failed();
    return LineRead::failed;
}

bool RealFileRoad::read_bytes(std::string& bytes, std::size_t most) {
    return file_.read_bytes(bytes, most) || failed();
}

bool RealFileRoad::rewind() {
    return file_.rewind() || failed();
}

}  // namespace services
