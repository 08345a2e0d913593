#include "tool/IFacadePort.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/paths/Paths.h"
#include "tool/thread/SafeObject.h"

#include <QtTest>

#include <QBuffer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Receives what the desktop is asked to open, in place of the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Stand-ins named like the handles QML passes: the facade tells them apart by class name only.
// File-local, so that they do not meet the real handles of the core library in the program.
namespace {
class CallGui : public QObject {
    Q_OBJECT
};
class ConferenceInfoGui : public QObject {
    Q_OBJECT
};
} // namespace

// A main window that counts the error popups it is asked to show.
class PopupWindow : public QObject {
    Q_OBJECT
public:
    int popups = 0;
    Q_INVOKABLE void showInformationPopup(const QVariant &, const QVariant &, const QVariant &) { ++popups; }
};

// The application's side of the facade, recording what the facade asks of it.
class RecordingPort : public QObject, public IFacadePort {
    Q_OBJECT
public:
    PopupWindow mainWindow;
    QObject callsWindow;
    QList<QObject *> callsWindowFor;
    std::optional<TavrelEnums::MediaEncryption> chosenEncryption;
    QList<int> placedWith;
    QStringList failed;

    bool coreStarted() const override { return false; }
    QQmlEngine *engine() const override { return nullptr; }
    QLocale locale() const override { return QLocale(); }
    QObject *getMainWindow() const override { return const_cast<PopupWindow *>(&mainWindow); }
    QObject *getLastActiveWindow() const override { return nullptr; }
    void setLastActiveWindow(QObject *) override {}
    QObject *getOrCreateCallsWindow(QObject *call) override {
        callsWindowFor << call;
        return &callsWindow;
    }
    void closeCallsWindow() override {}
    bool keepCallsWindowInBackground() const override { return false; }
    std::optional<TavrelEnums::MediaEncryption> defaultMediaEncryption() const override { return chosenEncryption; }
    void callFailed(const QString &address) override { failed << address; }
    void playDtmf(char, int) override {}
    void followAccounts(VariantObject *) override {}
    void followContacts(VariantObject *, const QString &) override {}
    bool filesEncrypted() const override { return false; }
    // The test thread stands in for the SDK thread: steps run from its event loop.
    bool postToSdk(std::function<void()> step) override {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
        return true;
    }
    bool createCall(const QString &, const QVariantMap &, const QString &, const QHash<QString, QString> &,
                    TavrelEnums::MediaEncryption mediaEncryption, QString *error, bool) override {
        placedWith << int(mediaEncryption);
        *error = u"refused"_s;
        return false;
    }
    bool createGroupCall(const QString &, const QStringList &, QString *) override { return false; }
    QVariant displayName(const QString &) override { return QVariant(); }
    bool isMe(const QString &) override { return false; }
    bool isLocal(const QString &) override { return false; }
    bool haveAccount() override { return false; }
    QString interpretUrl(const QString &uri) override { return uri; }
    QVariant localAccount(const QString &) override { return QVariant(); }
    bool hasContact(const QString &) override { return false; }
    QVariant contact(const QString &) override { return QVariant(); }
    QVariant contactAvatar(const QString &) override { return QVariant(); }
    QVariant contactSecurityLevel(const QString &, bool) override { return QVariant(); }
};

// The static helpers of the UI facade, in the Europe/Paris time zone and an English locale.
class TestUtils : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString &name, const QByteArray &content = QByteArray()) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return path;
    }

    static QByteArray png(int width = 4, int height = 3) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // A GIF of the given number of frames, written by hand (Qt reads GIF but does not write it):
    // a 1x1 logical screen with a 2-colour global table and one LZW-coded frame per image.
    static QByteArray gif(int frames) {
        QByteArray bytes("GIF89a");
        bytes += QByteArray::fromHex("01000100800000"); // 1x1, global table of 2 colours
        bytes += QByteArray::fromHex("000000ffffff");
        bytes += QByteArray::fromHex("21ff0b4e45545343415045322e300301000000"); // loop forever
        for (int i = 0; i < frames; ++i) {
            bytes += QByteArray::fromHex("21f904000a0000" "00");           // 0.1 s per frame
            bytes += QByteArray::fromHex("2c000000000100010000");        // image descriptor
            bytes += QByteArray::fromHex("02024c0100");                  // LZW data: one pixel
        }
        bytes += ';';
        return bytes;
    }

    static QDateTime paris(int y, int mo, int d, int h, int mi, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Paris"));
    }

