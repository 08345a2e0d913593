// The do-not-disturb decisions per call and the favourites' ringtone order, over a port of the
// test's own that records what the handler asks of it.
#include "model/dnd/DndIncomingCallHandler.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Keys starting with "f" are favourites' calls, "s" strangers', "n" a caller without a number.
class RecordingPort : public Dnd::DndCallPort {
public:
    bool dnd = true;
    bool ringtoneStarts = true;
    bool withFavorites = true;
    // Filled and emptied by the test's steps alone: declineBusy() reads it but leaves the key in,
    // so a declined call still counts as ringing here until a later step removes it.
    QSet<QString> ringing;
    // Order matters, as the test compares the whole sequence. Questions such as dndEnabled() or
    // isStillRinging() leave no entry, so a row doesn't depend on how often they are asked.
    QStringList trace;

    bool dndEnabled() const override { return dnd; }
    QString countryIso() const override { return u"GB"_s; }
    QStringList callerNumbers(const QString &key) const override {
        if (key.startsWith(u'f'))
            return {u"sip:+44207946000%1@pbx.example.com"_s.arg(key.mid(1))};
        if (key.startsWith(u's'))
            return {u"sip:0161496000%1@pbx.example.com"_s.arg(key.mid(1)), u"<sip:0161496000%1@pbx>"_s.arg(key.mid(1))};
        if (key.startsWith(u'n'))
            return {u"sip:anonymous@anonymous.invalid"_s};
        // Reached by an empty key, as in the row that sends "in:".
        return {};
    }
    QStringList favoriteNumbers() const override {
        if (!withFavorites)
            return {};
        // One favourite each for f1, f2 and f3, every one written differently, after an entry
        // without digits that must match nobody. A key such as f4 would count as a stranger.
        return {u"Reception"_s, u"020 7946 0001"_s, u"sip:02079460002@pbx"_s, u"+44 20 7946 0003"_s};
    }
    bool startRingtone(const QString &key) override {
        trace << u"start "_s + key;
        // The attempt is already in the trace at this point, so a failed start reads the same as a
        // successful one; only the missing R in the arrival's answer tells them apart.
        return ringtoneStarts;
    }
    void stopRingtone() override { trace << u"stop"_s; }
    bool isStillRinging(const QString &key) const override { return ringing.contains(key); }
    void markDnd(const QString &key) override { trace << u"mark "_s + key; }
    bool declineBusy(const QString &key) override {
        trace << u"decline "_s + key;
        return ringing.contains(key);
    }
};

QString flags(const Dnd::IncomingRouting &r) {
    QString out;
    if (r.showNotification)
        out += u'N';
    if (r.favorite)
        out += u'F';
    if (r.decline)
        out += u'D';
    if (r.ringtoneActive)
        out += u'R';
    // The dash keeps an answer without flags visible in the trace.
    return out.isEmpty() ? u"-"_s : out;
}
} // namespace

class TestDndIncomingCallHandler : public QObject {
    Q_OBJECT

private slots:
    void decide_data() {
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<QStringList>("callers");
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<int>("verdict");
        const QStringList ann{u"sip:02079460001@pbx"_s};
        QTest::newRow("off rings a stranger") << false << QStringList{u"sip:999@pbx"_s} << ann << int(Dnd::IncomingVerdict::Ring);
        QTest::newRow("off rings without lists") << false << QStringList() << QStringList() << int(Dnd::IncomingVerdict::Ring);
        // The caller has +44 and the favourite a leading 0: 442079460001 and 02079460001 are the
        // same number under the GB country code that decide() is given.
        QTest::newRow("on rings a favourite") << true << QStringList{u"sip:+442079460001@pbx"_s} << ann
                                              << int(Dnd::IncomingVerdict::RingFavorite);
        QTest::newRow("on declines a stranger") << true << QStringList{u"sip:02079460009@pbx"_s} << ann
                                                << int(Dnd::IncomingVerdict::Decline);
        QTest::newRow("on declines without favourites") << true << ann << QStringList() << int(Dnd::IncomingVerdict::Decline);
    }
    void decide() {
        QFETCH(bool, dnd);
        QFETCH(QStringList, callers);
        QFETCH(QStringList, favorites);
        QFETCH(int, verdict);
        QCOMPARE(int(Dnd::decide(dnd, callers, favorites, u"GB"_s)), verdict);
    }

