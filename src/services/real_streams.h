#pragma once
// The real side of Streams, over the host's standard streams; only main.cpp
// (and the test programs that stand in for it) makes one, so the modes
// compile against the interface alone. While it writes to a terminal, a
// signal that ends the process puts the terminal's colours back first; that
// ends at destruction.
#include "services/streams.h"

namespace services {

class RealStreams : public Streams {
  public:
    RealStreams();
    ~RealStreams() override;
    RealStreams(const RealStreams&) = delete;
    RealStreams& operator=(const RealStreams&) = delete;

    OutputFacts output_facts() override;
    bool write_output(std::string_view bytes) override;
    std::string output_refusal() const override { return refusal_; }
    bool output_reader_gone() const override { return reader_gone_; }
    void write_error(std::string_view text) override;
    TerminalAnswer terminal_colours() override;

  private:
    bool guard_tried_ = false;
    bool guarding_ = false;
    bool reader_gone_ = false;
    std::string refusal_;  // of the last refused write
};

}  // namespace services
