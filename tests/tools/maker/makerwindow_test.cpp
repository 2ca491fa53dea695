// The card maker window as a person uses it: fields filled in, the previews read back as pixels,
// cards written by the real library and read back by the card reader.
#include "card/cardreader.h"
#include "card/cardtrailer.h"
#include "cardmaking/cardmaker.h"
#include "cardmaking/webcard.h"
#include "desktop/systemcolors.h"
#include "frontends/qt/greetingwindow.h"
#include "game/cardgame.h"
#include "game/numericpicture.h"
#include "greetingpreview.h"
#include "makerfixture.h"
#include "makersettings.h"
#include "makerwindow.h"
#include "photomaker.h"
#include "scratchdir.h"
#include "sound/fluidmediaplayer.h"
#include "tunes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <span>
#include <sys/stat.h>

namespace {

// The fields are filled partly by simulated typing and partly through the window's own methods.
// The card is then saved to disk and read back with CardReader, so the checks are on the stored
// bytes and not on what the window believes it wrote.
TEST_F(MakerWindowTest, SavedCardHoldsEveryFieldAsTheReaderReadsIt) {
    const std::string picture = writePicture(dir, "holiday.bmp", 600, 400);
    const std::string tune = dir.path("song.mid");
    const std::vector<char> tuneBytes = tunes::makeTune(8);
    dir.write("song.mid", std::vector<uint8_t>(tuneBytes.begin(), tuneBytes.end()));

    choosePicture(picture);
    window.chooseTune(QString::fromStdString(tune));
    QTest::keyClicks(find<QLineEdit>("sender"), QStringLiteral("Zo"));
    // insert() works at the cursor, which the typing has left after "Zo", so the field ends up as
    // "Zoë". The trailer check below expects that last letter as the single byte EB.
    find<QLineEdit>("sender")->insert(QStringLiteral("ë"));
    QTest::keyClicks(find<QLineEdit>("recipient"), QStringLiteral("Ben & Co"));
    find<QPlainTextEdit>("message")->setPlainText(
        QStringLiteral("Happy birthday!\nSee you on Sunday – €5 says so."));
    setBoard(5, 3);
    setMode(2);
    window.setBackColor(0x00403020);

    const std::string card = dir.path("cards/birthday");
    std::filesystem::create_directory(dir.path("cards"));
    // The spy must exist before saveCardTo is called. The save reports its end by this signal, and
    // a spy made later could miss it.
    QSignalSpy finished(&window, &MakerWindow::cardFinished);
    window.saveCardTo(QString::fromStdString(card));
    EXPECT_TRUE(find<QWidget>("progress")->isVisible()) << "the card is written while the window goes on";
    EXPECT_FALSE(find<QPushButton>("saveCard")->isEnabled());
    waitFor(finished);
    // The first argument of the first cardFinished signal tells whether the card was made. On
    // failure the text of the outcome label is printed as the reason.
    ASSERT_TRUE(finished.first().first().toBool()) << text("outcome").toStdString();
    EXPECT_FALSE(find<QWidget>("progress")->isVisible());
    EXPECT_TRUE(text("outcome").contains(QString::fromStdString(card))) << text("outcome").toStdString();
    // The card will travel: the sender is told how the recipient opens it.
    EXPECT_TRUE(text("outcome").contains(QStringLiteral("chmod +x"))) << text("outcome").toStdString();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards", "holiday.bmp", "song.mid"}));
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path("cards"))->path().filename(), "birthday")
        << "nothing but the card is left beside it";
    struct stat info {};
    ASSERT_EQ(stat(card.c_str(), &info), 0);
    // Owner, group and others must all have the execute bit. Masking with 0111 leaves the read and
    // write bits out of the comparison, so those may differ with the umask.
    EXPECT_EQ(info.st_mode & 0111, 0111u);

    CardReader reader;
    ASSERT_TRUE(reader.open(card));
    const std::optional<CardTrailer> trailer = reader.readTrailer();
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->Sender, "Zo\xEB");
    EXPECT_EQ(trailer->Recipient, "Ben && Co") << "stored so that the card shows the & as typed";
    // The trailer holds one byte for each character, in Windows-1252: the dash is 96 and the euro
    // sign is 80. The literal is split after \x80 because a hex escape takes in every hex digit
    // that follows it, and the 5 of "5 says so" would become part of the escape.
    EXPECT_EQ(trailer->Message, "Happy birthday!\nSee you on Sunday \x96 \x80"
                                "5 says so.");
    EXPECT_EQ(trailer->BoardCols, 5);
    EXPECT_EQ(trailer->BoardRows, 3);
    EXPECT_EQ(trailer->BoardMode, 2);
    // The colour must come back as the very number that was given to setBackColor, with no change
    // in the order of its channels.
    EXPECT_EQ(trailer->BackColor, 0x00403020u);
    EXPECT_EQ(trailer->PictureIsBmp, 1);
    EXPECT_EQ(reader.readPicture(*trailer).bytes, readBytes(picture))
        << "an upright picture that fits goes on as it is";
    EXPECT_EQ(reader.readTune(*trailer).bytes, readBytes(tune));

    // Choosing and saving each leave their folder behind in the settings, under separate keys: the
    // picture came from the scratch folder itself, the card went into "cards" below it.
    EXPECT_EQ(lastFolder(MakerFolder::Picture).toStdString(), dir.root.string());
    EXPECT_EQ(lastFolder(MakerFolder::Card).toStdString(), dir.path("cards"));
}

