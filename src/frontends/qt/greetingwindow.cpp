// The greeting window: a fixed layout of bevelled panels, the card's texts and the maker's link.
#include "frontends/qt/greetingwindow.h"

#include "desktop/dialoglayout.h"
#include "desktop/shell.h"
#include "game/companionwindows.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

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

} // namespace

GreetingWindow::GreetingWindow(Shell& shell, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      shell(shell) {
    const GreetingWindowText& text = TheGreetingWindow();
    setWindowTitle(QString::fromStdString(text.Title));
    new CentreOnFirstShow(this);
    setFont(layoutFont());
    setFixedSize(text.ClientWidth, text.ClientHeight);
    setSizeGripEnabled(false);

    QFrame* Panel3 = addPanel(this, "Panel3", rect(), QFrame::Panel, QFrame::Raised, 2);

    QFrame* Panel2 = addCardPanel(Panel3, "Panel2", QRect(8, 8, 353, 113));
    auto* Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 6, 41, 35);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/greeting.png")).pixmap(QSize(32, 32)));
    QLabel* LabelS = addLayoutLabel(Panel2, "LabelS", 80, 8, QString::fromStdString(text.FromLabel), true);
    QLabel* LabelR = addLayoutLabel(Panel2, "LabelR", 92, 24, QString::fromStdString(text.ToLabel), true);
    // "To:" ends where "From:" ends, whatever the font's widths.
    LabelR->move(LabelS->geometry().right() + 1 - LabelR->width(), 24);
    addLayoutLabel(Panel2, "Label7", 9, 40, QString::fromStdString(text.MessageLabel), true);
    LabelSender =
        addLayoutLabel(Panel2, "LabelSender", 120, 8, QString::fromStdString(text.SenderBeforeCard));
    LabelRecipient =
        addLayoutLabel(Panel2, "LabelRecipient", 120, 24, QString::fromStdString(text.RecipientBeforeCard));
    LabelMessage =
        addLayoutLabel(Panel2, "LabelMessage", 40, 56, QString::fromStdString(text.MessageBeforeCard));
    LabelMessage->setWordWrap(true);
    // Lines beyond the label's height are cut off at the bottom, never centred away.
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QFrame* Panel4 = addCardPanel(Panel3, "Panel4", QRect(8, 128, 353, 49));
    addLayoutLabel(Panel4, "Label5", 8, 8, QString::fromStdString(text.OrderLine));
    Label6 = addLayoutLabel(Panel4, "Label6", 24, 24, QString::fromStdString(text.LinkText));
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
    addLayoutLabel(Panel1, "Label4", 8, 6, QString::fromStdString(text.HowToPlay), true);
    addLayoutLabel(Panel1, "Label1", 16, 22, QString::fromStdString(text.ScrambleKey));
    addLayoutLabel(Panel1, "Label2", 16, 38, QString::fromStdString(text.ArrowKeys));

    auto* ButtonClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                        QString::fromStdString(text.StartButton), Panel3);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(8, 248, 353, 25);
    ButtonClose->setDefault(true);
    ButtonClose->setFocus();
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::hide);
}

GreetingWindow::~GreetingWindow() = default;

bool GreetingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label6 && isSingleLeftClick(event, Label6)) {
        Label6Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GreetingWindow::Label6Click() {
    shell.openAddress(QString::fromStdString(TheGreetingWindow().LinkAddress));
}

namespace {

QString SingleLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

void GreetingWindow::ShowCardTexts(const QString& sender, const QString& recipient, const QString& message) {
    SetCaption(LabelSender, SingleLine(sender));
    SetCaption(LabelRecipient, SingleLine(recipient));
    SetCaption(LabelMessage, message);
    LabelMessage->resize(300, 53);
}

void GreetingWindow::SetCaption(QLabel* label, const QString& caption) {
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
