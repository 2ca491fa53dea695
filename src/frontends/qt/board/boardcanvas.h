// Draws cells into a 32-bit image (rows of a 24-bit picture converted as they are copied) or
// straight onto a window through a painter, the stone texture stretched nearest-neighbour.
#pragma once

#include "game/boardpainting.h"
#include "game/gamepicture.h"
#include "puzzle/pictureview.h"

#include <QImage>

class QPainter;
class TPuzzle;

class BoardCanvas : public GameCanvas {
public:
    // target and stone are Format_RGB32; picture is Format_RGB888 or Format_RGB32. picture and
    // stone may be null (then nothing is drawn).
    BoardCanvas(QImage& target, const QImage* picture, const QImage* stone);

    void CopyPicture(const TRect& source, const TRect& dest) override;
    void StretchStone(const TRect& dest) override;
    void FillRect(const TRect& rect, RgbColour colour) override;

private:
    QImage& target;
    const QImage* picture;
    const QImage* stone;
};

// Paints cells through painter from a 32-bit picture (Format_RGB32), so that a window draws its
// board from the picture itself instead of from a composed copy of the whole board.
class PainterCanvas : public GameCanvas {
public:
    // stone may be null (then stones are not drawn). stretchedStone keeps the stone stretched to a
    // cell's size from one paint to the next (every stone of a board has the cell's size), so
    // neither a repaint nor a slide's frame stretches it again.
    PainterCanvas(QPainter& painter, const QImage& picture, const GamePicture* stone,
                  GamePicture& stretchedStone);

    void CopyPicture(const TRect& source, const TRect& dest) override;
    void StretchStone(const TRect& dest) override;
    void FillRect(const TRect& rect, RgbColour colour) override;

private:
    QPainter& painter;
    const QImage& picture;
    const GamePicture* stone;
    GamePicture& stretchedStone;
};

// The model's view of a picture (Format_RGB888 or Format_RGB32), which Layout bevels in place.
PictureView ViewOfPicture(QImage& picture);

// Draws every used cell of puzzle into board (RGB32) over what it holds: the tiles cut from picture
// (Format_RGB888, as Layout left it), the stones from stone. The game window and the card maker's
// preview draw boards with this one routine.
void DrawCells(QImage& board, QImage& picture, const QImage* stone, const TPuzzle& puzzle);

// Fills the rectangle rect of to (RGB32), clipped to it, with colour.
void FillImageRect(QImage& to, const TRect& rect, QRgb colour);

// A new image whose memory is mapped in at once, for buffers that are written whole right away:
// one kernel call faults a large picture's pages in at a fraction of the cost of faulting them one
// by one as they are first written. Small images come from QImage as usual.
QImage NewPrefaultedImage(QSize size, QImage::Format format);

// A deep copy of image in prefaulted memory.
QImage CopyPrefaulted(const QImage& image);
