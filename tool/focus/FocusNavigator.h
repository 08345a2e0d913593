// Application-wide record of whether the last focus change came from the keyboard; GUI thread.
#pragma once

#include <QObject>

// Placeholder of the desktop-integration focus navigator: the one query the popup button asks.
// Installed as an application event filter when built; QML reaches it as the context
// property "FocusNavigator".
class FocusNavigator : public QObject {
    Q_OBJECT

public:
    explicit FocusNavigator(QObject *parent = nullptr);
    ~FocusNavigator() override;

    // True when the most recent focus-in delivered to any object came by Tab or Backtab;
    // false after any other focus-in and before the first one.
    Q_INVOKABLE bool doesLastFocusWasKeyboard() const { return m_lastWasKeyboard; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_lastWasKeyboard = false;
};
