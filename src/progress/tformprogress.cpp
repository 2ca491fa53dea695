// The greeting window: a fixed layout of bevelled panels, the card's texts and the maker's link.
#include "progress/tformprogress.h"

#include "buildsettings.h"
#include "platform/shell.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

// The layout's pixel positions were drawn for an 8-point sans font 11 pixels high with 13-pixel
// lines. An Arial-metric sans at that pixel size keeps the texts inside their boxes; the
// application's own sans stands in when it is missing.
QFont windowFont() {
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), font.family()});
    font.setPixelSize(11);
    return font;
}

QFrame* addPanel(QWidget* parent, const char* name, const QRect& geometry, QFrame::Shape shape,
                 QFrame::Shadow shadow, int lineWidth) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    panel->setFrameShape(shape);
    panel->setFrameShadow(shadow);
    panel->setLineWidth(lineWidth);
    panel->setMidLineWidth(0);
    return panel;
}

// A lowered outer and a raised inner bevel, one pixel each: an etched frame.
QFrame* addCardPanel(QWidget* parent, const char* name, const QRect& geometry) {
    return addPanel(parent, name, geometry, QFrame::Box, QFrame::Sunken, 1);
}

QLabel* addLabel(QWidget* parent, const char* name, int left, int top, const QString& text,
                 bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(left, top);
    label->adjustSize();
    return label;
}

QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->size().grownBy(frameOf(window));
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}

bool isSingleLeftClick(const QEvent* event, const QWidget* widget) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

} // namespace

TFormProgress::TFormProgress(Shell& shell, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      shell(shell) {
    setWindowTitle(QStringLiteral("Zentrafo Lite - Rendering Puzzle..."));
    setFont(windowFont());
    setFixedSize(371, 285);
    setSizeGripEnabled(false);

    QFrame* Panel3 = addPanel(this, "Panel3", rect(), QFrame::Panel, QFrame::Raised, 2);

    QFrame* Panel2 = addCardPanel(Panel3, "Panel2", QRect(8, 8, 353, 113));
    auto* Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 6, 41, 35);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/greeting.png")).pixmap(QSize(32, 32)));
    QLabel* LabelS = addLabel(Panel2, "LabelS", 80, 8, QStringLiteral("From:"), true);
    QLabel* LabelR = addLabel(Panel2, "LabelR", 92, 24, QStringLiteral("To:"), true);
    // "To:" ends where "From:" ends, whatever the font's widths.
    LabelR->move(LabelS->geometry().right() + 1 - LabelR->width(), 24);
    addLabel(Panel2, "Label7", 9, 40, QStringLiteral("Message:"), true);
    LabelSender = addLabel(Panel2, "LabelSender", 120, 8, QStringLiteral("LabelSender"));
    LabelRecipient = addLabel(Panel2, "LabelRecipient", 120, 24, QStringLiteral("LabelRecipient"));
    LabelMessage = addLabel(Panel2, "LabelMessage", 40, 56, QStringLiteral("Zentrafo Lite"));
    LabelMessage->setWordWrap(true);
    // Lines beyond the label's height are cut off at the bottom, never centred away.
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QFrame* Panel4 = addCardPanel(Panel3, "Panel4", QRect(8, 128, 353, 49));
    addLabel(Panel4, "Label5", 8, 8, QStringLiteral("You can order the full version of Tilvaro from"));
    Label6 = addLabel(Panel4, "Label6", 24, 24, QString::fromUtf8(MakerWebAddress));
    QFont linkFont = Label6->font();
    linkFont.setUnderline(true);
    Label6->setFont(linkFont);
    QPalette linkPalette = Label6->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label6->setPalette(linkPalette);
    Label6->setCursor(Qt::PointingHandCursor);
    Label6->adjustSize();
    Label6->installEventFilter(this);

    QFrame* Panel1 = addCardPanel(Panel3, "Panel1", QRect(8, 184, 353, 57));
    addLabel(Panel1, "Label4", 8, 6, QStringLiteral("How to play?"), true);
    addLabel(Panel1, "Label1", 16, 22, QStringLiteral("F2: scramble pieces"));
    addLabel(Panel1, "Label2", 16, 38, QStringLiteral("Arrow key: move pieces"));

    auto* ButtonClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                        QStringLiteral("Start the game"), Panel3);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(8, 248, 353, 25);
    ButtonClose->setDefault(true);
    ButtonClose->setFocus();
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::hide);
}

TFormProgress::~TFormProgress() = default;

// Centred once the window exists, so that a frame the platform already knows is counted; a
// window manager tells the frame only once the window is on screen, and then it is centred again.
void TFormProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred)
        return;
    centred = true;
    centreOnScreen(this);
    if (frameOf(this).isNull() && windowHandle()) {
        waitingForFrame = true;
        windowHandle()->installEventFilter(this);
    }
}

bool TFormProgress::eventFilter(QObject* watched, QEvent* event) {
    if (waitingForFrame && watched == windowHandle() && event->type() == QEvent::Expose &&
        !frameOf(this).isNull()) {
        waitingForFrame = false;
        windowHandle()->removeEventFilter(this);
        centreOnScreen(this);
    }
    if (watched == Label6 && isSingleLeftClick(event, Label6)) {
        Label6Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormProgress::Label6Click() {
    shell.openAddress(QString::fromUtf8(MakerWebAddress));
}

void TFormProgress::SetCaption(QLabel* label, const QString& caption) {
    QString text = caption;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    if (!text.contains(QLatin1Char('&'))) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else {
        // Every piece of the card's text is escaped, so nothing in it can act as markup; only
        // the underline and the line breaks are ours. A lone '&' at the very end shows nothing.
        QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
        const auto plain = [&html](QChar c) {
            if (c == QLatin1Char('\n'))
                html += QLatin1String("<br>");
            else
                html += QString(c).toHtmlEscaped();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('&')) {
                plain(c);
                continue;
            }
            if (++i >= text.size())
                break;
            const QChar next = text.at(i);
            if (next == QLatin1Char('&') || next == QLatin1Char('\n')) {
                plain(next);
                continue;
            }
            // A character outside the basic plane is underlined whole, never split in two.
            const qsizetype length = next.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            html += QLatin1String("<u>") + text.mid(i, length).toHtmlEscaped() + QLatin1String("</u>");
            i += length - 1;
        }
        html += QLatin1String("</span>");
        label->setTextFormat(Qt::RichText);
        label->setText(html);
    }
    label->adjustSize();
}
