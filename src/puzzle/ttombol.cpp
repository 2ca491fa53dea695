// One board cell and how it is drawn.
#include "ttombol.h"

// Home and current position start equal; Source stays empty until assigned.
TTombol::TTombol(int32_t number, int32_t col, int32_t row, const TRect& dest)
    : Number(number), HomeCol(col), HomeRow(row), Col(col), Row(row), Dest(dest), Visible(true) {}

void TTombol::Draw(TileCanvas& canvas, const PictureView* picture) const {
    if (picture == nullptr || !Visible)
        return;
    // Number 0, the gap, is copied like a tile unless Visible is false.
    if (Number == -1)
        canvas.StretchStone(Dest);
    else
        canvas.CopyPicture(Source, Dest);
}