// Each case goes through the same two steps: the picture is refused with a note when it is chosen,
// and a save tried all the same fails with the same reason and leaves the folder as it was.
TEST_F(MakerWindowTest, RefusedPictureShowsTheWritersWordsAndWritesNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int cols;
        const char* words; // as the writer puts it
    };
    // Wide enough for the game window, so it keeps its size, and lower than the board's rows.
    QImage sliver(600, 3, QImage::Format_RGB888);
    sliver.fill(Qt::white);
    sliver.save(QString::fromStdString(dir.path("sliver.bmp")), "BMP");
    std::vector<uint8_t> truncated = readBytes(writePicture(dir, "whole.bmp", 64, 64));
    // The first half is kept, so the file still starts as a bitmap and fails only for the pixels
    // it lacks. The screenshot below is cut to its first 300 bytes for the same purpose: it is
    // still known as a PNG, and so is called damaged and not unknown.
    truncated.resize(truncated.size() / 2);
    const std::vector<uint8_t> screenshot = makePhoto("png", 64, 48);
    const Case cases[] = {
        {"not a picture",
         {'h', 'e', 'l', 'l', 'o'},
         4,
         "not a picture a card is made from (JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP)"},
        {"a bitmap cut short", truncated, 4, ""},
        {"a screenshot cut short", std::vector<uint8_t>(screenshot.begin(), screenshot.begin() + 300), 4,
         "damaged PNG"},
        {"fewer pixels than tiles", readBytes(dir.path("sliver.bmp")), 5, "too small for 5 \u00D7 4 tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows stay at 4 for each case. The sliver has 3 rows of pixels, fewer than the 4 rows
        // of tiles, so at least one tile would have no pixel row of its own.
        setBoard(c.cols, 4);
        // The distance of c from the start of the array is its index, which gives the names
        // "bad-0" to "bad-3". They have no extension, so only the content can tell what the file
        // is.
        const std::string picture = dir.write(std::string("bad-") + std::to_string(&c - cases), c.bytes);
        choosePicture(picture);
        const QString note = text("pictureNote");
        EXPECT_TRUE(note.startsWith(QStringLiteral("This picture cannot go on a card: ")))
            << note.toStdString();
        EXPECT_TRUE(note.contains(QString::fromUtf8(c.words))) << note.toStdString();
        EXPECT_TRUE(find<QLabel>("boardPreview")->pixmap().isNull());

        // Listed after the bad picture has been written, so that a difference later on can come
        // only from the save.
        const auto before = dir.names();
        EXPECT_FALSE(save(dir.path("card")));
        EXPECT_EQ(dir.names(), before) << "no card and no temporary file";
        // Takes what follows the first colon and space. From "This picture cannot go on a card:
        // damaged PNG" it leaves "damaged PNG", which the message of the failed save must contain
        // too.
        const QString reason = note.mid(note.indexOf(QStringLiteral(": ")) + 2);
        EXPECT_TRUE(text("outcome").contains(reason)) << text("outcome").toStdString();
    }
}

