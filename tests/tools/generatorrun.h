// Runs a generator program and reads what it wrote, for the generator tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
    int exitCode;
    std::string output; // standard output and standard error together
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args);

std::vector<uint8_t> readBytes(const std::filesystem::path& path);

uint32_t le32At(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t le16At(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t be32At(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t be16At(const std::vector<uint8_t>& bytes, size_t offset);

// A private folder that is removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The committed file at a path relative to the source tree's root.
std::filesystem::path sourceFile(const std::string& relative);
