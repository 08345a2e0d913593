// Application-wide record of the last item that took the focus and whether the keyboard moved it
// there; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

// Installed as an application event filter when built; QML reaches it as the context property
// "FocusNavigator". Dialogs read lastFocusItem to put the focus back and choose the Tab reason
// for their first item when the last focus came by keyboard; pages scroll a keyboard-focused
// descendant into view on focusChanged.
class FocusNavigator : public QObject {
    Q_OBJECT
    // The last Qt Quick item that became the application's focus object; null once the focus
    // object is something else, or nothing, or once the item is gone.
    Q_PROPERTY(QQuickItem *lastFocusItem READ getLastFocusItem NOTIFY lastFocusItemChanged)

public:
    explicit FocusNavigator(QObject *parent = nullptr);
    ~FocusNavigator() override;

    // True when the most recent focus-in delivered to any object came by Tab or Backtab;
    // false after any other focus-in and before the first one.
    Q_INVOKABLE bool doesLastFocusWasKeyboard() const { return m_lastWasKeyboard; }
    Q_INVOKABLE QQuickItem *getLastFocusItem() const { return m_lastFocusItem.data(); }
    QQuickItem *lastFocusItem() const { return getLastFocusItem(); }

signals:
    // An item took the focus; keyboardFocus as doesLastFocusWasKeyboard() then.
    void focusChanged(QQuickItem *item, bool keyboardFocus);
    void lastFocusItemChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusObjectChanged(QObject *focusObject);

    bool m_lastWasKeyboard = false;
    QPointer<QQuickItem> m_lastFocusItem;
};
