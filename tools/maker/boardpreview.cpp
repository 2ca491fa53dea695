// Drawing the solved board with the player's own layout, cell drawing and stone texture.
#include "boardpreview.h"

#include "desktop/systemcolors.h"
#include "frontends/qt/board/boardcanvas.h"
#include "puzzle/tpuzzle.h"

BoardPreview drawBoardPreview(const QImage& picture, int cols, int rows, int mode, uint32_t backColor) {
    BoardPreview preview;
    // Layout draws the bevels into the picture itself, so it works on a copy.
    QImage tiles = picture.convertToFormat(QImage::Format_RGB888);
    tiles.detach();
    TPuzzle puzzle(cols, rows);
    puzzle.Layout(ViewOfPicture(tiles), mode);

    preview.board = QImage(tiles.size(), QImage::Format_RGB32);
    preview.board.fill(colorFromCardValue(backColor));
    const QImage stone = QImage(QStringLiteral(":/stone.bmp"), "BMP").convertToFormat(QImage::Format_RGB32);
    DrawCells(preview.board, tiles, &stone, puzzle);
    for (int32_t row = 0; row < puzzle.Rows(); ++row)
        for (int32_t col = 0; col < puzzle.Cols(); ++col)
            preview.stones += puzzle.Tile(col, row).Number == -1;
    preview.gapCol = puzzle.HomeGapCol();
    preview.gapRow = puzzle.HomeGapRow();
    return preview;
}
