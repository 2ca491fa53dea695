// The texts of the elapsed clock, the board-size panel and the congratulation; no Qt needed.
#pragma once

#include <cstdint>
#include <string>

// "H:MM:SS" with each field at least two digits; a negative field keeps its '-' in front
// of its padded digits, so -80 reads 00:-01:-20.
std::string FormatElapsedTime(int32_t seconds);

// Panel 0 of the status bar.
std::string ElapsedPanelText(int32_t seconds);

// Panel 1 of the status bar: rows first, then columns, then the count of cells.
std::string BoardSizePanelText(int32_t cols, int32_t rows);

// The message shown after a solve; zero parts are left out, every unit is wrapped in spaces.
std::string CongratulationText(int32_t seconds);
