// The preview mode on its own, for the terminal tests: the arguments are
// those that follow "--preview".
#include <string>
#include <vector>

#include "mode_runs.h"
#include "modes/preview.h"
#include "services/real_file_road.h"
#include "services/real_streams.h"

int main(int argc, char** argv) {
    services::RealStreams streams;
    services::RealFileRoad files;
    return testing_support::run_preview(std::vector<std::string>(argv + 1, argv + argc),
                                        {streams, files});
}
