// The greeting window: who sent the card, to whom, the message, and how to play.
#pragma once

#include <QDialog>

class QLabel;
class Shell;

class GreetingWindow : public QDialog {
    Q_OBJECT
public:
    explicit GreetingWindow(Shell& shell, QWidget* parent = nullptr);
    ~GreetingWindow() override;

    // Shows caption on label as the desktop's labels do: a single '&' is not shown and
    // underlines the next character, "&&" shows one '&'. The text is never read as markup.
    // A line feed (or CR LF) starts a new line. The label is then sized to its text.
    static void SetCaption(QLabel* label, const QString& caption);

    // Fills in the card's texts. The names have one row each, so a line break in them shows as a
    // space; the message keeps its lines.
    void ShowCardTexts(const QString& sender, const QString& recipient, const QString& message);

    QLabel* LabelSender = nullptr;
    QLabel* LabelRecipient = nullptr;
    QLabel* LabelMessage = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Label6Click();
    Shell& shell;
    QLabel* Label6 = nullptr;
};
