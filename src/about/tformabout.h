// The About box: product, version, rights, the maker's link and the JPEG acknowledgement.
#pragma once

#include <QDialog>

class QLabel;
class Shell;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    TFormAbout(QWidget* owner, Shell& shell);
    ~TFormAbout() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Label4Click();
    Shell& shell;
    QLabel* Label4 = nullptr;
};
