// While a modal window is up, the windows that stay on top step down to the normal layer, so the
// modal window is never hidden beneath them and can take the input; they step up again after.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class ModalStacking : public QObject {
public:
    explicit ModalStacking(QObject* parent = nullptr) : QObject(parent) {}

protected:
    // Installed on the application, so it sees every window shown or hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modalShown(QWidget* modal);
    void modalHidden(QWidget* modal);
    void lower(QWidget* window);
    void restoreAll();

    QList<QPointer<QWidget>> modals;
    QList<QPointer<QWidget>> lowered;
};
