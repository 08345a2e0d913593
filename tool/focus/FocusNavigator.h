// Application-wide record of whether the last focus change came from the keyboard; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

// Placeholder of the desktop-integration focus navigator: the queries the popup button and the
// dialogs ask.
// Installed as an application event filter when built; QML reaches it as the context
// property "FocusNavigator".
class FocusNavigator : public QObject {
    Q_OBJECT
    // The last Qt Quick item that became the application's focus object; null once the focus
    // object is something else, or nothing.
    Q_PROPERTY(QQuickItem *lastFocusItem READ lastFocusItem NOTIFY lastFocusItemChanged)

public:
    explicit FocusNavigator(QObject *parent = nullptr);
    ~FocusNavigator() override;

    // True when the most recent focus-in delivered to any object came by Tab or Backtab;
    // false after any other focus-in and before the first one.
    Q_INVOKABLE bool doesLastFocusWasKeyboard() const { return m_lastWasKeyboard; }
    QQuickItem *lastFocusItem() const { return m_lastFocusItem.data(); }

signals:
    void lastFocusItemChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusObjectChanged(QObject *focusObject);

    bool m_lastWasKeyboard = false;
    QPointer<QQuickItem> m_lastFocusItem;
};