TEST_F(MakerWindowTest, BoardPreviewFollowsSizeModeAndColour) {
    setBoard(4, 4);
    EXPECT_TRUE(find<QLabel>("boardPreview")->toolTip().contains(QStringLiteral("4 × 4 numbered squares")));

    choosePicture(writePicture(dir, "green.bmp", 400, 320));
    // The window takes colours with red in the lowest byte, while a QRgb has blue there:
    // 0x000000FF given to setBackColor is qRgb(0xFF, 0, 0) in the pixels, and 0x00FF0000 is blue.
    // The masks with 0xFFFFFF drop the alpha byte that qRgb sets.
    const QRgb red = qRgb(0xFF, 0, 0), blue = qRgb(0, 0, 0xFF);
    window.setBackColor(0x000000FF);
    EXPECT_EQ(cellColour(3, 3, 4, 4), red & 0xFFFFFF) << "the gap shows the background";
    EXPECT_EQ(cellColour(0, 0, 4, 4), kPictureColour & 0xFFFFFF);
    window.setBackColor(0x00FF0000);
    EXPECT_EQ(cellColour(3, 3, 4, 4), blue & 0xFFFFFF);

    // On 5 columns and 4 rows the last square is column 4, row 3. Column 3, row 3, which was the
    // gap on the 4 x 4 board, must now show the picture again.
    setBoard(5, 4);
    EXPECT_EQ(cellColour(4, 3, 5, 4), blue & 0xFFFFFF) << "the gap moved to the new corner";
    EXPECT_EQ(cellColour(3, 3, 5, 4), kPictureColour & 0xFFFFFF);

    // Twenty tiles in the mode with more stones: two stones, the gap anywhere.
    setMode(3);
    int gaps = 0, tiles = 0, others = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) {
            // Each square is counted once. The nested conditional yields the counter itself, not
            // its value, so the += changes gaps, tiles or others. A square that shows neither the
            // background nor the picture's colour is taken for a stone.
            const QRgb seen = cellColour(col, row, 5, 4);
            (seen == (blue & 0xFFFFFF) ? gaps : seen == (kPictureColour & 0xFFFFFF) ? tiles : others) += 1;
        }
    // The three counts make up the whole board: 1 gap, 2 stones and 17 tiles are the 20 squares of
    // 5 x 4. Only the counts are checked, since the places may differ from run to run.
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(others, 2) << "the stones";
    EXPECT_EQ(tiles, 17);
    EXPECT_TRUE(text("modeNote").contains(QStringLiteral("2 stones")));

    // An empty path takes the picture away. The board keeps its 5 x 4 size, so the numbered
    // squares come back in that size and not in the 4 x 4 the test began with.
    window.choosePicture(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(find<QLabel>("boardPreview")->toolTip().contains(QStringLiteral("5 × 4 numbered squares")));
}

TEST_F(MakerWindowTest, PhotoIsPreviewedFittedAndTurnedAsTheCardWillShowIt) {
    // Stored lying on its side with the EXIF tag that stands it up, and larger than a card shows.
    const std::vector<uint8_t> photo = makePhoto("orient6", 1800, 2400);
    choosePicture(dir.write("camera.jpg", photo));
    EXPECT_TRUE(text("pictureNote").contains(QStringLiteral("turned"))) << text("pictureNote").toStdString();
    EXPECT_TRUE(text("pictureNote").contains(QStringLiteral("scaled 2400 × 1800")));

    const QImage shown = find<QLabel>("boardPreview")->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.height(), shown.width()) << "upright";
    // Middles of three tiles of the solved 4 x 4 board, in the photo's own colours.
    for (auto [col, row] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{0, 3}}) {
        SCOPED_TRACE(testing::Message() << "tile " << col << ", " << row);
        // The middle of a tile as a fraction of the photo's width and height: with 4 tiles a side,
        // tile 0 has its middle at 1/8 and tile 3 at 7/8. Three corners are enough to tell a photo
        // turned the wrong way or mirrored from an upright one; the fourth corner is the gap.
        const PhotoColour want = photoColourAt((2 * col + 1) / 8.0, (2 * row + 1) / 8.0);
        const QColor seen = QColor::fromRgb(cellColour(col, row, 4, 4));
        // JPEG coding and scaling both shift colours a little, so each channel may be off by up to
        // 12.
        EXPECT_NEAR(seen.red(), want.r, 12);
        EXPECT_NEAR(seen.green(), want.g, 12);
        EXPECT_NEAR(seen.blue(), want.b, 12);
    }
}

