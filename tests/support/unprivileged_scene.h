#pragma once
// A scene for running the real program as uid 65534 (when the test is root),
// so the host refuses it what it would refuse anyone: a folder of its own
// under /tmp, a copy of the program there (the build tree may be private),
// and a working folder that user owns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "process_runner.h"

namespace testing_support {

inline constexpr uid_t k_nobody = 65534;

class UnprivilegedScene {
  public:
    UnprivilegedScene() {
        std::string pattern = "/tmp/tarnvel-faults-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::permissions(root, std::filesystem::perms(0755));
        binary = root / "tarnvel";
        std::filesystem::copy_file(TARNVEL_BINARY, binary);
        std::filesystem::permissions(binary, std::filesystem::perms(0755));
        work = make_directory(root / "work");
    }
    ~UnprivilegedScene() {
        // Folders a test took rights from get them back to be removed.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(work, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms(0755), ignored);
        std::filesystem::remove_all(root, ignored);
    }
    UnprivilegedScene(const UnprivilegedScene&) = delete;
    UnprivilegedScene& operator=(const UnprivilegedScene&) = delete;

    // A folder the program's user may write in.
    static std::filesystem::path make_directory(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        give_to_nobody(path);
        return path;
    }
    static void give_to_nobody(const std::filesystem::path& path) {
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(path.c_str(), k_nobody, k_nobody), 0) << path;
        }
    }

    // The program as that user, in the working folder, answering from `input`.
    ProcessSetup program(const std::string& input) const {
        ProcessSetup setup;
        setup.program = binary.string();
        setup.input = Stream::of_bytes(input);
        setup.directory = work;
        setup.as_nobody = true;
        return setup;
    }

    std::filesystem::path root;
    std::filesystem::path binary;
    std::filesystem::path work;
};

}  // namespace testing_support
