// Application-wide activation of the focused button by Return and Enter; GUI thread.
#pragma once

#include <QObject>

class QQuickItem;

// The application's key activator, installed on the application object. A Return or Enter press
// (no modifier, or only the keypad one) received by the window's active focus item, when that item is a Qt Quick
// button, goes to the button first; when the button leaves it unaccepted the press is consumed
// here and, unless it is an auto-repeat, clicks the button if it still exists, is enabled and
// is visible. Every other event passes untouched.
class EnterKeyActivator : public QObject {
    Q_OBJECT

public:
    explicit EnterKeyActivator(QObject *parent = nullptr);
    ~EnterKeyActivator() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void click(QQuickItem *button);

    // Set while the press is handed to the button itself, so the filter lets it through.
    bool m_delivering = false;
};
