/*
 * Serves FileRoad from a single platform::LineFile and keeps the reason for the latest failure
 * beside it.
 */
#pragma once
// The real side of FileRoad, over the host's files and standard input.
#include "platform/preview_io.h"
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

  private:
    bool failed();
    // Both line readers pass their result through here, so a failed read cannot return without its
    // fault noted.
    LineRead taken(platform::LineRead got);

    platform::LineFile file_;
    // Overwritten by the next failure, not cleared by success.
    FileFault fault_;
};

}  // namespace services
