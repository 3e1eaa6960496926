#pragma once
// The real side of FileRoad, over the host's files and standard input and
// output. No signal is caught for it: an interrupt ends the process as it
// ends any tool a shell runs.
#include <vector>

#include "platform/file_system.h"
#include "platform/line_file.h"
#include "services/file_road.h"

namespace services {

class RealFileRoad final : public FileRoad {
  public:
    bool open(std::string_view name) override;
    LineRead next_line(std::string& line, std::size_t keep) override;
    LineRead next_line_view(std::string_view& line, std::string& space, std::size_t keep) override;
    bool read_bytes(std::string& bytes, std::size_t most) override;
    bool rewind() override;
    bool input_kept() const override { return file_.kept(); }
    FileFault fault() const override { return fault_; }
    bool create(std::string_view name, Writing writing) override;
    bool write(std::string_view bytes) override;
    bool close_output() override;

    RealFileRoad() = default;
    // The files it writes by `calls`: a test's, to refuse any call.
    explicit RealFileRoad(platform::FileSystem& calls) : calls_(calls) {}
    ~RealFileRoad() override;
    RealFileRoad(const RealFileRoad&) = delete;
    RealFileRoad& operator=(const RealFileRoad&) = delete;

  private:
    bool failed();
    bool open_output(const std::string& path);
    bool open_whole(const std::string& path);
    void let_output_go();
    bool write_fault(int host_error);
    bool write_out(const char* bytes, std::size_t count);
    bool flush();
    LineRead taken(LineRead got);

    platform::LineFile file_;
    FileFault fault_;

    // The file being written: the host's own calls, unless a test gives
    // its own.
    platform::RealFileSystem host_calls_;
    platform::FileSystem& calls_ = host_calls_;
    int output_ = -1;
    // A file written whole: the name it is written under, and the one it
    // takes when complete.
    platform::Replacement whole_;
    bool standard_output_ = false;
    bool device_ = false;       // each write goes out at once, as a device shows it
    bool cut_pending_ = false;  // a regular file's old contents go with the first bytes
    std::vector<char> buffer_;
};

}  // namespace services
