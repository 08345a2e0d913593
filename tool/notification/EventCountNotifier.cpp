/*
 * Renders the logo once, draws a badge over a copy of it for each new count and puts one of the
 * two on the tray icon. notifyEventCount() prepares the badge and the timer, then calls update()
 * for the first step; the timer calls update() for the later ones. The two share m_showBadge,
 * which says which image comes next. The environment's functions are asked again at each use, so
 * the icon may appear or vanish between steps.
 */
#include "EventCountNotifier.h"

#include "tool/thread/Thread.h"

#include <QFont>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QtGlobal>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventCountNotifier)

namespace {
const QString LogoPath = u":/data/image/logo.svg"_s;
// The style's main1_100 (badge) and main1_500_main (digits).
const QColor BadgeColor(0x1F, 0x26, 0x0D);
const QColor DigitColor(0xC7, 0xF5, 0x42);
// Both sizes are in logo pixels and do not scale: on the 256-pixel logo the circle spans 28 to
// 228.
constexpr int BadgeDiameter = 200;
constexpr int DigitPixelSize = 144;
} // namespace

EventCountNotifier::EventCountNotifier(Environment environment, QObject *parent)
    : AbstractEventCountNotifier(parent), m_environment(std::move(environment)) {
    QSvgRenderer renderer(LogoPath);
    if (!renderer.isValid())
        qFatal("Invalid SVG Image.");
    m_plainLogo = QPixmap(Size, Size);
    m_plainLogo.fill(Qt::transparent);
    QPainter painter(&m_plainLogo);
    renderer.render(&painter);
    // Painting ends here so that the pixmap is complete and no longer held by a painter when it is
    // copied later.
    painter.end();
    m_blinkTimer.setInterval(BlinkMs);
    m_blinkTimer.setSingleShot(false);
    connect(&m_blinkTimer, &QTimer::timeout, this, &EventCountNotifier::update);
}

// Works on a copy, so the plain logo stays clean for the next badge and for blinking. A count of
// 150 is drawn as 99.
QPixmap EventCountNotifier::drawBadge(const QPixmap &logo, int n) {
    QPixmap badge = logo.copy();
    const int w = badge.width();
    const int h = badge.height();
    QPainter painter(&badge);
    painter.setBrush(BadgeColor);
    painter.drawEllipse(QRect(w / 2 - BadgeDiameter / 2, h / 2 - BadgeDiameter / 2, BadgeDiameter, BadgeDiameter));
    QFont font = painter.font();
    font.setPixelSize(DigitPixelSize);
    painter.setFont(font);
    painter.setPen(DigitColor);
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString::number(qMin(n, MaxShown)));
    return badge;
}

void EventCountNotifier::notifyEventCount(int n) {
    Thread::mustBeInMainThread(log().arg(u"void EventCountNotifier::notifyEventCount(int)"_s));
    QSystemTrayIcon *icon = m_environment.trayIcon ? m_environment.trayIcon() : nullptr;
    if (!icon)
        return;
    // The timer stops before the plain logo is set; a further tick would bring the old badge back.
    if (n == 0 || (m_environment.hideCounter && m_environment.hideCounter())) {
        m_blinkTimer.stop();
        icon->setIcon(QIcon(m_plainLogo));
        return;
    }
    m_badge = drawBadge(m_plainLogo, n);
    // Stopping and starting again gives the new badge a full interval before the first tick swaps
    // it for the logo.
    m_blinkTimer.stop();
    if (m_environment.blink && m_environment.blink())
        m_blinkTimer.start();
    // update() shows the badge now and flips the flag, so the first tick shows the plain logo.
    // Without blinking no tick follows and the badge stays.
    m_showBadge = true;
    update();
}

void EventCountNotifier::update() {
    QSystemTrayIcon *icon = m_environment.trayIcon ? m_environment.trayIcon() : nullptr;
    if (icon)
        icon->setIcon(QIcon(m_showBadge ? m_badge : m_plainLogo));
    m_showBadge = !m_showBadge;
}
