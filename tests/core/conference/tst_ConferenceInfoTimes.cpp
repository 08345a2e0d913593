// A meeting's times across zones and calendar edges, each case in a child process with its own
// TZ (and, for the edges, a clock set by faketime): a start typed in a zone's skipped hour goes
// forward, a repeated hour is its first occurrence, a start written in one zone reads back at
// the same instant in another; the meetings filter keeps a meeting by its UTC day across a year
// edge, and the today row names the UTC month and the local week just after a local midnight.
// Expected instants were computed with Python's zoneinfo (fold=0), independently of Qt.
#include "core/IGuiApplicationPort.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoList.h"
#include "core/conference/ConferenceInfoProxy.h"
#include "model/conference/ConferenceInfoModel.h"
#include "sdk/ConferenceInfo.h"
#include "tool/Utils.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// --- The child's side: one case, its result as one JSON line on stdout.

// Only what the meetings filter asks of the application: its list; no settings (past meetings
// hidden), no windows.
class ListOnlyPort : public IGuiApplicationPort {
public:
    QObject *getOrCreateCallsWindow(const QVariant &) override { return nullptr; }
    QObject *getCallsWindow() const override { return nullptr; }
    QSharedPointer<CallList> getCallList() const override { return {}; }
    QSharedPointer<AccountList> getOrCreateAccountList() override { return {}; }
    QSharedPointer<CallHistoryList> getCallHistoryList() const override { return {}; }
    void setCallHistoryList(QSharedPointer<CallHistoryList>) override {}
    QMetaObject::Connection onCurrentDateChanged(QObject *, std::function<void()>) override { return {}; }
    QSharedPointer<ConferenceInfoList> getConferenceInfoList() const override { return m_list; }
    void setConferenceInfoList(QSharedPointer<ConferenceInfoList> list) override { m_list = std::move(list); }
    QSharedPointer<ConferenceInfoList> m_list;
};

QSharedPointer<ConferenceInfoCore> meetingAt(const QDateTime &start, int minutes, const QString &subject) {
    auto meeting = QSharedPointer<ConferenceInfoCore>(new ConferenceInfoCore(nullptr), &QObject::deleteLater);
    // Meetings hold local times, as they come from the SDK.
    meeting->setDateTime(start.toLocalTime());
    meeting->setDuration(minutes);
    meeting->setSubject(subject);
    return meeting;
}

// The epoch seconds a start typed as local wall time (in the meeting's zone when given) is
// written with.
QJsonObject writeCase(const QStringList &args) {
    // As the meeting form makes it from its date and time pickers, in the system's zone.
    const QDate date = QDate::fromString(args.value(0).left(10), Qt::ISODate);
    const QTime time = QTime::fromString(args.value(0).mid(11), u"HH:mm"_s);
    const QDateTime typed = Utils::createDateTime(date, time.hour(), time.minute());
    ConferenceInfoCore meeting(nullptr);
    meeting.setDateTime(typed);
    if (const QString zone = args.value(1); !zone.isEmpty()) {
        TimeZoneModel chosen{QTimeZone(zone.toUtf8())};
        meeting.setTimeZoneModel(&chosen);
    }
    const auto info = tavrel::ConferenceInfo::create();
    const auto model = Utils::makeQObject_ptr<ConferenceInfoModel>(info);
    ConferenceInfoCore copy(meeting);
    copy.writeIntoModel(model);
    return {{u"utc"_s, QDateTime::fromSecsSinceEpoch(info->getDateTime(), Qt::UTC).toString(Qt::ISODate)}};
}

// A stored start as the meeting built from it shows it here.
QJsonObject readCase(const QStringList &args) {
    const auto info = tavrel::ConferenceInfo::create();
    info->setDateTime(QDateTime::fromString(args.value(0), Qt::ISODate).toSecsSinceEpoch());
    info->setDuration(30);
    const auto model = Utils::makeQObject_ptr<ConferenceInfoModel>(info);
    ConferenceInfoCore copy(nullptr);
    copy.writeFromModel(model);
    return {{u"local"_s, copy.getDateTimeSystem().toString(u"yyyy-MM-ddTHH:mm"_s)}};
}

