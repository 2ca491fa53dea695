// The board area of the game window: paints the board and passes mouse presses on.
#pragma once

#include <QWidget>

class TFormMain;

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(TFormMain& form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TFormMain& form;
};
