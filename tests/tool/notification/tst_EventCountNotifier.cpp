// The tray badge: the count painted over the logo on the tray icon, blinking between badge and
// plain logo when asked, the plain logo for no events or a hidden counter.
#include "tool/notification/EventCountNotifier.h"

#include <QSystemTrayIcon>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestEventCountNotifier : public QObject {
    Q_OBJECT

    QSystemTrayIcon m_icon;
    bool m_hide = false;
    bool m_blink = true;

    EventCountNotifier::Environment environment() {
        return {[this] { return &m_icon; }, [this] { return m_hide; }, [this] { return m_blink; }};
    }
    QImage shown() const { return m_icon.icon().pixmap(EventCountNotifier::Size).toImage(); }
    static QImage image(const QPixmap &pixmap) { return pixmap.toImage(); }

private slots:
    void init() {
        m_hide = false;
        m_blink = true;
        m_icon.setIcon(QIcon());
    }

    // The logo is drawn; a badge differs from it and from the badge of another count.
    void logoAndBadges() {
        EventCountNotifier notifier(environment());
        const QImage logo = image(notifier.plainLogo());
        QCOMPARE(logo.size(), QSize(256, 256));
        bool drawn = false;
        for (int y = 0; y < logo.height() && !drawn; ++y)
            for (int x = 0; x < logo.width() && !drawn; ++x)
                drawn = logo.pixelColor(x, y).alpha() > 0;
        QVERIFY(drawn);
        const QImage five = image(EventCountNotifier::drawBadge(notifier.plainLogo(), 5));
        QVERIFY(five != logo);
        QVERIFY(five != image(EventCountNotifier::drawBadge(notifier.plainLogo(), 6)));
        // The badge's disc in the style's colour, centred, 200 across.
        QCOMPARE(five.pixelColor(128 - 95, 128), QColor(0x1F, 0x26, 0x0D));
        QCOMPARE(five.pixelColor(5, 128), logo.pixelColor(5, 128));
    }

    // Counts of 100 and more show as 99.
    void capsAtNinetyNine_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shownAs");
        QTest::newRow("99") << 99 << 99;
        QTest::newRow("100") << 100 << 99;
        QTest::newRow("150") << 150 << 99;
        QTest::newRow("98") << 98 << 98;
    }
    void capsAtNinetyNine() {
        QFETCH(int, count);
        QFETCH(int, shownAs);
        EventCountNotifier notifier(environment());
        notifier.notifyEventCount(count);
        QCOMPARE(image(notifier.badge()), image(EventCountNotifier::drawBadge(notifier.plainLogo(), shownAs)));
        if (shownAs == 98)
            QVERIFY(image(notifier.badge()) != image(EventCountNotifier::drawBadge(notifier.plainLogo(), 99)));
    }

    // With blinking the badge shows at once, then the plain logo, then the badge, one step per
    // tick of the 1000 ms timer; without, the badge stays.
    void blinking_data() {
        QTest::addColumn<bool>("blink");
        QTest::newRow("blinking") << true;
        QTest::newRow("steady") << false;
    }
    void blinking() {
        QFETCH(bool, blink);
        m_blink = blink;
        EventCountNotifier notifier(environment());
        notifier.notifyEventCount(5);
        const QImage badge = image(notifier.badge());
        const QImage logo = image(notifier.plainLogo());
        QCOMPARE(shown(), badge);
        QCOMPARE(notifier.isBlinking(), blink);
        if (!blink)
            return;
        // The timer's ticks, one step each.
        notifier.update();
        QCOMPARE(shown(), logo);
        notifier.update();
        QCOMPARE(shown(), badge);
    }

    // No events, or a hidden counter: the plain logo, whichever image showed, and no blinking.
    void plainLogo_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hide");
        QTest::newRow("back to zero") << 0 << false;
        QTest::newRow("hidden counter") << 7 << true;
    }
    void plainLogo() {
        QFETCH(int, count);
        QFETCH(bool, hide);
        EventCountNotifier notifier(environment());
        notifier.notifyEventCount(3);
        QVERIFY(notifier.isBlinking());
        m_hide = hide;
        notifier.notifyEventCount(count);
        QVERIFY(!notifier.isBlinking());
        QCOMPARE(shown(), image(notifier.plainLogo()));
    }

    // Without a tray icon nothing is painted and nothing blinks.
    void withoutTrayIcon() {
        EventCountNotifier notifier({[] { return static_cast<QSystemTrayIcon *>(nullptr); }, {}, [] { return true; }});
        notifier.notifyEventCount(4);
        QVERIFY(!notifier.isBlinking());
        EventCountNotifier bare({});
        bare.notifyEventCount(4);
        bare.update();
    }
};

QTEST_MAIN(TestEventCountNotifier)
#include "tst_EventCountNotifier.moc"