// The meetings filter now (the clock faketime set): the subjects it keeps under each filter
// type, and the today row's section texts.
QJsonObject edgesCase(const QStringList &args) {
    ListOnlyPort port;
    IGuiApplicationPort::setInstance(&port);
    QJsonObject out;
    {
        ConferenceInfoProxy proxy;
        QList<QSharedPointer<ConferenceInfoCore>> rows{nullptr};
        for (const QString &spec : args) {
            // subject=startISO/minutes
            const QString subject = spec.section(u'=', 0, 0);
            const QString start = spec.section(u'=', 1).section(u'/', 0, 0);
            const int minutes = spec.section(u'/', 1).toInt();
            rows << meetingAt(QDateTime::fromString(start, Qt::ISODate), minutes, subject);
        }
        // Without an SDK side every reload's hop is dropped: each request still clears the
        // updating flag, so the next one runs instead of waiting for good.
        int updates = 0;
        QObject::connect(port.m_list.get(), &ListProxy::isUpdatingChanged, [&updates] { ++updates; });
        emit port.m_list->lUpdate();
        emit port.m_list->lUpdate();
        out.insert(u"updates"_s, updates);
        port.m_list->resetData(rows);
        QCoreApplication::processEvents();
        auto kept = [&proxy] {
            QJsonArray subjects;
            for (int row = 0; row < proxy.rowCount(); ++row) {
                auto *gui = proxy.data(proxy.index(row, 0)).value<ConferenceInfoGui *>();
                subjects << (gui && gui->getCore() ? gui->getCore()->getSubject() : u"(today)"_s);
                delete gui;
            }
            return subjects;
        };
        proxy.invalidate();
        out.insert(u"none"_s, kept());
        proxy.setFilterType(ConferenceInfoProxy::Future);
        out.insert(u"future"_s, kept());
        const QModelIndex placeholder = port.m_list->index(0, 0);
        out.insert(u"month"_s, port.m_list->data(placeholder, 1).toString());
        out.insert(u"week"_s, port.m_list->data(placeholder, 2).toString());
        out.insert(u"now"_s, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
        port.m_list.reset();
    }
    QCoreApplication::processEvents();
    IGuiApplicationPort::setInstance(nullptr);
    return out;
}

int runChild(const QString &name, const QStringList &args) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QJsonObject result;
    if (name == u"write"_s)
        result = writeCase(args);
    else if (name == u"read"_s)
        result = readCase(args);
    else if (name == u"edges"_s)
        result = edgesCase(args);
    else
        return 2;
    // What went with deleteLater, and what its going released in turn.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    return 0;
}

// --- The test's side.

// The case in a child of this program with the zone, under faketime when a clock is given.
QJsonObject inChild(const QString &zone, const QString &clock, const QString &name, const QStringList &args) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, zone);
    // libfaketime comes before the sanitizer's runtime in the preload order.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
    child.setProcessEnvironment(env);
    QStringList command{QCoreApplication::applicationFilePath(), u"--case"_s, name};
    command << args;
    if (clock.isEmpty())
        child.start(command.takeFirst(), command);
    else
        child.start(u"faketime"_s, QStringList{clock} + command);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        qWarning().noquote() << child.readAllStandardError();
        return {};
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
}

QStringList texts(const QJsonArray &array) {
    QStringList out;
    for (const auto &v : array)
        out << v.toString();
    return out;
}
} // namespace

