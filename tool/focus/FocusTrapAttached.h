// Keeps Tab and Shift+Tab cycling inside one item while enabled (the attached FocusTrap of the
// QML module CustomControls); GUI thread.
#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

// While enabled it filters the application's key presses addressed to the item's window: Tab
// goes to the next visible, enabled item inside the trap in the window's focus chain, Shift+Tab
// (or Backtab) to the previous one, wrapping round; the press is consumed, so the focus never
// leaves. Presses with Ctrl, Alt or Meta, and a focus outside the trap, pass.
class FocusTrapAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // The walk along the focus chain stops after this many steps.
    static constexpr int MaxChainSteps = 1000;

    explicit FocusTrapAttached(QObject *attachee);
    ~FocusTrapAttached() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickItem *nextInside(QQuickItem *from, bool forward) const;

    QPointer<QQuickItem> m_item;
    bool m_enabled = false;
};