private slots:

    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // --- Dates, times and durations

    void formatElapsedTime_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << true << u"00:00"_s;
        QTest::newRow("59 s") << 59 << true << u"00:59"_s;
        QTest::newRow("last minute of the hour") << 3599 << true << u"59:59"_s;
        QTest::newRow("one hour shows hours") << 3600 << true << u"01:00:00"_s;
        QTest::newRow("ten hours") << 36000 << true << u"10:00:00"_s;
        QTest::newRow("last second of the day") << 86399 << true << u"23:59:59"_s;
        QTest::newRow("one day") << 86400 << true << u"one day"_s;
        QTest::newRow("two days") << 172800 << true << u"2 days"_s;
        QTest::newRow("one week") << 604800 << true << u"one week"_s;
        QTest::newRow("one month") << 2592000 << true << u"one month"_s;
        QTest::newRow("one year") << 31104000 << true << u"one year"_s;
        QTest::newRow("two years") << 62208000 << true << u"2 years"_s;
        QTest::newRow("no dots, seconds") << 5 << false << u"5s"_s;
        QTest::newRow("no dots, zero") << 0 << false << u"0s"_s;
        QTest::newRow("no dots, whole minute") << 60 << false << u"1min 0s"_s;
        QTest::newRow("no dots, minute and seconds") << 65 << false << u"1min 5s"_s;
        QTest::newRow("no dots, no minutes shown") << 3605 << false << u"1h 5s"_s;
        QTest::newRow("no dots, hour and minute") << 3660 << false << u"1h 1min 0s"_s;
    }

    void formatElapsedTime() {
        QFETCH(int, seconds);
        QFETCH(bool, dots);
        QFETCH(QString, text);
        QCOMPARE(Utils::formatElapsedTime(seconds, dots), text);
    }

    void formatDate_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("includeTime");
        QTest::addColumn<bool>("includeDateIfToday");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        const QDate today = QDate::currentDate();
        // A day of this year that is neither today nor yesterday.
        const QDate other(today.year(), std::abs(today.month() - 3) < 1 ? 9 : 3, 5);
        const QString month = QLocale().monthName(other.month());
        QTest::newRow("invalid") << QDateTime() << true << true << QString() << QString();
        QTest::newRow("today") << QDateTime(today, QTime(14, 5)) << true << true << QString() << u"Today | 14:05"_s;
        QTest::newRow("today, time alone") << QDateTime(today, QTime(14, 5)) << true << false << QString() << u"14:05"_s;
        QTest::newRow("today, day alone") << QDateTime(today, QTime(14, 5)) << false << true << QString() << u"Today"_s;
        QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(9, 12)) << true << true << QString()
                                   << u"Yesterday | 09:12"_s;
        QTest::newRow("this year") << QDateTime(other, QTime(10, 0)) << true << true << QString()
                                   << u"05 %1 | 10:00"_s.arg(month);
        QTest::newRow("this year, day alone") << QDateTime(other, QTime(10, 0)) << false << true << QString()
                                              << u"05 %1"_s.arg(month);
        QTest::newRow("earlier year") << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << true << true << QString()
                                      << u"05 March 2024 | 10:00"_s;
        QTest::newRow("caller's format") << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << true << true << u"dd/MM"_s
                                         << u"05/03 | 10:00"_s;
        // Shown at its own wall clock, not converted to the local zone.
        QTest::newRow("other zone keeps its wall clock")
            << QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone("America/New_York")) << true << true << QString()
            << u"05 March 2024 | 23:30"_s;
    }

    void formatDate() {
        QFETCH(QDateTime, date);
        QFETCH(bool, includeTime);
        QFETCH(bool, includeDateIfToday);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(Utils::formatDate(date, includeTime, includeDateIfToday, format), text);
    }

    void formatDateElapsedTime_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        const QString eighthDay = QDate::currentDate().year() == 2025 ? u"04 March"_s : u"04 March 2025"_s;
        QTest::newRow("seconds") << qint64(30) << u"30 s"_s;
        QTest::newRow("minutes") << qint64(5 * 60) << u"5 m"_s;
        QTest::newRow("hours, minutes dropped") << qint64(3 * 3600 + 20 * 60) << u"3 h"_s;
        QTest::newRow("two days: weekday") << qint64(2 * 86400) << u"Monday"_s;
        QTest::newRow("seven days: still the weekday") << qint64(7 * 86400) << u"Wednesday"_s;
        QTest::newRow("eight days: the date") << qint64(8 * 86400) << eighthDay;
    }

    // Against a fixed now, Wednesday 12 March 2025 at noon.
    void formatDateElapsedTime() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = paris(2025, 3, 12, 12, 0);
        QCOMPARE(Utils::formatDateElapsedTime(now.addSecs(-secondsAgo), now), text);
    }

    void formatDuration_data() {
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds at noon") << 5000 << paris(2025, 3, 12, 12, 0) << u"00:05"_s;
        QTest::newRow("an hour at ten") << 3600000 << paris(2025, 3, 12, 10, 0) << u"01:00:00"_s;
        QTest::newRow("a minute past midnight") << 60000 << paris(2025, 3, 12, 23, 59, 30) << u"Tomorrow"_s;
        QTest::newRow("25 hours at 23:00") << 25 * 3600000 << paris(2025, 3, 12, 23, 0) << u"2 days"_s;
        QTest::newRow("zero") << 0 << paris(2025, 3, 12, 12, 0) << u"00:00"_s;
    }

    void formatDuration() {
        QFETCH(int, durationMs);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(Utils::formatDuration(durationMs, now), text);
    }

    void dateTexts() {
        const QDateTime other(QDate(2025, 3, 5), QTime(14, 5, 9));
        QCOMPARE(Utils::toDateTimeString(other), u"2025/03/05 14:05:09"_s);
        // Today: the time alone, whatever format is asked.
        const QDateTime today(QDate::currentDate(), QTime(8, 7, 6));
        QCOMPARE(Utils::toDateTimeString(today, u"yyyy"_s), u"08:07:06"_s);
        QCOMPARE(Utils::toTimeString(other), u"14:05:09"_s);
        QCOMPARE(Utils::toTimeString(other, u"hh:mm"_s), u"14:05"_s);
        QCOMPARE(Utils::formatTime(other), u"14:05"_s);
        QCOMPARE(Utils::toDateString(other), u"Wed 5 March 2025"_s);
        QCOMPARE(Utils::toDateString(other.date()), u"Wed 5, March"_s);
        QCOMPARE(Utils::toDateString(other.date(), u"d/M"_s), u"5/3"_s);
        QCOMPARE(Utils::toDateDayString(other), u"5"_s);
        QCOMPARE(Utils::toDateHourString(other), u"14:05"_s);
        QCOMPARE(Utils::toDateDayNameString(other), u"Wed"_s);
        QCOMPARE(Utils::toDateMonthString(other), u"March"_s);
        QCOMPARE(Utils::toDateMonthAndYearString(other), u"March 2025"_s);
        // A 24-hour clock in a locale that writes 12-hour times by default.
        QLocale::setDefault(QLocale(u"en_US"_s));
        QCOMPARE(Utils::toDateHourString(QDateTime(QDate(2025, 3, 5), QTime(21, 5))), u"21:05"_s);
        QLocale::setDefault(QLocale(u"en_GB"_s));
    }

    void secsTo_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("seconds");
        QTest::newRow("forward") << u"09:00"_s << u"10:30"_s << 5400;
        QTest::newRow("backward") << u"10:00"_s << u"09:00"_s << -3600;
        QTest::newRow("start not a time") << u"9h"_s << u"10:00"_s << 0;
        QTest::newRow("end not a time") << u"09:00"_s << u"25:00"_s << 0;
        QTest::newRow("empty") << QString() << QString() << 0;
    }

    void secsTo() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, seconds);
        QCOMPARE(Utils::secsTo(start, end), seconds);
    }

    void dateTests() {
        const QDate today = QDate::currentDate();
        QVERIFY(Utils::isCurrentDay(today));
        QVERIFY(!Utils::isCurrentDay(today.addDays(1)));
        QVERIFY(Utils::isCurrentMonth(today));
        QVERIFY(!Utils::isCurrentMonth(today.addYears(-1)));
        QVERIFY(Utils::isCurrentYear(today));
        QVERIFY(!Utils::isCurrentYear(today.addYears(1)));
        QVERIFY(Utils::datesAreEqual(QDate(2025, 3, 5), QDate(2025, 3, 5)));
        QVERIFY(!Utils::datesAreEqual(QDate(2025, 3, 5), QDate(2024, 3, 5)));
        QVERIFY(Utils::dateIsInMonth(QDate(2025, 1, 31), 1, 2025));
        QVERIFY(Utils::dateIsInMonth(QDate(2025, 12, 1), 12, 2025));
        QVERIFY(!Utils::dateIsInMonth(QDate(2025, 12, 1), 0, 2025));
        QVERIFY(!Utils::dateIsInMonth(QDate(2025, 12, 1), 12, 2024));
        QCOMPARE(Utils::getYear(QDate(1999, 2, 3)), 1999);
        // Read in the date-time's own zone: far east of here the date may differ from ours.
        const QDateTime east = QDateTime::currentDateTime().toTimeZone(QTimeZone("Pacific/Kiritimati"));
        QVERIFY(Utils::isCurrentDay(east));
        QVERIFY(!Utils::isCurrentDay(east.addDays(-1)));
        const QDateTime west = QDateTime::currentDateTime().toTimeZone(QTimeZone("Pacific/Pago_Pago"));
        QVERIFY(Utils::isCurrentDay(west));
    }

    void dateArithmetic() {
        const QDateTime start = paris(2025, 3, 29, 22, 0);
        // Across the spring change: 25 hours on the wall clock, 24 of real time, one calendar day.
        const QDateTime end = paris(2025, 3, 30, 23, 0);
        QCOMPARE(Utils::timeOffset(start, end), 24 * 3600);
        QCOMPARE(Utils::daysOffset(start, end), 1);
        QCOMPARE(Utils::daysOffset(end, start), -1);
        QCOMPARE(Utils::daysOffset(paris(2025, 3, 12, 23, 59), paris(2025, 3, 13, 0, 1)), 1);
        QCOMPARE(Utils::timeOffset(QTime(10, 0), QTime(9, 0)), -3600);
        QCOMPARE(Utils::addSecs(start, 3600), paris(2025, 3, 29, 23, 0));
        QCOMPARE(Utils::addYears(start, 1).date(), QDate(2026, 3, 29));
        QVERIFY(Utils::getCurrentDateTimeUtc().timeSpec() == Qt::UTC);
        QCOMPARE(Utils::getCurrentDateTimeLocal().timeZone(), QTimeZone::systemTimeZone());
    }

    void createDateTime_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("utc");
        QTest::newRow("winter") << QDate(2025, 1, 15) << 10 << QDateTime(QDate(2025, 1, 15), QTime(9, 0), Qt::UTC);
        QTest::newRow("summer") << QDate(2025, 7, 15) << 10 << QDateTime(QDate(2025, 7, 15), QTime(8, 0), Qt::UTC);
        // 02:30 does not exist on 30 March: read with the offset before the change (+1).
        QTest::newRow("skipped hour") << QDate(2025, 3, 30) << 2 << QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC);
        // 02:30 comes twice on 26 October: the first, with the offset before the change (+2).
        QTest::newRow("repeated hour") << QDate(2025, 10, 26) << 2
                                       << QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC);
    }

    void createDateTime() {
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(QDateTime, utc);
        const QDateTime made = Utils::createDateTime(date, hour, 30);
        QCOMPARE(made.toUTC(), utc.addSecs(hour == 10 ? 30 * 60 : 0));
        QCOMPARE(made.time().second(), 0);
        QCOMPARE(made.timeZone(), QTimeZone::systemTimeZone());
        const QDateTime tokyo = Utils::createDateTime(QDate(2025, 1, 15), 10, 0, QTimeZone("Asia/Tokyo"));
        QCOMPARE(tokyo.toUTC(), QDateTime(QDate(2025, 1, 15), QTime(1, 0), Qt::UTC));
    }

    void offsettedUtc() {
        const QDateTime summer = paris(2025, 7, 1, 14, 5);
        const QDateTime shifted = Utils::getOffsettedUTC(summer);
        QCOMPARE(shifted, summer); // the same instant
        QCOMPARE(shifted.timeSpec(), Qt::OffsetFromUTC);
        QCOMPARE(shifted.offsetFromUtc(), 7200);
        QCOMPARE(shifted.time(), QTime(14, 5));
        QCOMPARE(Utils::getOffsettedUTC(paris(2025, 1, 1, 0, 30)).date(), QDate(2025, 1, 1));
    }

    // --- Names, initials and small text tests

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("letters");
        QTest::addColumn<QString>("initials");
        const QString grin = u"\U0001F600"_s;
        QTest::newRow("empty") << QString() << 2 << QString();
        QTest::newRow("two words") << u"john smith"_s << 2 << u"JS"_s;
        QTest::newRow("one word") << u"john"_s << 2 << u"J"_s;
        QTest::newRow("four words, two kept") << u"John Ronald Reuel Tolkien"_s << 2 << u"JR"_s;
        QTest::newRow("hyphen is no separator") << u"jean-luc picard"_s << 2 << u"JP"_s;
        QTest::newRow("dot separates") << u"john.smith"_s << 2 << u"JS"_s;
        QTest::newRow("leading dots") << u"..john"_s << 2 << u"J"_s;
        QTest::newRow("separators only") << u"   "_s << 2 << QString();
        QTest::newRow("one letter asked") << u"john smith"_s << 1 << u"J"_s;
        QTest::newRow("zero letters gives one") << u"john smith"_s << 0 << u"J"_s;
        QTest::newRow("never more than two") << u"a b c"_s << 3 << u"AB"_s;
        QTest::newRow("emoji second") << u"anna "_s + grin << 2 << u"A"_s + grin;
        QTest::newRow("emoji first, alone") << grin + u" anna"_s << 2 << grin;
        QTest::newRow("non-BMP letter counts as one") << u"\U00010400x y"_s << 2 << u"\U00010400Y"_s;
        QTest::newRow("combining mark dropped") << u"e\u0301mile zola"_s << 2 << u"EZ"_s;
    }

    void initials() {
        QFETCH(QString, name);
        QFETCH(int, letters);
        QFETCH(QString, initials);
        QCOMPARE(Utils::getInitials(name, letters), initials);
    }

    void nameParts_data() {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::newRow("three words") << u"John Ronald Smith"_s << u"John"_s << u"Ronald Smith"_s;
        QTest::newRow("two spaces") << u"Jean  Dupont"_s << u"Jean"_s << u" Dupont"_s;
        QTest::newRow("one word") << u"Cher"_s << u"Cher"_s << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("leading space") << u" Ann"_s << QString() << u"Ann"_s;
    }

    void nameParts() {
        QFETCH(QString, full);
        QFETCH(QString, given);
        QFETCH(QString, family);
        QCOMPARE(Utils::getGivenNameFromFullName(full), given);
        QCOMPARE(Utils::getFamilyNameFromFullName(full), family);
    }

    void boldTextPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty search") << u"Joanne"_s << QString() << u"Joanne"_s;
        QTest::newRow("no occurrence") << u"Joanne"_s << u"xy"_s << u"Joanne"_s;
        QTest::newRow("as the caller wrote it") << u"Joanne"_s << u"ANN"_s << u"Jo<b>ANN</b>e"_s;
        QTest::newRow("at the start") << u"annie"_s << u"an"_s << u"<b>an</b>nie"_s;
        QTest::newRow("adjacent occurrences") << u"abab"_s << u"ab"_s << u"<b>ab</b><b>ab</b>"_s;
        QTest::newRow("no regular expression") << u"a.c abc"_s << u"."_s << u"a<b>.</b>c abc"_s;
    }

    void boldTextPart() {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, result);
        QCOMPARE(Utils::boldTextPart(text, search), result);
    }

    // Rich text for display: the escapes, the anchors with the link colour, the separated
    // trailing comma, the space after a link and the web address without a scheme.
    void richFormat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        const QString sep = QString(QChar(0x2063));
        const QString a = u"<a style=\"color:#4aa8ff;\" href=\"%1\">%2</a>"_s;
        QTest::newRow("plain") << u"hello"_s << u"hello"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("escapes") << u"a & b <c> \"d\" 'e'\nf"_s
                                 << u"a &amp; b "_s + sep + u"&lt;c"_s + sep + u"&gt; &quot;d&quot; &#039;e&#039;<br>f"_s;
        QTest::newRow("sip link") << u"call sip:alice@example.org now"_s
                                  << u"call "_s + a.arg(u"sip:alice@example.org"_s, u"sip:alice@example.org"_s) + u" now"_s;
        QTest::newRow("link last gets a space") << u"see https://example.org"_s
                                                << u"see "_s + a.arg(u"https://example.org"_s, u"https://example.org"_s) + u" "_s;
        QTest::newRow("web address without scheme")
            << u"see www.example.org"_s << u"see "_s + a.arg(u"http://www.example.org"_s, u"www.example.org"_s) + u" "_s;
        QTest::newRow("trailing comma") << u"https://example.org, then"_s
                                        << a.arg(u"https://example.org"_s, u"https://example.org"_s) + u", then"_s;
        QTest::newRow("comma at the end") << u"https://example.org,"_s
                                          << a.arg(u"https://example.org"_s, u"https://example.org"_s) + u", "_s;
        QTest::newRow("escaped inside a link") << u"https://example.org/?a=1&b=2"_s
                                               << a.arg(u"https://example.org/?a=1&amp;b=2"_s, u"https://example.org/?a=1&amp;b=2"_s) + u" "_s;
        QTest::newRow("unsafe scheme stays text") << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s;
    }

    void richFormat() {
        QFETCH(QString, text);
        QFETCH(QString, body);
        QCOMPARE(Utils::encodeTextToRichFormat(text, QColor(u"#4AA8FF"_s)),
                 u"<p style='white-space: pre-wrap;'>"_s + body + u"</p>"_s);
    }

    void addressToDisplay() {
        const QVariantList addresses{QVariantMap{{u"label"_s, u"work"_s}, {u"address"_s, u"sip:Bob@x.org"_s}},
                                     QVariantMap{{u"address"_s, u"sip:bob@y.org"_s}}};
        QCOMPARE(Utils::getAddressToDisplay(addresses, u"bob"_s, u"default"_s), u"sip:bob@y.org"_s);
        QCOMPARE(Utils::getAddressToDisplay(addresses, u"Bob"_s, u"default"_s), u"sip:Bob@x.org"_s);
        QCOMPARE(Utils::getAddressToDisplay(addresses, u"carol"_s, u"default"_s), u"default"_s);
        QCOMPARE(Utils::getAddressToDisplay(addresses, QString(), u"default"_s), u"default"_s);
        QCOMPARE(Utils::getAddressToDisplay({}, u"bob"_s, u"default"_s), u"default"_s);
        QCOMPARE(Utils::append({1, 2}, {3}), (QVariantList{1, 2, 3}));
    }

    void securityLetters() {
        for (int round = 0; round < 50; ++round) {
            const QStringList list = Utils::generateSecurityLettersArray(4, 2, u"K7"_s);
            QCOMPARE(list.size(), 4);
            QCOMPARE(list.at(2), u"K7"_s);
            QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 4);
            static const QRegularExpression code(u"^[A-Z0-9]{2}$"_s);
            for (const QString &entry : list)
                QVERIFY2(code.match(entry).hasMatch(), qPrintable(entry));
        }
        const QStringList decoys = Utils::generateSecurityLettersArray(3, 5, u"K7"_s);
        QCOMPARE(decoys.size(), 3);
        QVERIFY(!decoys.contains(u"K7"_s));
        QVERIFY(Utils::generateSecurityLettersArray(0, 0, u"K7"_s).isEmpty());
        QVERIFY(Utils::generateSecurityLettersArray(-2, 0, u"K7"_s).isEmpty());
    }

    void textTests_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user name") << u"username"_s << u"alice"_s << true;
        QTest::newRow("user name with scheme") << u"username"_s << u"sip:alice"_s << true;
        QTest::newRow("user name in brackets") << u"username"_s << u"<sips:alice.b-2>"_s << true;
        QTest::newRow("user at domain") << u"username"_s << u"alice@example.org"_s << false;
        QTest::newRow("address at domain") << u"username"_s << u"sip:alice@example.org"_s << false;
        QTest::newRow("user name with a space") << u"username"_s << u"ali ce"_s << false;
        QTest::newRow("empty user name") << u"username"_s << QString() << false;
        QTest::newRow("leading zeros") << u"integer"_s << u"0042"_s << true;
        QTest::newRow("empty integer") << u"integer"_s << QString() << false;
        QTest::newRow("negative") << u"integer"_s << u"-1"_s << false;
        QTest::newRow("decimal") << u"integer"_s << u"1.5"_s << false;
        QTest::newRow("trailing letter") << u"integer"_s << u"12a"_s << false;
        QTest::newRow("Arabic-Indic digits") << u"integer"_s << u"\u0661\u0662"_s << false;
        QTest::newRow("web address") << u"url"_s << u"https://example.org/a?b=c"_s << true;
        QTest::newRow("empty url") << u"url"_s << QString() << false;
        QTest::newRow("bad port") << u"url"_s << u"http://example.org:99999999/"_s << false;
    }

    void textTests() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        if (kind == u"username"_s)
            QCOMPARE(Utils::isUsername(text), accepted);
        else if (kind == u"integer"_s)
            QCOMPARE(Utils::isInteger(text), accepted);
        else
            QCOMPARE(Utils::isValidURL(text), accepted);
    }

    void stringMatchFormat() {
        QVERIFY(Utils::stringMatchFormat(u"call 0123"_s, QRegularExpression(u"[0-9]+"_s)));
        QVERIFY(!Utils::stringMatchFormat(u"call"_s, QRegularExpression(u"[0-9]+"_s)));
        QVERIFY(!Utils::stringMatchFormat(u"(("_s, QRegularExpression(u"(("_s)));
        QVERIFY(!Utils::stringMatchFormat(QString(), QRegularExpression(u"["_s)));
    }

    void decodeJwtPayload_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QJsonObject>("payload");
        // Base64url without padding, as tokens carry it: {"sub":"a"} is 11 bytes, 15 characters
        // unpadded (one "=" missing); {"a":1} is 7 bytes, 10 characters (two missing).
        QTest::newRow("one pad") << u"h.eyJzdWIiOiJhIn0.sig"_s << QJsonObject{{u"sub"_s, u"a"_s}};
        QTest::newRow("two pads") << u"h.eyJhIjoxfQ.sig"_s << QJsonObject{{u"a"_s, 1}};
        QTest::newRow("url alphabet") << u"h.eyJrIjoiPz8_In0"_s << QJsonObject{{u"k"_s, u"??\?"_s}};
        QTest::newRow("no dot") << u"eyJhIjoxfQ"_s << QJsonObject();
        QTest::newRow("not an object") << u"h.WzFd.s"_s << QJsonObject();
        QTest::newRow("not JSON") << u"h.bm90IGpzb24.s"_s << QJsonObject();
        QTest::newRow("empty payload") << u"h..s"_s << QJsonObject();
    }

    void decodeJwtPayload() {
        QFETCH(QString, token);
        QFETCH(QJsonObject, payload);
        QCOMPARE(Utils::decodeJwtPayload(token), payload);
    }

    void emojiCodepoints_data() {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("emoji");
        QTest::newRow("end of emoticons") << 0x1F64Fu << true;
        QTest::newRow("start of transport") << 0x1F680u << true;
        QTest::newRow("gap after emoticons") << 0x1F650u << false;
        QTest::newRow("gap before transport") << 0x1F67Fu << false;
        QTest::newRow("start of extended") << 0x1FA70u << true;
        QTest::newRow("before extended") << 0x1FA6Fu << false;
        QTest::newRow("heart") << 0x2764u << true;
        QTest::newRow("hooked arrow") << 0x21A9u << true;
        QTest::newRow("trade mark") << 0x2122u << false;
        QTest::newRow("joiner") << 0x200Du << true;
        QTest::newRow("selector 16") << 0xFE0Fu << true;
        QTest::newRow("letter") << uint('A') << false;
    }

    void emojiCodepoints() {
        QFETCH(uint, code);
        QFETCH(bool, emoji);
        QCOMPARE(Utils::codepointIsEmoji(code), emoji);
    }

    // --- Numbers, parties and products

    void numbersAndParties() {
        QCOMPARE(Utils::maskPhone(u"+33 6 12 34 56 78"_s, false), u"+33 6 12 34 56 78"_s);
        QVERIFY(Utils::maskPhone(u"+33612345678"_s, true) != u"+33612345678"_s);
        for (const QString &address : {QString(), u"sip:bob@example.org"_s, u"+33612345678"_s}) {
            const QVariantMap party = Utils::formatRemoteParty(address);
            QCOMPARE(party.size(), 3);
            for (const char *key : {"primaryText", "secondaryText", "dialNumber"})
                QCOMPARE(party.value(QString::fromLatin1(key)).metaType(), QMetaType::fromType<QString>());
        }
        QCOMPARE(Utils::formatRemoteParty(u"sip:+33612345678@example.org"_s).value(u"dialNumber"_s).toString(),
                 u"+33612345678"_s);
        QCOMPARE(Utils::getDialNumber(u"sip:bob@example.org"_s), QString());
        QCOMPARE(Utils::getDialNumber(u"sip:+4930123@example.org"_s), u"+4930123"_s);
        QCOMPARE(Utils::getDialNumber(u"*86#"_s), u"*86#"_s);
        QCOMPARE(Utils::getUsername(u"sips:alice@example.org"_s), u"alice"_s);
        QCOMPARE(Utils::getApplicationProduct().count(u'/'), 1);
        QVERIFY(Utils::getApplicationProduct().startsWith(u"RururarEzov-Desktop/"_s));
        QVERIFY(!Utils::getOsProduct().contains(u' '));
        QCOMPARE(Utils::createDialPlanVariant(u"f"_s, u"t"_s), (QVariantMap{{u"flag"_s, u"f"_s}, {u"text"_s, u"t"_s}}));
        QCOMPARE(Utils::createDeviceVariant(u"i"_s, u"n"_s), (QVariantMap{{u"id"_s, u"i"_s}, {u"name"_s, u"n"_s}}));
        QCOMPARE(Utils::createFriendAddressVariant(u"l"_s, u"a"_s),
                 (QVariantMap{{u"label"_s, u"l"_s}, {u"address"_s, u"a"_s}}));
        const QVariantMap device =
            Utils::createFriendDeviceVariant(u"n"_s, u"a"_s, TavrelEnums::SecurityLevel::EndToEndEncrypted);
        QCOMPARE(device.keys(), (QStringList{u"address"_s, u"name"_s, u"securityLevel"_s}));
        QCOMPARE(device.value(u"securityLevel"_s).value<TavrelEnums::SecurityLevel>(),
                 TavrelEnums::SecurityLevel::EndToEndEncrypted);
    }

    void constants() {
        Constants constants;
        QCOMPARE(constants.property("reactionsList").toStringList(),
                 (QStringList{u"\u2764\uFE0F"_s, u"\U0001F44D"_s, u"\U0001F602"_s, u"\U0001F62E"_s, u"\U0001F622"_s,
                              u"\U0001F620"_s}));
        QCOMPARE(constants.property("reactionsList"), constants.property("reactionsList"));
        QCOMPARE(constants.property("DefaultFont").toString(), u"Noto Sans"_s);
        QCOMPARE(constants.property("DefaultLocale").toString(), u"en_EN"_s);
        QCOMPARE(constants.property("maxMosaicParticipants").toInt(), 6);
        const auto uri = constants.property("uriRegExp").toRegularExpression();
        QVERIFY(uri.isValid());
        QVERIFY(uri.match(u"sip:alice.example:5061;transport=tls"_s).hasMatch());
        QVERIFY(!uri.match(u"sip:alice;transport=sctp"_s).hasMatch());
        // Every property is read-only and constant.
        const QMetaObject *meta = constants.metaObject();
        QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 11);
        QVERIFY(!constants.property("DefaultSipDomain").toString().isEmpty());
        QVERIFY(constants.property("PrivatePolicyUrl").toString().endsWith(u"/legal/privacy"_s));
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            QVERIFY(meta->property(i).isConstant());
            QVERIFY(!meta->property(i).isWritable());
        }
    }

    // A typed display name: trimmed, refused with control characters or past 128 characters.
    void displayNameProblem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << u"Desk 4"_s << false;
        QTest::newRow("blanks around") << u"  Desk 4  "_s << false;
        QTest::newRow("bell") << u"Desk\u00074"_s << true;
        QTest::newRow("new line") << u"Desk\n4"_s << true;
        QTest::newRow("bidi override") << u"Desk\u202E4"_s << true;
        QTest::newRow("128 after trim") << (u" "_s + QString(128, u'a') + u" "_s) << false;
        QTest::newRow("129") << QString(129, u'a') << true;
    }
    void displayNameProblem() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QCOMPARE(!Utils::displayNameProblem(name).isEmpty(), refused);
    }

    // Month headings: each word's first letter upper case, also after a non-letter.
    void capitalizeWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("month") << u"mars"_s << u"Mars"_s;
        QTest::newRow("month and year") << u"décembre 2024"_s << u"Décembre 2024"_s;
        QTest::newRow("already") << u"March"_s << u"March"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void capitalizeWords() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Utils::capitalizeWords(text), expected);
    }

    // --- Files, avatars and images

    void safeFilePath() {
        QCOMPARE(Utils::getSafeFilePath(u"relative/never.txt"_s), u"relative/never.txt"_s);
        bool success = false;
        QVERIFY(!file(u"safe/a.txt"_s).isEmpty());
        QVERIFY(!file(u"safe/a (1).txt"_s).isEmpty());
        QVERIFY(!file(u"safe/a (2).txt"_s).isEmpty());
        QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/a.txt"_s), &success), m_dir.filePath(u"safe/a (3).txt"_s));
        QVERIFY(success);
        file(u"safe/report.tar.gz"_s);
        QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/report.tar.gz"_s)), m_dir.filePath(u"safe/report (1).tar.gz"_s));
        file(u"safe/notes"_s);
        QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/notes"_s)), m_dir.filePath(u"safe/notes (1)."_s));
        // Every number taken.
        file(u"full/b.txt"_s);
        for (int n = 1; n <= 99; ++n)
            file(u"full/b (%1).txt"_s.arg(n));
        QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"full/b.txt"_s), &success), QString());
        QVERIFY(!success);
    }

    void savedFilename() {
        static const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_"_s);
        const QString name = Utils::generateSavedFilename(u"john_doe"_s, u"a<b>:c\"d/e\\f?g*h+i|j-k"_s);
        QVERIFY2(stamp.match(name).hasMatch(), qPrintable(name));
        QVERIFY(name.endsWith(u"_johndoe_abcdefghijk"_s));
        QVERIFY(Utils::generateSavedFilename(u"john-doe"_s, QString()).endsWith(u"_johndoe_"_s));
        QVERIFY(Utils::generateSavedFilename(QString(), QString()).endsWith(u"__"_s));
    }

    void avatar() {
        const QString avatars = Paths::getAvatarsDirPath();
        const auto count = [&] { return QDir(avatars).entryList(QDir::Files).size(); };
        const int before = count();
        const QString picture = file(u"pictures/me.PNG"_s, png());
        const QString uri = Utils::createAvatar(QUrl::fromLocalFile(picture));
        static const QRegularExpression form(
            u"^image://avatar/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$"_s);
        QVERIFY2(form.match(uri).hasMatch(), qPrintable(uri));
        const QString copy = QDir(avatars).filePath(uri.mid(int(std::strlen("image://avatar/"))));
        QVERIFY(QFile::exists(copy));
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // A second import is a second copy.
        QVERIFY(Utils::createAvatar(QUrl::fromLocalFile(picture)) != uri);
        QCOMPARE(count(), before + 2);
        // Not a picture, missing, or not a local file: nothing copied.
        QCOMPARE(Utils::createAvatar(QUrl::fromLocalFile(file(u"pictures/fake.png"_s, "not a picture"))), QString());
        QCOMPARE(Utils::createAvatar(QUrl::fromLocalFile(m_dir.filePath(u"pictures/none.png"_s))), QString());
        QCOMPARE(Utils::createAvatar(QUrl(u"https://example.org/a.png"_s)), QString());
        QCOMPARE(count(), before + 2);
    }

    void checksum() {
        QCOMPARE(Utils::getFileChecksum(file(u"empty.bin"_s)),
                 u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
        // FIPS 180-2 test vector "abc".
        QCOMPARE(Utils::getFileChecksum(file(u"abc.bin"_s, "abc")),
                 u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
        QCOMPARE(Utils::getFileChecksum(m_dir.filePath(u"missing.bin"_s)), QString());
        QCOMPARE(Utils::getFileChecksum(m_dir.path()), QString());
    }

    void vcard() {
        const QString first = Utils::createVCardFile(u"JohnDoe"_s, u"BEGIN:VCARD\nFN:John Doe with a long name\nEND:VCARD\n"_s);
        QVERIFY(!first.isEmpty());
        const QString second = Utils::createVCardFile(u"JohnDoe"_s, u"BEGIN:VCARD\nFN:Jö\nEND:VCARD\n"_s);
        QCOMPARE(second, first);
        QFile card(first);
        QVERIFY(card.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(card.readAll()), u"BEGIN:VCARD\nFN:Jö\nEND:VCARD\n"_s);
        // The one contact file in the clear: readable by its owner only.
        QCOMPARE(QFileInfo(first).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // Names come from other people: the stem names one file inside the cards folder, never a
    // hidden file, a parent folder or a name the file system refuses.
    void vcardNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("empty") << QString() << u".vcf"_s;
        QTest::newRow("separators") << u"../..\\evil/name"_s << u"evilname.vcf"_s;
        QTest::newRow("parent only") << u".."_s << u".vcf"_s;
        QTest::newRow("newline") << u"Ann\nBell"_s << u"AnnBell.vcf"_s;
        QTest::newRow("controls") << u"A\tB"_s + QChar(7) + u"C"_s + QChar(0x200e) + u"D"_s << u"ABCD.vcf"_s;
        QTest::newRow("inner dots kept") << u"J.R..Smith"_s << u"J.R..Smith.vcf"_s;
        QTest::newRow("unicode") << u"Jürgen Ölmann"_s << u"Jürgen Ölmann.vcf"_s;
        QTest::newRow("300 characters") << QString(300, u'a') << QString(200, u'a') + u".vcf"_s;
        QTest::newRow("long two-byte") << QString(150, u'é') << QString(100, u'é') + u".vcf"_s;
    }
    void vcardNames() {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        const QString folder = QFileInfo(Utils::createVCardFile(u"Folder"_s, u"x"_s)).absolutePath();
        const QString path = Utils::createVCardFile(name, u"BEGIN:VCARD\nEND:VCARD\n"_s);
        QVERIFY2(!path.isEmpty(), "the card could not be written");
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QCOMPARE(QFileInfo(path).fileName(), fileName);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
    }

    void image() {
        QCOMPARE(Utils::getImage(file(u"img/plain.png"_s, png(4, 3))).size(), QSize(4, 3));
        // A picture whose suffix lies about its content is read by its content.
        QCOMPARE(Utils::getImage(file(u"img/lying.jpg"_s, png(5, 2))).size(), QSize(5, 2));
        QVERIFY(Utils::getImage(file(u"img/text.png"_s, "hello")).isNull());
        QVERIFY(Utils::getImage(m_dir.filePath(u"img/missing.png"_s)).isNull());
    }

    void iconAsPng() {
        const QString svg = file(u"icons/dot.svg"_s,
                                 "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                 "<rect width='10' height='10' fill='#ff0000'/></svg>");
        const QString path = Utils::getIconAsPng(svg, QSize(16, 16));
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).fileName() == u"rururarezov_dot.png"_s);
        const QImage written(path);
        QCOMPARE(written.size(), QSize(16, 16));
        QCOMPARE(QColor(written.pixel(8, 8)), QColor(Qt::red));
        // Owner-only, in a folder of the user's own.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath()) & (QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        // The first size asked wins.
        QCOMPARE(Utils::getIconAsPng(svg, QSize(64, 64)), path);
        QCOMPARE(QImage(path).size(), QSize(16, 16));
        // Not an SVG: nothing written.
        const QString bad = file(u"icons/bad.svg"_s, "<svg broken");
        QCOMPARE(Utils::getIconAsPng(bad, QSize(16, 16)), QString());
        QVERIFY(!QFile::exists(QFileInfo(path).absolutePath() + u"/rururarezov_bad.png"_s));
        // The internal image provider's path reads the same file from the resources.
        const QString internal = Utils::getIconAsPng(u"image://internal/phone.svg"_s, QSize(8, 8));
        QCOMPARE(QFileInfo(internal).fileName(), u"rururarezov_phone.png"_s);
        QCOMPARE(QImage(internal).size(), QSize(8, 8));
    }

    void fileKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("kinds"); // i image, a animated, v video, p pdf, t text, h thumbnail
        QTest::newRow("empty path") << QString() << QByteArray() << false << QString();
        QTest::newRow("picture name, no file") << u"kinds/ghost.png"_s << QByteArray() << false << u"ih"_s;
        QTest::newRow("picture") << u"kinds/still.png"_s << png() << true << u"ih"_s;
        QTest::newRow("three-frame GIF") << u"kinds/moving.gif"_s << gif(3) << true << u"ah"_s;
        QTest::newRow("one-frame GIF") << u"kinds/one.gif"_s << gif(1) << true << u"ih"_s;
        // Named as a picture, so not text; unreadable, so not a picture either.
        QTest::newRow("picture name, other content") << u"kinds/fake.png"_s << QByteArray("plain words\n") << true << QString();
        QTest::newRow("video name") << u"kinds/clip.mp4"_s << QByteArray() << false << u"vh"_s;
        QTest::newRow("pdf") << u"kinds/doc.pdf"_s << QByteArray("%PDF-1.4\n%%EOF\n") << true << u"p"_s;
        QTest::newRow("plain text") << u"kinds/notes.txt"_s << QByteArray("hello\n") << true << u"t"_s;
        QTest::newRow("html") << u"kinds/page.html"_s << QByteArray("<html><body>x</body></html>") << true << u"t"_s;
        QTest::newRow("OpenDocument text name") << u"kinds/letter.odt"_s << QByteArray() << false << u"t"_s;
    }

    void fileKinds() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(QString, kinds);
        const QString path = name.isEmpty() ? QString() : create ? file(name, content) : m_dir.filePath(name);
        QCOMPARE(Utils::isImage(path), kinds.contains(u'i'));
        QCOMPARE(Utils::isAnimatedImage(path), kinds.contains(u'a'));
        QCOMPARE(Utils::isVideo(path), kinds.contains(u'v'));
        QCOMPARE(Utils::isPdf(path), kinds.contains(u'p'));
        QCOMPARE(Utils::isText(path), kinds.contains(u't'));
        QCOMPARE(Utils::canHaveThumbnail(path), kinds.contains(u'h'));
        QCOMPARE(Utils::fileExists(path), create);
    }

    void filename_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QUrl(u"https://x.org/a/b.txt"_s) << u"b.txt"_s;
        QTest::newRow("escapes decoded") << QUrl(u"https://x.org/a/my%20file%25.txt"_s) << u"my file%.txt"_s;
        QTest::newRow("trailing slash") << QUrl(u"https://x.org/a/"_s) << QString();
        QTest::newRow("local") << QUrl::fromLocalFile(u"/tmp/x y.png"_s) << u"x y.png"_s;
    }

    void filename() {
        QFETCH(QUrl, url);
        QFETCH(QString, name);
        QCOMPARE(Utils::getFilename(url), name);
    }

    void captureFolder() {
        const QString folder = Utils::getCaptureDirpaths();
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(Utils::getCaptureDirpaths(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(folder.contains(u"rururarezov/captures"_s));
    }

    // --- Desktop helpers, through URL handlers in place of the desktop

    void shareByEmail_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("receiver");
        QTest::newRow("plain") << u"Contact"_s << u"BEGIN:VCARD"_s << QString();
        QTest::newRow("delimiters stay in their value")
            << u"a&b=c #1 %20"_s << u"x&subject=evil\nline 2"_s << u"bob@example.org"_s;
        QTest::newRow("non-ASCII") << u"Grüße"_s << u"日本"_s << u"zoë@example.org"_s;
    }

    void shareByEmail() {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, receiver);
        UrlSink sink;
        QDesktopServices::setUrlHandler(u"mailto"_s, &sink, "open");
        Utils::shareByEmail(subject, body, u"/tmp/ignored"_s, receiver);
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        QCOMPARE(sink.urls.size(), 1);
        const QUrl url = sink.urls.constFirst();
        QCOMPARE(url.scheme(), u"mailto"_s);
        QCOMPARE(url.path(), QString());
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), (std::pair<QString, QString>(u"to"_s, receiver)));
        QCOMPARE(items.at(1), (std::pair<QString, QString>(u"subject"_s, subject)));
        QCOMPARE(items.at(2), (std::pair<QString, QString>(u"body"_s, body)));
    }

    void openNativeDialog() {
        UrlSink sink;
        QDesktopServices::setUrlHandler(u"file"_s, &sink, "open");
        QVERIFY(Utils::openNativeDialog());
        QVERIFY(Utils::openNativeDialog(m_dir.path()));
        QVERIFY(Utils::openNativeDialog(QUrl::fromLocalFile(m_dir.path()).toString()));
        // Only existing local folders: no file, no relative path, no option-looking text.
        QVERIFY(!Utils::openNativeDialog(file(u"plain.txt"_s, "x")));
        QVERIFY(!Utils::openNativeDialog(m_dir.filePath(u"missing"_s)));
        QVERIFY(!Utils::openNativeDialog(u"--help"_s));
        QVERIFY(!Utils::openNativeDialog(u"https://example.org/"_s));
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QCOMPARE(sink.urls, (QList<QUrl>{QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(m_dir.path()),
                                        QUrl::fromLocalFile(m_dir.path())}));
    }

    void clipboardAndCursor() {
        QVERIFY(Utils::copyToClipboard(u"+33 6 12"_s));
        QCOMPARE(Utils::getClipboardText(), u"+33 6 12"_s);
        QVERIFY(!Utils::copyToClipboard(QString()));
        Utils::setGlobalCursor(Qt::PointingHandCursor);
        Utils::setGlobalCursor(Qt::PointingHandCursor);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        Utils::restoreGlobalCursor();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        Utils::setGlobalCursor(Qt::PointingHandCursor);
        Utils::setGlobalCursor(Qt::IBeamCursor);
        Utils::restoreGlobalCursor();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        Utils::restoreGlobalCursor();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void randomIndex() {
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(Utils::getRandomIndex(1), 0);
            QCOMPARE(Utils::getRandomIndex(0), 0);
            const int index = Utils::getRandomIndex(3);
            QVERIFY(index >= 0 && index < 3);
        }
    }

    // --- Countries, with the program's catalogues

    void countryName_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("name");
        const auto platform = [](int c) { return QLocale::territoryToString(QLocale::Territory(c)); };
        QTest::newRow("English text of a catalogue") << u"en"_s << int(QLocale::AmericanSamoa) << u"American Samoa"_s;
        QTest::newRow("English text equal to its id") << u"en"_s << int(QLocale::Afghanistan) << platform(1);
        QTest::newRow("older id") << u"en"_s << 193 << u"Russia"_s;
        QTest::newRow("German") << u"de"_s << int(QLocale::Albania) << u"Albanien"_s;
        QTest::newRow("German, older id") << u"de"_s << 64 << u"Tschechien"_s;
        QTest::newRow("German, last row") << u"de"_s << int(QLocale::Zimbabwe) << u"Simbabwe"_s;
        QTest::newRow("German, same as English") << u"de"_s << int(QLocale::Afghanistan) << platform(1);
        QTest::newRow("French") << u"fr"_s << int(QLocale::UnitedKingdom) << u"Royaume-Uni"_s;
        QTest::newRow("French, older id") << u"fr"_s << 64 << u"Tchéquie"_s;
        QTest::newRow("French, accents") << u"fr"_s << int(QLocale::SaoTomeAndPrincipe) << u"Sao Tomé-et-Principe"_s;
        QTest::newRow("Dutch") << u"nl"_s << int(QLocale::UnitedStates) << u"Verenigde Staten"_s;
        QTest::newRow("Dutch, older id") << u"nl"_s << 193 << u"Rusland"_s;
        QTest::newRow("Dutch, first row") << u"nl"_s << int(QLocale::Afghanistan) << platform(1);
        QTest::newRow("Dutch, no row") << u"nl"_s << 2 << platform(2);
        QTest::newRow("no row: 2") << u"en"_s << 2 << platform(2);
        QTest::newRow("no row: 9") << u"en"_s << 9 << platform(9);
        QTest::newRow("no row: 14") << u"en"_s << 14 << platform(14);
        QTest::newRow("any territory") << u"en"_s << 0 << platform(0);
        QTest::newRow("no catalogue") << QString() << int(QLocale::AmericanSamoa) << platform(5);
    }

    void countryName() {
        QFETCH(QString, catalogue);
        QFETCH(int, country);
        QFETCH(QString, name);
        QTranslator translator;
        if (!catalogue.isEmpty()) {
            QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
            QCoreApplication::installTranslator(&translator);
        }
        QCOMPARE(Utils::getCountryName(QLocale::Country(country)), name);
        QCoreApplication::removeTranslator(&translator);
    }

    void countryCatalogues_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("German") << u"de"_s;
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("French") << u"fr"_s;
        QTest::newRow("Dutch") << u"nl"_s;
    }

    // Every catalogue names every country of the table: none falls back to the English name
    // because its text is missing or unfinished.
    void countryCatalogues() {
        QFETCH(QString, catalogue);
        static const char *const ids[] = {
            "Afghanistan", "Albania", "Algeria", "AmericanSamoa", "Andorra", "Angola", "Anguilla",
            "AntiguaAndBarbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan", "Bahamas",
            "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan",
            "Bolivia", "BosniaAndHerzegowina", "Botswana", "Brazil", "Brunei", "Bulgaria", "BurkinaFaso", "Burundi",
            "Cambodia", "Cameroon", "Canada", "CapeVerde", "CaymanIslands", "CentralAfricanRepublic", "Chad",
            "Chile", "China", "Colombia", "Comoros", "PeoplesRepublicOfCongo", "DemocraticRepublicOfCongo",
            "CookIslands", "CostaRica", "Croatia", "Cuba", "Cyprus", "CzechRepublic", "Denmark", "Djibouti",
            "Dominica", "DominicanRepublic", "Ecuador", "Egypt", "ElSalvador", "EquatorialGuinea", "Eritrea",
            "Estonia", "Swaziland", "Ethiopia", "FalklandIslands", "FaroeIslands", "Fiji", "Finland", "France",
            "FrenchGuiana", "FrenchPolynesia", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar",
            "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "GuineaBissau", "Guinea", "Guyana",
            "Haiti", "Honduras", "HongKong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland",
            "Israel", "Italy", "IvoryCoast", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
            "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein",
            "Lithuania", "Luxembourg", "Macau", "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali",
            "Malta", "MarshallIslands", "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia",
            "Moldova", "Monaco", "Mongolia", "Montenegro", "Montserrat", "Morocco", "Mozambique", "Myanmar",
            "Namibia", "NauruCountry", "Nepal", "Netherlands", "NewCaledonia", "NewZealand", "Nicaragua", "Nigeria",
            "Niger", "Niue", "NorfolkIsland", "NorthernMarianaIslands", "DemocraticRepublicOfKorea", "Norway",
            "Oman", "Pakistan", "Palau", "PalestinianTerritories", "Panama", "PapuaNewGuinea", "Paraguay", "Peru",
            "Philippines", "Poland", "Portugal", "PuertoRico", "Qatar", "Reunion", "Romania", "RussianFederation",
            "Rwanda", "SaintHelena", "SaintKittsAndNevis", "SaintLucia", "SaintPierreAndMiquelon",
            "SaintVincentAndTheGrenadines", "Samoa", "SanMarino", "SaoTomeAndPrincipe", "SaudiArabia", "Senegal",
            "Serbia", "Seychelles", "SierraLeone", "Singapore", "Slovakia", "Slovenia", "SolomonIslands", "Somalia",
            "SouthAfrica", "RepublicOfKorea", "Spain", "SriLanka", "Sudan", "Suriname", "Sweden", "Switzerland",
            "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau", "Tonga",
            "TrinidadAndTobago", "Tunisia", "Turkey", "Turkmenistan", "TurksAndCaicosIslands", "Tuvalu", "Uganda",
            "Ukraine", "UnitedArabEmirates", "UnitedKingdom", "UnitedStates", "Uruguay", "Uzbekistan", "Vanuatu",
            "Venezuela", "Vietnam", "WallisAndFutunaIslands", "Yemen", "Zambia", "Zimbabwe",
        };
        QTranslator translator;
        QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
        QStringList missing;
        for (const char *id : ids) {
            if (translator.translate("country", id).isEmpty())
                missing << QString::fromLatin1(id);
        }
        QCOMPARE(missing, QStringList());
    }

    void catalogueTextsWithCounts_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("English %1") << u"en"_s << 172800 << u"2 days"_s;
        QTest::newRow("English one") << u"en"_s << 86400 << u"one day"_s;
        QTest::newRow("German %n") << u"de"_s << 3 * 604800 << u"3 Wochen"_s;
        QTest::newRow("French %1") << u"fr"_s << 2 * 31104000 << u"2 ans"_s;
        QTest::newRow("Dutch %1") << u"nl"_s << 5 * 2592000 << u"5 maanden"_s;
    }

    // Some catalogues write the count as %n, others as %1: both come out with the number.
    void catalogueTextsWithCounts() {
        QFETCH(QString, catalogue);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QTranslator translator;
        QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(Utils::formatElapsedTime(seconds), text);
        QCoreApplication::removeTranslator(&translator);
    }

    // --- Shared-pointer factory and SDK strings

    void makeQObjectPtrForwardsArgumentsWithoutParent() {
        auto object = Utils::makeQObject_ptr<SafeObject>(QVariant(5));
        QVERIFY(object);
        QCOMPARE(object->getValue(), QVariant(5));
        QCOMPARE(object->parent(), nullptr);
    }

    void lastOwnerDefersDeletion() {
        auto object = Utils::makeQObject_ptr<QObject>();
        QPointer<QObject> alive(object.get());
        object.reset();
        // Deleted through the event loop, not in place.
        QVERIFY(alive);
        QTRY_VERIFY(alive.isNull());
    }

    void releasedInAnotherThreadIsDeletedInItsOwn() {
        QThread worker;
        worker.start();
        auto object = Utils::makeQObject_ptr<QObject>();
        object->moveToThread(&worker);
        std::atomic<QThread *> deletedIn{nullptr};
        connect(
            object.get(), &QObject::destroyed, this,
            [&deletedIn]() { deletedIn = QThread::currentThread(); }, Qt::DirectConnection);
        object.reset(); // the last owner lets go in the test thread
        QTRY_COMPARE(deletedIn.load(), &worker);
        worker.quit();
        QVERIFY(worker.wait(5000));
    }

    // The SDK takes UTF-8; a text outside Latin-1 must survive the round trip.
    void sdkStringRoundTrip() {
        const QString text = QStringLiteral("Zo\u00eb \u041c\u0430\u0448\u0430 \U0001F600");
        const std::string sdk = Utils::appStringToCoreString(text);
        QCOMPARE(QByteArray::fromStdString(sdk), text.toUtf8());
        QCOMPARE(Utils::coreStringToAppString(sdk), text);
        QCOMPARE(Utils::coreStringToAppString(std::string()), QString());
    }

    // --- Links from shown text

    // Only web, mail, phone and SIP links go to the desktop; a file:, script or custom-scheme
    // link from a peer's or a server's text is refused and never reaches a handler.
    void openExternalLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << u"https://example.org/help"_s << true;
        QTest::newRow("http") << u"http://example.org"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://example.org"_s << true;
        QTest::newRow("mailto") << u"mailto:support@example.org"_s << true;
        QTest::newRow("tel") << u"tel:+33612345678"_s << true;
        QTest::newRow("sip") << u"sip:alice@example.org"_s << true;
        QTest::newRow("sips") << u"sips:alice@example.org"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("custom scheme") << u"smb://host/share"_s << false;
        QTest::newRow("web link without host") << u"https:///etc/passwd"_s << false;
        QTest::newRow("relative") << u"/etc/passwd"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void openExternalLink() {
        QFETCH(QString, link);
        QFETCH(bool, allowed);
        QCOMPARE(Utils::isExternalLinkAllowed(link), allowed);
        UrlSink sink;
        const QStringList schemes = {u"http"_s, u"https"_s, u"mailto"_s, u"tel"_s, u"sip"_s, u"sips"_s,
                                     u"file"_s, u"javascript"_s, u"smb"_s};
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        if (!allowed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"link refused"_s));
        QCOMPARE(Utils::openExternalLink(link), allowed);
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.urls.size(), allowed ? 1 : 0);
        if (allowed)
            QCOMPARE(sink.urls.first(), QUrl(link));
    }

    // --- The application behind the facade

    // Without a registered application (QML tests, tools) the facade answers none and acts on
    // nothing, as it must when no application runs.
    void withoutApplicationNothingIsReached() {
        QCOMPARE(IFacadePort::instance(), nullptr);
        CallGui call;
        ConferenceInfoGui meeting;
        QCOMPARE(Utils::getMainWindow(), nullptr);
        QCOMPARE(Utils::getLastActiveWindow(), nullptr);
        QCOMPARE(Utils::getOrCreateCallsWindow(&call), nullptr);
        Utils::openCallsWindow(&call);
        Utils::setupConference(&meeting);
        Utils::showInformationPopup(u"t"_s, u"d"_s);
        Utils::createCall(u"sip:bob@example.org"_s);
        Utils::createGroupCall(u"s"_s, {u"sip:bob@example.org"_s});
        Utils::openContactAtAddress(u"sip:bob@example.org"_s);
        Utils::playDtmf(u"1"_s);
        QCOMPARE(Utils::getDisplayName(u"sip:bob@example.org"_s), nullptr);
        QCOMPARE(Utils::haveAccount(), nullptr);
        QCOMPARE(meeting.property("conferenceInfo"), QVariant());
    }

    // QML hands the calls window a call handle or nothing; any other object counts as none, and
    // a meeting goes to the window only as a meeting handle.
    void callsWindowTakesOnlyCallHandles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("call") << u"call"_s << true;
        QTest::newRow("other object") << u"other"_s << false;
        QTest::newRow("meeting") << u"meeting"_s << false;
        QTest::newRow("none") << QString() << false;
    }
    void callsWindowTakesOnlyCallHandles() {
        QFETCH(QString, kind);
        QFETCH(bool, handedOn);
        RecordingPort port;
        IFacadePort::setInstance(&port);
        CallGui call;
        ConferenceInfoGui meeting;
        QObject other;
        QObject *object = kind == u"call"_s ? static_cast<QObject *>(&call)
                          : kind == u"meeting"_s ? static_cast<QObject *>(&meeting)
                          : kind == u"other"_s   ? &other
                                                 : nullptr;
        QCOMPARE(Utils::getOrCreateCallsWindow(object), &port.callsWindow);
        QCOMPARE(port.callsWindowFor, QList<QObject *>{handedOn ? object : nullptr});
        port.callsWindowFor.clear();
        Utils::openCallsWindow(object);
        QCOMPARE(port.callsWindowFor.size(), handedOn ? 1 : 0);
        Utils::setupConference(object);
        const bool isMeeting = kind == u"meeting"_s;
        QCOMPARE(port.callsWindow.property("conferenceInfo").value<QObject *>(), isMeeting ? object : nullptr);
        IFacadePort::setInstance(nullptr);
    }

    // A call without an encryption of its own takes the user's; a refusal reaches the call list
    // and the main window's error popup.
    void createCallTakesTheChosenEncryption_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("placed");
        const int none = int(TavrelEnums::MediaEncryption::None);
        const int srtp = int(TavrelEnums::MediaEncryption::Srtp);
        const int zrtp = int(TavrelEnums::MediaEncryption::Zrtp);
        QTest::newRow("chosen") << none << srtp;
        QTest::newRow("own") << zrtp << zrtp;
    }
    void createCallTakesTheChosenEncryption() {
        QFETCH(int, asked);
        QFETCH(int, placed);
        RecordingPort port;
        port.chosenEncryption = TavrelEnums::MediaEncryption::Srtp;
        IFacadePort::setInstance(&port);
        Utils::createConferenceCall(u"sip:conf@example.org"_s);
        Utils::createCall(u"sip:bob@example.org"_s, {}, TavrelEnums::MediaEncryption(asked));
        QTRY_COMPARE(port.failed.size(), 2);
        QCOMPARE(port.placedWith, (QList<int>{int(TavrelEnums::MediaEncryption::Srtp), placed}));
        QCOMPARE(port.failed, (QStringList{u"sip:conf@example.org"_s, u"sip:bob@example.org"_s}));
        QCOMPARE(port.mainWindow.popups, 2);
        IFacadePort::setInstance(nullptr);
    }
};

int main(int argc, char *argv[]) {
    // A fixed zone with daylight saving time and a fixed English locale.
    qputenv("TZ", "Europe/Paris");
    tzset();
    QLocale::setDefault(QLocale(u"en_GB"_s));
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ruruutils"_s);
    TestUtils test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Utils.moc"
