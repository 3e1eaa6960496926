#pragma once

namespace services {

// The place in the program from which a service was called; the error report
// derives its address field from it. Services take it as a default argument.
struct CallSite {
    const char* file;
    int line;
};

}  // namespace services
