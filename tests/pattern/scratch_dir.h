// A temporary folder for files a test writes, removed with its contents when
// the test is done.
#ifndef LUMICOR_TESTS_SCRATCH_DIR_H
#define LUMICOR_TESTS_SCRATCH_DIR_H

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumicor-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

    std::string Write(const std::string &name, const std::string &bytes) const {
        std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// Makes the scratch folder the working directory while it lives, for code
// that reads names relative to it.
class WorkingDir {
public:
    explicit WorkingDir(const std::filesystem::path &dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDir() { std::filesystem::current_path(saved_); }
    WorkingDir(const WorkingDir &) = delete;
    WorkingDir &operator=(const WorkingDir &) = delete;

private:
    std::filesystem::path saved_;
};

#endif
