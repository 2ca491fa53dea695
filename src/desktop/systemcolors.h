// The card's 32-bit colour values: low byte red, then green, then blue; top bit set names a
// system colour by its low byte.
#pragma once

#include <QColor>
#include <cstdint>

// Indices 0..30 are the classic system colours; any other index is black.
QColor colorFromCardValue(uint32_t value);