TEST_F(MakerWindowTest, GreetingShowsTheTextsAndMarksWhatTheCardCannotHold) {
    // This is the GreetingWindow inside the preview, so its labels can be read directly. The
    // pointer is fetched once and used to the end of the test, while the fields change under it.
    const GreetingWindow* greeting = window.findChild<GreetingPreview*>()->greeting();
    QTest::keyClicks(find<QLineEdit>("sender"), QStringLiteral("Anna"));
    find<QLineEdit>("recipient")->setText(QStringLiteral("Ωmar 🎂"));
    find<QPlainTextEdit>("message")->setPlainText(QString(256, QLatin1Char('x')));

    EXPECT_EQ(greeting->LabelSender->text(), QStringLiteral("Anna"));
    EXPECT_EQ(greeting->LabelRecipient->text(), QStringLiteral("Ωmar 🎂"));
    // A name has room for 127 bytes, and the 4 of "Anna" leave 123. The message has room for 255,
    // so 256 letters are 1 too many.
    EXPECT_EQ(text("senderLeft"), QStringLiteral("123 left"));
    EXPECT_EQ(text("messageLeft"), QStringLiteral("1 too many"));
    const QString note = text("textNote");
    // The name holds two characters that Windows-1252 lacks. The note is expected to name the Ω,
    // which comes first, and positions are counted from 1 for the reader.
    EXPECT_TRUE(note.contains(QStringLiteral("The recipient's name holds 'Ω' (U+03A9) at character 1")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("The message is 256 characters long; at most 255 fit")));

    // The character is marked in the line where it stands.
    const auto markedPixels = [](QWidget* edit) {
        // Grabs the widget as it is drawn and counts the pixels of exactly the marking colour,
        // alpha left out. A field with nothing marked must give 0; for a marked one only a lower
        // bound is checked, because the exact number depends on the font and the style.
        const QImage shot = edit->grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF6060;
        return count;
    };
    EXPECT_GT(markedPixels(find<QLineEdit>("recipient")), 20);
    EXPECT_EQ(markedPixels(find<QLineEdit>("sender")), 0);

    EXPECT_FALSE(save(dir.path("card")));
    EXPECT_TRUE(text("outcome").contains(QStringLiteral("'Ω' (U+03A9)")));
    find<QLineEdit>("recipient")->setText(QStringLiteral("Omar"));
    EXPECT_EQ(markedPixels(find<QLineEdit>("recipient")), 0);
    // This test has put no file of its own into the folder, so any name here would be something
    // left by the refused save.
    EXPECT_TRUE(dir.names().empty());

    // A message character is marked in the editor where it stands, a whole surrogate pair at once.
    QPlainTextEdit* message = find<QPlainTextEdit>("message");
    message->setPlainText(QStringLiteral("Hi 🎂 there"));
    const auto marks = message->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    // Positions count UTF-16 units: "Hi " fills 0 to 2 and the cake, a surrogate pair, fills 3 and
    // 4. The selection therefore runs from 3 to 5, where 5 is the first position after it. An end
    // of 4 would cut the pair in two.
    EXPECT_EQ(marks.first().cursor.selectionStart(), 3);
    EXPECT_EQ(marks.first().cursor.selectionEnd(), 5);
    message->setPlainText(QStringLiteral("Hi there"));
    EXPECT_TRUE(message->extraSelections().isEmpty());
    EXPECT_EQ(greeting->LabelMessage->text(), QStringLiteral("Hi there"));
}

