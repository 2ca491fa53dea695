// The About box: product, version, rights notice, the maker's link and the JPEG acknowledgement.
#include "frontends/qt/aboutbox.h"

#include "desktop/dialoglayout.h"
#include "desktop/shell.h"
#include "game/companionwindows.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Builds a fixed-size dialog from the texts and client size that TheAboutBox supplies, placing the
// widgets at pixel positions inside two group boxes. Qt's parent ownership frees them with the
// dialog. The link is an ordinary label: the dialog filters its events and hands a click to the
// Shell, while the button simply accepts the dialog.
QGroupBox* addGroupBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

} // namespace

// The explicit flags limit the title bar to a title and a close button. The shell is kept by
// reference and must outlive the box.
AboutBox::AboutBox(QWidget* owner, Shell& shell)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), shell(shell) {
    const AboutBoxText& text = TheAboutBox();
    setWindowTitle(QString::fromStdString(text.Title));
    new CentreOnFirstShow(this);
    // Set before any label exists, since addLayoutLabel measures each one in the font it inherits
    // from here.
    setFont(layoutFont());
    setFixedSize(text.ClientWidth, text.ClientHeight);
    setSizeGripEnabled(false);

    QGroupBox* GroupBox1 = addGroupBox(this, "GroupBox1", QRect(8, 0, 297, 89));
    auto* Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(40, 16, 33, 33);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/tilvaro.png")).pixmap(QSize(32, 32)));

    QLabel* Label1 = addLayoutLabel(GroupBox1, "Label1", 104, 16, QString::fromStdString(text.Product));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // The label was sized for the regular weight; without a second measurement the bold text could
    // be cut off.
    Label1->adjustSize();
    addLayoutLabel(GroupBox1, "Label2", 104, 32, QString::fromStdString(text.Version));
    addLayoutLabel(GroupBox1, "Label3", 104, 48, QString::fromStdString(text.Rights));
    Label4 = addLayoutLabel(GroupBox1, "Label4", 104, 64, QString::fromStdString(text.LinkText));
    QFont linkFont = Label4->font();
    linkFont.setUnderline(true);
    Label4->setFont(linkFont);
    QPalette linkPalette = Label4->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(linkPalette);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->adjustSize();
    // Clicks reach the label and not the dialog, so they must be caught on their way there.
    Label4->installEventFilter(this);

    QGroupBox* GroupBox2 = addGroupBox(this, "GroupBox2", QRect(8, 96, 297, 49));
    QLabel* Label5 = addLayoutLabel(GroupBox2, "Label5", 8, 12, QString::fromStdString(text.JpegNotice));
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the one-line size addLayoutLabel gave it: the notice wraps within 229 pixels, and
    // 26 pixels hold two 13-pixel lines.
    Label5->setGeometry(8, 12, 229, 26);

    auto* BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                    QString::fromStdString(text.OkButton), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(120, 152, 75, 25);
    BitBtn1->setDefault(true);
    // With the focus here from the start, Space closes the box as well as Enter.
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label4 && isSingleLeftClick(event, Label4)) {
        Label4Click();
        // The click is used up here and does not go on to the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::Label4Click() {
    shell.openAddress(QString::fromStdString(TheAboutBox().LinkAddress));
}