    // Steps: "in:K" a call arrives (it rings), "left:K" it stops ringing (answered, paused),
    // "end:K" it ends, "decl:K" the deferred decline runs, "gone:K" it stops ringing before
    // the handler hears of it, "dnd:0|1" the switch, "nostart"/"canstart" the ringtone fails
    // or starts, "nofav" no favourites. The trace holds each arrival's answer ("K=" and N
    // notification, F favourite, D decline, R ringtone active; "-" none) and the port's actions.
    void routing_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("trace");
        QTest::newRow("off: usual ringing, nothing kept") << u"dnd:0 in:s1 decl:s1"_s << u"s1=N"_s;
        // The second arrival of the same key replaces the verdict D, so the decline that follows
        // finds nothing to do.
        QTest::newRow("off removes an earlier verdict") << u"in:s1 dnd:0 in:s1 decl:s1"_s << u"s1=D s1=N"_s;
        QTest::newRow("stranger: tagged, then 486") << u"in:s1 decl:s1"_s << u"s1=D mark s1 decline s1"_s;
        // s1 still counts as ringing after the first decline, so it is the handler that must
        // forget the key once it has acted.
        QTest::newRow("declined once") << u"in:s1 decl:s1 decl:s1"_s << u"s1=D mark s1 decline s1"_s;
        QTest::newRow("caller hung up first") << u"in:s1 end:s1 decl:s1"_s << u"s1=D"_s;
        QTest::newRow("answered before the decline") << u"in:s1 left:s1 decl:s1"_s << u"s1=D"_s;
        // The handler isn't told that the call went, so it has to ask the port before tagging;
        // otherwise "mark s1" would appear.
        QTest::newRow("gone before the decline") << u"in:s1 gone:s1 decl:s1"_s << u"s1=D"_s;
        QTest::newRow("caller without number") << u"in:n1 decl:n1"_s << u"n1=D mark n1 decline n1"_s;
        QTest::newRow("no favourites at all") << u"nofav in:f1 decl:f1"_s << u"f1=D mark f1 decline f1"_s;
        QTest::newRow("empty key: nothing") << u"in: decl:"_s << u"=-"_s;
        QTest::newRow("switched on while ringing") << u"dnd:0 in:s1 dnd:1 decl:s1"_s << u"s1=N"_s;
        // The verdict is settled on arrival: turning the switch off later doesn't save the call,
        // just as turning it on later doesn't decline one.
        QTest::newRow("switched off after the decision") << u"in:s1 dnd:0 decl:s1"_s << u"s1=D mark s1 decline s1"_s;
        QTest::newRow("favourite sounds") << u"in:f1"_s << u"start f1 f1=NFR"_s;
        QTest::newRow("favourite without ringtone") << u"nostart in:f1"_s << u"start f1 f1=NF"_s;
        QTest::newRow("favourite never declined") << u"in:f1 decl:f1"_s << u"start f1 f1=NFR"_s;
        QTest::newRow("switched off keeps the ringtone") << u"in:f1 dnd:0"_s << u"start f1 f1=NFR"_s;
        // f2 answers with R though no "start f2" precedes it, because the ringtone is already
        // sounding for f1. Its own start comes only after the stop when f1 leaves.
        QTest::newRow("answered favourite passes it on")
            << u"in:f1 in:f2 left:f1"_s << u"start f1 f1=NFR f2=NFR stop start f2"_s;
        QTest::newRow("ended favourite passes it on") << u"in:f1 in:f2 end:f1"_s << u"start f1 f1=NFR f2=NFR stop start f2"_s;
        QTest::newRow("one gone meanwhile is skipped")
            << u"in:f1 in:f2 in:f3 gone:f2 left:f1"_s << u"start f1 f1=NFR f2=NFR f3=NFR stop start f3"_s;
        QTest::newRow("nobody left to ring") << u"in:f1 in:f2 gone:f2 left:f1"_s << u"start f1 f1=NFR f2=NFR stop"_s;
        // f2 leaves without a stop, since the sound belongs to f1. When f1 goes, no one is waiting
        // and the ringtone just ends.
        QTest::newRow("a waiting favourite leaves quietly")
            << u"in:f1 in:f2 left:f2 left:f1"_s << u"start f1 f1=NFR f2=NFR stop"_s;
        // The start for f2 fails and f3 isn't tried in its place. When f2 leaves, nothing is
        // sounding, so neither a stop nor a start follows, even though starting would work again.
        QTest::newRow("failed head blocks the queue")
            << u"in:f1 in:f2 in:f3 nostart left:f1 canstart left:f2"_s << u"start f1 f1=NFR f2=NFR f3=NFR stop start f2"_s;
        QTest::newRow("a later favourite after a failed one")
            << u"nostart in:f1 canstart in:f2"_s << u"start f1 f1=NF start f2 f2=NFR"_s;
        QTest::newRow("ended twice") << u"in:f1 end:f1 end:f1"_s << u"start f1 f1=NFR stop"_s;
        QTest::newRow("favourite and stranger together")
            << u"in:f1 in:s1 decl:s1 left:f1"_s << u"start f1 f1=NFR s1=D mark s1 decline s1 stop"_s;
    }
    void routing() {
        QFETCH(QString, steps);
        QFETCH(QString, trace);
        // A new port and handler for each row keep rows independent. The port is declared first so
        // that it outlives the handler built on it.
        RecordingPort port;
        Dnd::DndIncomingCallHandler handler(port);
        for (const QString &step : steps.split(u' ')) {
            const QString verb = step.section(u':', 0, 0);
            // A step without a colon, such as "nofav", gives an empty key.
            const QString key = step.section(u':', 1);
            if (verb == u"in"_s) {
                // The call must count as ringing before the handler hears of it, in case it asks
                // during the arrival.
                port.ringing.insert(key);
                // The handler runs before its answer is appended, which is why "start f1" stands
                // ahead of "f1=NFR".
                port.trace << key + u'=' + flags(handler.onIncomingReceived(key));
            } else if (verb == u"left"_s) {
                port.ringing.remove(key);
                handler.onCallLeftRinging(key);
            } else if (verb == u"end"_s) {
                port.ringing.remove(key);
                handler.onCallEnded(key);
            } else if (verb == u"decl"_s) {
                handler.performDecline(key);
            } else if (verb == u"gone"_s) {
                port.ringing.remove(key);
            } else if (verb == u"dnd"_s) {
                port.dnd = key == u"1"_s;
            } else if (verb == u"nostart"_s || verb == u"canstart"_s) {
                port.ringtoneStarts = verb == u"canstart"_s;
            } else if (verb == u"nofav"_s) {
                port.withFavorites = false;
            } else {
                // A mistyped step ends the row as a failure instead of being skipped.
                QFAIL(qPrintable(u"unknown step "_s + step));
            }
        }
        QCOMPARE(port.trace.join(u' '), trace);
    }
};

QTEST_GUILESS_MAIN(TestDndIncomingCallHandler)
#include "tst_DndIncomingCallHandler.moc"