// The greeting label's text as a person sees it, and the characters drawn underlined.
std::pair<QString, QString> shownText(const QLabel* label) {
    // Plain text is drawn as it stands and can hold no underlined part, so the label's text is the
    // whole answer.
    if (label->textFormat() == Qt::PlainText)
        return {label->text(), {}};
    // Any other label is read as HTML and laid out in a document, so that entities and tags are
    // resolved as they are for display: &amp; comes back as a single &.
    QTextDocument document;
    document.setHtml(label->text());
    QString underlined;
    // A fragment is a run of text in one format, so testing the format of each fragment in each
    // block finds every underlined letter. The runs are joined in reading order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontUnderline())
                underlined += it.fragment().text();
    return {document.toPlainText(), underlined};
}

TEST_F(MakerWindowTest, AnAmpersandShowsAsTypedAndTakesTwoBytes) {
    const GreetingWindow* greeting = window.findChild<GreetingPreview*>()->greeting();
    find<QLineEdit>("sender")->setText(QStringLiteral("Tom & Jerry"));
    find<QPlainTextEdit>("message")->setPlainText(QStringLiteral("dash & quotes && more"));
    // The empty second half says that no letter is underlined. In a caption a lone & is not shown
    // and underlines the character after it, which is what must not happen to typed text.
    EXPECT_EQ(shownText(greeting->LabelSender), std::pair(QStringLiteral("Tom & Jerry"), QString()));
    EXPECT_EQ(shownText(greeting->LabelMessage),
              std::pair(QStringLiteral("dash & quotes && more"), QString()));
    // Each & is counted twice, as it is stored doubled. "Tom & Jerry" is 11 characters and takes
    // 12 bytes, so 127 - 12 leaves 115. The message is 21 characters with three ampersands, takes
    // 24, and 255 - 24 leaves 231.
    EXPECT_EQ(text("senderLeft"), QStringLiteral("115 left"));
    EXPECT_EQ(text("messageLeft"), QStringLiteral("231 left"));
    // While a text cannot go on the card, the preview still shows it as typed.
    find<QLineEdit>("recipient")->setText(QStringLiteral("\u03A9 & Co"));
    EXPECT_EQ(shownText(greeting->LabelRecipient).first, QStringLiteral("\u03A9 & Co"));
}

