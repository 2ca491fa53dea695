// Runs generator programs through the shell and reads their output files.
#include "generatorrun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace {

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument
// becomes '' and still reaches the program.
std::string shellQuote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string command = shellQuote(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += shellQuote(arg);
    }
    // popen gives back only standard output, so errors are sent down the same pipe.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + program);
    RunResult result{-1, {}};
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    // A missing program does not throw: the shell still starts, and its own exit code 127 lands
    // here. -1 means there was no normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32At(const std::vector<uint8_t>& b, size_t o) {
    // at() throws when the file is too short. The bytes AA 01 00 00 give 426.
    return b.at(o) | b.at(o + 1) << 8 | b.at(o + 2) << 16 | static_cast<uint32_t>(b.at(o + 3)) << 24;
}

uint16_t le16At(const std::vector<uint8_t>& b, size_t o) {
    return static_cast<uint16_t>(b.at(o) | b.at(o + 1) << 8);
}

uint32_t be32At(const std::vector<uint8_t>& b, size_t o) {
    return static_cast<uint32_t>(b.at(o)) << 24 | b.at(o + 1) << 16 | b.at(o + 2) << 8 | b.at(o + 3);
}

uint16_t be16At(const std::vector<uint8_t>& b, size_t o) {
    return static_cast<uint16_t>(b.at(o) << 8 | b.at(o + 1));
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilvaro-gen-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so the string must be writable.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path sourceFile(const std::string& relative) {
    const char* root = std::getenv("TILVARO_SOURCE_DIR");
    // A variable that is unset or empty falls back to the root compiled in.
    return std::filesystem::path(root && *root ? root : TILVARO_SOURCE_ROOT) / relative;
}