class TestConferenceInfoTimes : public QObject {
    Q_OBJECT

private slots:
    void written_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meetingZone");
        QTest::addColumn<QString>("utc");
        QTest::newRow("Berlin, skipped hour goes forward") << u"Europe/Berlin"_s << u"2027-03-28T02:30"_s << QString()
                                                         << u"2027-03-28T01:30:00Z"_s;
        QTest::newRow("Berlin, repeated hour: the first") << u"Europe/Berlin"_s << u"2027-10-31T02:30"_s << QString()
                                                         << u"2027-10-31T00:30:00Z"_s;
        QTest::newRow("Lord Howe, half-hour gap") << u"Australia/Lord_Howe"_s << u"2027-10-03T02:15"_s << QString()
                                                  << u"2027-10-02T15:45:00Z"_s;
        QTest::newRow("Lord Howe, half-hour repeat") << u"Australia/Lord_Howe"_s << u"2027-04-04T01:45"_s << QString()
                                                     << u"2027-04-03T14:45:00Z"_s;
        QTest::newRow("St John's, gap") << u"America/St_Johns"_s << u"2027-03-14T02:30"_s << QString()
                                        << u"2027-03-14T06:00:00Z"_s;
        QTest::newRow("St John's, repeated hour") << u"America/St_Johns"_s << u"2027-11-07T01:30"_s << QString()
                                                  << u"2027-11-07T04:00:00Z"_s;
        QTest::newRow("Kathmandu, quarter-hour offset") << u"Asia/Kathmandu"_s << u"2027-06-10T09:00"_s << QString()
                                                        << u"2027-06-10T03:15:00Z"_s;
        QTest::newRow("Kolkata") << u"Asia/Kolkata"_s << u"2027-06-10T09:00"_s << QString() << u"2027-06-10T03:30:00Z"_s;
        // The meeting's zone, not the system's, reads the typed time.
        QTest::newRow("UTC system, meeting in Berlin's gap") << u"UTC"_s << u"2027-03-28T02:30"_s << u"Europe/Berlin"_s
                                                             << u"2027-03-28T01:30:00Z"_s;
        QTest::newRow("Kolkata system, meeting in St John's") << u"Asia/Kolkata"_s << u"2027-06-10T09:00"_s
                                                              << u"America/St_Johns"_s << u"2027-06-10T11:30:00Z"_s;
    }
    void written() {
        QFETCH(QString, zone);
        QFETCH(QString, typed);
        QFETCH(QString, meetingZone);
        QFETCH(QString, utc);
        QStringList args{typed};
        if (!meetingZone.isEmpty())
            args << meetingZone;
        QCOMPARE(inChild(zone, {}, u"write"_s, args).value("utc").toString(), utc);
    }

    // Written in one zone, read in another: the same instant, in the reader's local time.
    void readElsewhere_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Kolkata to St John's") << u"Asia/Kolkata"_s << u"America/St_Johns"_s << u"2027-06-10T09:00"_s
                                              << u"2027-06-10T01:00"_s;
        QTest::newRow("Kathmandu to Lord Howe") << u"Asia/Kathmandu"_s << u"Australia/Lord_Howe"_s
                                                << u"2027-01-15T23:30"_s << u"2027-01-16T04:45"_s;
        QTest::newRow("Berlin to UTC") << u"Europe/Berlin"_s << u"UTC"_s << u"2027-12-31T23:30"_s
                                       << u"2027-12-31T22:30"_s;
    }
    void readElsewhere() {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const QString utc = inChild(writer, {}, u"write"_s, {typed}).value("utc").toString();
        QVERIFY(!utc.isEmpty());
        QCOMPARE(inChild(reader, {}, u"read"_s, {utc}).value("local").toString(), shown);
    }

    // The filter by UTC day and the today row's sections, with the clock at an edge.
    void edges_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QStringList>("meetings");
        QTest::addColumn<QStringList>("none");
        QTest::addColumn<QStringList>("future");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("week");
        // 00:30 UTC on New Year's day: the one that started at 00:10 stays though it ended, the
        // one still running since 23:50 yesterday goes; a meeting of no length never shows.
        QTest::newRow("year edge, UTC")
            << u"UTC"_s << u"2027-01-01 00:30:00"_s
            << QStringList{u"early=2027-01-01T00:10:00Z/10"_s, u"running=2026-12-31T23:50:00Z/120"_s,
                           u"later=2027-01-05T10:00:00Z/30"_s, u"empty=2027-01-02T10:00:00Z/0"_s}
            << QStringList{u"early"_s, u"later"_s} << QStringList{u"later"_s} << u"January"_s << u"1-3 Jan"_s;
        // Ten past midnight on 1 July in Kolkata is still 30 June in UTC: the today row names
        // June, its week the local 1 July; the meeting of 30 June 23:30 local is kept (today in
        // UTC) and sorts before the today row (its UTC day is before the local one).
        QTest::newRow("month edge ahead of UTC")
            << u"Asia/Kolkata"_s << u"2027-07-01 00:10:00"_s
            << QStringList{u"lastnight=2027-06-30T18:00:00Z/20"_s, u"tomorrow=2027-07-02T04:00:00Z/30"_s}
            << QStringList{u"lastnight"_s, u"(today)"_s, u"tomorrow"_s} << QStringList{u"(today)"_s, u"tomorrow"_s}
            << u"June"_s << u"1-4 Jul"_s;
        // Nothing today: the today row shows between the past and the future.
        QTest::newRow("midnight, Berlin, nothing today")
            << u"Europe/Berlin"_s << u"2027-03-16 00:00:30"_s
            << QStringList{u"next=2027-03-17T08:00:00Z/30"_s}
            << QStringList{u"(today)"_s, u"next"_s} << QStringList{u"(today)"_s, u"next"_s} << u"March"_s
            << u"15-21 Mar"_s;
    }
    void edges() {
        QFETCH(QString, zone);
        QFETCH(QString, clock);
        QFETCH(QStringList, meetings);
        QFETCH(QStringList, none);
        QFETCH(QStringList, future);
        QFETCH(QString, month);
        QFETCH(QString, week);
        const QJsonObject out = inChild(zone, clock, u"edges"_s, meetings);
        QVERIFY2(!out.isEmpty(), "the child did not answer");
        QVERIFY2(out.value("now").toString().startsWith(QString(clock).replace(u' ', u'T').left(13)),
                 qPrintable(out.value("now").toString()));
        QCOMPARE(texts(out.value("none").toArray()), none);
        QCOMPARE(texts(out.value("future").toArray()), future);
        QCOMPARE(out.value("month").toString(), month);
        QCOMPARE(out.value("week").toString(), week);
        QCOMPARE(out.value("updates").toInt(), 4);
    }
};

int main(int argc, char *argv[]) {
    if (argc >= 3 && qstrcmp(argv[1], "--case") == 0) {
        QGuiApplication app(argc, argv);
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runChild(QString::fromLocal8Bit(argv[2]), args);
    }
    QCoreApplication app(argc, argv);
    TestConferenceInfoTimes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConferenceInfoTimes.moc"