// A card without a message greets with the player's own words, and one without a picture plays
// numbered squares: the previews show both as the card will, never a sentence about them.
TEST_F(MakerWindowTest, WithoutMessageOrPictureThePreviewsShowWhatThePlayerShows) {
    const GreetingWindow* greeting = window.findChild<GreetingPreview*>()->greeting();
    // The words come from the player's own function and not from a copy in the test, so the two
    // cannot drift apart. They must show before anything is typed and again once the message is
    // cleared.
    const QString ownWords = QString::fromStdString(DefaultGreeting());
    EXPECT_EQ(shownText(greeting->LabelMessage).first, ownWords);
    find<QPlainTextEdit>("message")->setPlainText(QStringLiteral("Hi"));
    EXPECT_EQ(shownText(greeting->LabelMessage).first, QStringLiteral("Hi"));
    find<QPlainTextEdit>("message")->clear();
    EXPECT_EQ(shownText(greeting->LabelMessage).first, ownWords);

    setBoard(4, 3);
    window.setBackColor(0x000000FF);
    const QLabel* preview = find<QLabel>("boardPreview");
    for (const QSize size : {QSize(900, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        window.resize(size);
        // The resize reaches the preview through events. They have to be handled before the pixmap
        // is read, or the picture of the former size would be measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage shown = preview->pixmap().toImage();
        ASSERT_FALSE(shown.isNull()) << preview->text().toStdString();
        // Drawn at the preview's size, not a small board enlarged.
        const QSize area = preview->contentsRect().size();
        // The largest square cell that fits both ways. An area of 410 x 300 gives min(102, 100) =
        // 100, so the board is drawn as 400 x 300 and the rest of the width stays free.
        const int cell = std::min(area.width() / 4, area.height() / 3);
        EXPECT_EQ(shown.size(), QSize(4 * cell, 3 * cell));
        const auto near = [](QRgb seen, QColor want) {
            return std::abs(qRed(seen) - want.red()) <= 6 && std::abs(qGreen(seen) - want.green()) <= 6 &&
                   std::abs(qBlue(seen) - want.blue()) <= 6;
        };
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                SCOPED_TRACE(testing::Message() << "square " << col << ", " << row);
                const QRect square(col * cell, row * cell, cell, cell);
                // The gap is the last square of 4 x 3. It is red because setBackColor was given
                // 0x000000FF, which has red in its lowest byte.
                if (col == 3 && row == 2) {
                    EXPECT_TRUE(near(shown.pixel(square.center()), Qt::red))
                        << "the gap shows the background";
                    continue;
                }
                // The card's two colours in a checker, beside the number.
                const QColor colour =
                    colorFromCardValue((row + col) % 2 == 0 ? kCardSquareColour1 : kCardSquareColour2);
                // Halfway down the square but only a sixth of its width from the left edge, where
                // the number in the middle does not reach. For a cell of 100 that is 16 pixels in.
                const QRgb beside = shown.pixel(square.left() + cell / 6, square.center().y());
                EXPECT_TRUE(near(beside, colour)) << std::hex << beside;
                int dark = 0;
                // Looks at the middle third both ways. For a cell of 100 that is 33 up to 65, or
                // 33 x 33 = 1089 pixels, of which more than 50 must be dark to count as a number.
                for (int y = square.top() + cell / 3; y < square.top() + 2 * cell / 3; ++y)
                    for (int x = square.left() + cell / 3; x < square.left() + 2 * cell / 3; ++x)
                        dark += qGray(shown.pixel(x, y)) < 60;
                EXPECT_GT(dark, cell / 2) << "a number in the middle";
            }
    }
}

TEST_F(MakerWindowTest, DroppedFilesAreToldApartByTheirContent) {
    const std::string picture = writePicture(dir, "photo.mid", 120, 90); // a picture, whatever its name says
    const std::vector<char> tune = tunes::makeTune(2);
    // The names are crossed on purpose: the tune is called song.jpg and the picture photo.mid.
    // Sorting by extension would put both in the wrong field.
    const std::string tunePath = dir.write("song.jpg", std::vector<uint8_t>(tune.begin(), tune.end()));
    const std::string other = dir.write("notes.txt", {'h', 'i'});
    const auto drop = [this](const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        // A drop goes only where the drag entered and was accepted.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    // A dropped picture is prepared in the background and announced by pictureReady, so the spy is
    // set up first and waited on before the next drop.
    QSignalSpy ready(&window, &MakerWindow::pictureReady);
    drop(picture);
    waitFor(ready);
    drop(tunePath);
    drop(other);
    // Read after all three drops, so this also shows that neither the tune nor the text file
    // replaced the picture's path.
    EXPECT_EQ(find<QLineEdit>("picturePath")->text().toStdString(), picture);
    EXPECT_EQ(find<QLineEdit>("tunePath")->text().toStdString(), tunePath);
    EXPECT_TRUE(text("outcome").contains(
        QStringLiteral("neither a picture (JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP) nor a MIDI tune")));
    EXPECT_FALSE(find<QLabel>("boardPreview")->pixmap().isNull());

    const std::string photo = dir.write("IMG_0001", makePhoto("heic", 640, 480));
    // A new spy starts empty. The first one already holds the signal of the earlier picture and
    // could not tell whether this photo is ready.
    QSignalSpy again(&window, &MakerWindow::pictureReady);
    drop(photo);
    waitFor(again);
    EXPECT_EQ(find<QLineEdit>("picturePath")->text().toStdString(), photo);
}

// A screenshot with transparent parts is converted as the writer converts it, on the card's colour,
// and prepared again when the colour changes.
TEST_F(MakerWindowTest, ScreenshotIsPreviewedOnTheCardsBackground) {
    choosePicture(dir.write("shot.png", makePhoto("png-alpha", 640, 480)));
    const QString note = text("pictureNote");
    EXPECT_TRUE(
        note.startsWith(QStringLiteral("converted from PNG at 640 \u00D7 480, its transparent parts laid "
                                       "on the background colour")))
        << note.toStdString();
    // The left quarter is clear, so the column of tiles there shows the background.
    const auto near = [](QRgb seen, QRgb want) {
        return std::abs(qRed(seen) - qRed(want)) <= 4 && std::abs(qGreen(seen) - qGreen(want)) <= 4 &&
               std::abs(qBlue(seen) - qBlue(want)) <= 4;
    };
    // Column 0 of four covers exactly the clear left quarter. The grey of 80 in each channel is
    // the background before the test sets one.
    EXPECT_TRUE(near(cellColour(0, 1, 4, 4), qRgb(0x80, 0x80, 0x80))) << std::hex << cellColour(0, 1, 4, 4);
    // Changing the colour prepares the picture again, so the spy has to be in place before
    // setBackColor. Without the wait the old grey could still be on show.
    QSignalSpy ready(&window, &MakerWindow::pictureReady);
    window.setBackColor(0x00FF0000); // blue
    waitFor(ready);
    EXPECT_TRUE(near(cellColour(0, 1, 4, 4), qRgb(0, 0, 0xFF))) << std::hex << cellColour(0, 1, 4, 4);

    ASSERT_TRUE(save(dir.path("card")));
    CardReader reader;
    ASSERT_TRUE(reader.open(dir.path("card")));
    const auto trailer = reader.readTrailer();
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->PictureIsBmp, 0) << "the card holds a JPEG";
}

TEST_F(MakerWindowTest, PictureDialogOffersEveryKindACardIsMadeFrom) {
    QStringList filters;
    QTimer poll;
    // The dialog is modal and click() below does not return until it closes, so the test can reach
    // it only from a timer that runs in the dialog's own event loop. The filters are copied before
    // reject() ends the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    poll.start(10);
    find<QPushButton>("choosePicture")->click();
    ASSERT_FALSE(filters.isEmpty());
    const QString pictures = filters.first();
    // Cuts the patterns out of the first filter: the text after the opening bracket, without the
    // closing one, split at the spaces. "Pictures (*.jpg *.png)" would give "*.jpg" and "*.png".
    const QStringList patterns =
        pictures.mid(pictures.indexOf(QLatin1Char('(')) + 1).chopped(1).split(QLatin1Char(' '));
    // The names mix upper and lower case because cameras and other systems write them so.
    // QDir::match ignores case, so "old.JPE" is matched by a pattern *.jpe.
    for (const char* name :
         {"IMG_0001.HEIC", "IMG_0002.heif", "Screenshot.png", "scan.jfif", "old.JPE", "a.jpeg", "b.JPG",
          "sticker.webp", "funny.gif", "scan.tif", "scan.TIFF", "paint.bmp"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QDir::match(patterns, QStringLiteral("song.mid")));
}

TEST_F(MakerWindowTest, TunePlaysAndStopsThroughThePlayersTunePlayer) {
    QPushButton* play = find<QPushButton>("playTune");
    QPushButton* stop = find<QPushButton>("stopTune");
    EXPECT_FALSE(play->isEnabled()) << "no tune, nothing to play";

    // The tune has to last beyond the click on Stop, or it would end by itself and the Stop button
    // would not be tested.
    const std::vector<char> tune = tunes::makeTune(200);
    chooseTune(dir.write("long.mid", std::vector<uint8_t>(tune.begin(), tune.end())));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(text("tuneNote"), QStringLiteral("Playing"));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(play->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    // The buttons need not change within the click on Stop, so events are run until Play is
    // enabled again, for 10 seconds at most.
    EXPECT_TRUE(tunes::runEventsUntil([&] { return play->isEnabled(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(stop->isEnabled());

    // A MIDI file begins with "MThd". These four bytes are different ones, so the tune is refused
    // by its content although its name ends in .mid.
    chooseTune(dir.write("not.mid", {'R', 'I', 'F', 'F'}));
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(text("tuneNote"),
              QStringLiteral("This tune cannot go on a card: this file is not a MIDI tune"));
}

} // namespace

// Saved for Windows, the card is the Windows player with the card after it, named as Windows runs
// programs, and the sender is told what the recipient will see.
TEST_F(MakerWindowTest, ACardSavedForWindowsIsTheWindowsPlayerAsAnExe) {
    choosePicture(writePicture(dir, "holiday.bmp", 600, 400));
    find<QLineEdit>("sender")->setText(QStringLiteral("Ann"));
    std::filesystem::create_directory(dir.path("cards"));
    QSignalSpy finished(&window, &MakerWindow::cardFinished);
    // The path is given without an extension, and the card is looked for below as birthday.exe:
    // adding the ending is the window's task, not the caller's.
    window.saveCardTo(QString::fromStdString(dir.path("cards/birthday")), CardPlatform::Windows);
    waitFor(finished);
    ASSERT_TRUE(finished.first().first().toBool()) << text("outcome").toStdString();
    EXPECT_TRUE(text("outcome").contains(QStringLiteral("Run anyway"))) << text("outcome").toStdString();

    const std::string card = dir.path("cards/birthday.exe");
    CardReader reader;
    ASSERT_TRUE(reader.open(card));
    const auto trailer = reader.readTrailer();
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->Sender, "Ann");
    std::ifstream file(card, std::ios::binary);
    char start[2] = {};
    file.read(start, 2);
    // Windows programs begin with the letters MZ. The length is passed to the string because the
    // two-byte array has no terminating zero.
    EXPECT_EQ(std::string(start, 2), "MZ");
}

// Saved for any device, chosen in the Save dialog, the card is the player page with the card inside
// it, named as a browser opens it, and the sender is told how the recipient opens it: from the file,
// or from a link to it.
TEST_F(MakerWindowTest, ACardSavedForAnyDeviceIsTheWebPlayerPage) {
    if (!std::filesystem::exists(defaultPlayerPath(false, CardPlatform::Web)))
        GTEST_SKIP() << "the browser card's player page is not built here (it needs emscripten)";
    choosePicture(writePicture(dir, "holiday.bmp", 600, 400));
    find<QLineEdit>("sender")->setText(QStringLiteral("Ann & Co"));
    std::filesystem::create_directory(dir.path("cards"));
    const QString forAnyDevice = QStringLiteral("For any device (web page) (*.html)");
    QStringList offered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer works inside the modal Save dialog that click() opens. It is stopped at the
        // first sight of the dialog, so that the choice is made only once.
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            offered = dialog->nameFilters();
            dialog->selectNameFilter(forAnyDevice);
            dialog->selectFile(QString::fromStdString(dir.path("cards/birthday")));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object. Queued, it runs after this handler has returned and not in the middle
            // of it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    poll.start(10);
    // Made before the click, because the save starts from within it, once the dialog is accepted.
    QSignalSpy finished(&window, &MakerWindow::cardFinished);
    find<QPushButton>("saveCard")->click();
    ASSERT_TRUE(offered.contains(forAnyDevice)) << offered.join(QLatin1Char('|')).toStdString();
    waitFor(finished);
    ASSERT_TRUE(finished.first().first().toBool()) << text("outcome").toStdString();
    const QString outcome = text("outcome");
    for (const char* told : {"birthday.html", "in any browser", "attachment or a download", "web space"})
        EXPECT_TRUE(outcome.contains(QLatin1String(told)))
            << told << " is missing from: " << outcome.toStdString();

    std::ifstream file(dir.path("cards/birthday.html"), std::ios::binary);
    // The brackets around the first iterator are needed: without them the line would declare a
    // function called page instead of reading the file into a string.
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const WebPage web = readWebPage(page);
    ASSERT_FALSE(web.refusal) << *web.refusal;
    // Must come before the subtraction below. The sizes are unsigned, so a card shorter than its
    // trailer would wrap round to a huge offset.
    ASSERT_GE(web.card.size(), kCardTrailerSize);
    // The trailer is the last kCardTrailerSize bytes of the card taken out of the page. The span
    // only points into web.card, which has to live until the trailer is decoded.
    const CardTrailer trailer = decodeTrailer(std::span<const uint8_t, kCardTrailerSize>(
        web.card.data() + web.card.size() - kCardTrailerSize, kCardTrailerSize));
    // The record holds the ampersand doubled, as every player's greeting caption reads it.
    EXPECT_EQ(trailer.Sender, "Ann && Co");
    EXPECT_EQ(trailer.PictureIsBmp, 1);
}
