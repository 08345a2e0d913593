// Paints the unread-event count as a badge over the logo of the tray icon, blinking between the
// badge and the plain logo once a second; GUI thread.
#pragma once

#include "tool/notification/AbstractEventCountNotifier.h"

#include <QPixmap>
#include <QTimer>
#include <functional>

class QSystemTrayIcon;

class EventCountNotifier : public AbstractEventCountNotifier {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr int Size = 256;
    static constexpr int BlinkMs = 1000;
    // Counts above this show as it.
    static constexpr int MaxShown = 99;

    // What the painter reads of the application each time it paints; a missing function
    // answers null or false.
    struct Environment {
        std::function<QSystemTrayIcon *()> trayIcon; // null: nothing to paint on
        std::function<bool()> hideCounter;           // the user hides the counter
        std::function<bool()> blink;                 // the badge alternates with the plain logo
    };

    // Renders the logo (":/data/image/logo.svg"); an unreadable logo ends the program.
    explicit EventCountNotifier(Environment environment, QObject *parent = nullptr);

    // 0, or a hidden counter, puts the plain logo back and stops blinking; any other count
    // shows its badge at once (min(n, 99)) and blinks when asked to.
    void notifyEventCount(int n) override;
    // One blink step: the badge or the plain logo on the icon, then the other one next time.
    void update();

    const QPixmap &plainLogo() const { return m_plainLogo; }
    const QPixmap &badge() const { return m_badge; }
    bool isBlinking() const { return m_blinkTimer.isActive(); }

    // The badge image for the count over the logo.
    static QPixmap drawBadge(const QPixmap &logo, int n);

private:
    Environment m_environment;
    QPixmap m_plainLogo;
    QPixmap m_badge;
    QTimer m_blinkTimer;
    bool m_showBadge = false;
};
