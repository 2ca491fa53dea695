// The About box: product, version, rights, the maker's link and the JPEG acknowledgement.
#pragma once

#include <QDialog>

class QLabel;
class Shell;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* owner, Shell& shell);
    ~AboutBox() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Label4Click();
    Shell& shell;
    QLabel* Label4 = nullptr;
};
