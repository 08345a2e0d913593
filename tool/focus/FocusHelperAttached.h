// Per-item record of how the item's focus arrived (keyboard or other); GUI thread.
#pragma once

#include <QObject>

// Controls draw their focus ring from keyboardFocus. Watches the focus-in and focus-out events of the Qt Quick item it is attached to without
// consuming them. Both flags start false, even when the item already holds the focus.
class FocusHelperAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)
    Q_PROPERTY(bool otherFocus READ otherFocus NOTIFY otherFocusChanged)

public:
    explicit FocusHelperAttached(QObject *attachee);

    bool keyboardFocus() const { return m_keyboardFocus; }
    bool otherFocus() const { return m_otherFocus; }

signals:
    // Emitted on every focus-in and focus-out of the item, changed or not.
    void keyboardFocusChanged();
    void otherFocusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_keyboardFocus = false;
    bool m_otherFocus = false;
};
