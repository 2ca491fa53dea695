// The texts of the elapsed clock, the board-size panel and the congratulation.
#include "game/elapsedtime.h"

#include <cstdlib>

namespace {

std::string padded(int32_t value) {
    std::string digits = std::to_string(std::abs(static_cast<int64_t>(value)));
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string part(int32_t value, const char* one, const char* many) {
    if (value == 0)
        return {};
    return std::to_string(value) + (value == 1 ? one : many);
}

} // namespace

std::string FormatElapsedTime(int32_t seconds) {
    const int32_t h = seconds / 3600;
    const int32_t r = seconds - 3600 * h;
    const int32_t m = r / 60;
    const int32_t s = r - 60 * m;
    return padded(h) + ":" + padded(m) + ":" + padded(s);
}

std::string ElapsedPanelText(int32_t seconds) {
    return "Elapsed time: " + FormatElapsedTime(seconds);
}

std::string BoardSizePanelText(int32_t cols, int32_t rows) {
    return std::to_string(rows) + " x " + std::to_string(cols) + " (" + std::to_string(rows * cols) +
           " pieces)";
}

std::string CongratulationText(int32_t seconds) {
    const int32_t h = seconds / 3600;
    const int32_t r = seconds - 3600 * h;
    const int32_t m = r / 60;
    const int32_t s = r - 60 * m;
    return "Congratulations. You have solved the puzzle in " + part(h, " hour ", " hours ") +
           part(m, " minute ", " minutes ") + part(s, " second ", " seconds ");
}
