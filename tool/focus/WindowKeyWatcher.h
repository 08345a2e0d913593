// Tells of every key press its window receives, before any item sees it; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// A window-wide listener that never consumes: the press goes on to the focused control as if
// nothing had listened (a Shortcut would take it away from that control).
class WindowKeyWatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit WindowKeyWatcher(QObject *parent = nullptr);
    ~WindowKeyWatcher() override;

    QObject *window() const;
    void setWindow(QObject *window);

signals:
    void windowChanged();
    // key is a Qt::Key, modifiers Qt::KeyboardModifiers; auto-repeats are not told.
    void pressed(int key, int modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
};
