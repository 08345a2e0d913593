// Drives the meetings page for its two test programs: the page in a host window over the
// signed-in application on the simulated network with its focus (the conference factory),
// meetings stored by the focus and received ones, items found by object name (popups included)
// and driven by clicks and keys, what the simulated parties and the focus received read back,
// and renders for a person to look at; test thread.
#pragma once

#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/conference/ConferenceInfoList.h"
#include "core/dial/MeetingDial.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/Core.h"
#include "sdk/ParticipantInfo.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/NumberGate.h"
#include "tests/support/PythonIcalendar.h"
#include "tests/support/SignedInAppFixture.h"
#include "tool/predial/PreDialGate.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;
using Decision = PreDialGate::Decision;
using SchedulerState = TavrelEnums::ConferenceSchedulerState;

// Catches what the desktop is asked to open.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class MeetingPageDriver : protected SignedInAppFixture {
protected:
    static inline const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                                             "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                                             "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                             "conference_factory_uri=sip:conference-factory@focus.example.org\n"
                                             "[ui]\nrc_version=10\ndisable_chat_feature=0\ndisable_meetings_feature=0\n";
    static constexpr int kWait = 15000;
    // The focus allocates a meeting over a round of SIP messages: on a loaded machine that took more
    // than kWait.
    static constexpr int kAllocationWait = 60000;
    // Texts of someone else's invitation that markup would turn into something else: bold, a
    // picture fetched from a listener of the test, and a right-to-left override.
    static inline const QString Rlo = QString(QChar(0x202E));
    // A received meeting whose address is an outside number.
    static inline const QString Numbered = u"sip:+33612345678@example.org"_s;

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QObject *m_mainWindow = nullptr;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    Opener m_opener;
    QTcpServer m_listener;
    QString m_renders;
    // The meetings the focus allocated for the user, by subject: their addresses.
    QMap<QString, QString> m_uris;

    // --- Finding and driving

    static QQuickItem *findIn(QQuickItem *from, const QString &name, QQuickItem **hidden) {
        if (!from)
            return nullptr;
        if (from->objectName() == name) {
            if (from->isVisible())
                return from;
            if (!*hidden)
                *hidden = from;
        }
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findIn(child, name, hidden))
                return found;
        return nullptr;
    }
    static QQuickItem *in(QQuickWindow *window, const QString &name) {
        if (!window)
            return nullptr;
        QQuickItem *root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QQuickItem *hidden = nullptr;
        QQuickItem *found = findIn(root, name, &hidden);
        return found ? found : hidden;
    }
    // The shown item of that name in the host window, else a hidden one; popups included.
    QQuickItem *item(const QString &name) { return in(m_window, name); }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    static QList<QQuickItem *> allShown(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> out;
        if (!from)
            return out;
        if (from->objectName() == name && from->isVisible())
            out << from;
        for (QQuickItem *child : from->childItems())
            out << allShown(child, name);
        return out;
    }
    QList<QQuickItem *> allShown(const QString &name) {
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return allShown(root, name);
    }
    static QVariant evalIn(QObject *scope, const QString &script) {
        QQmlExpression expression(qmlContext(scope), scope, script);
        const QVariant value = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return value;
    }
    QVariant eval(const QString &script) { return evalIn(m_window, script); }
    QVariant onPage(const QString &script) { return evalIn(item(u"meetingPage"_s), script); }
    QQuickWindow *callsWindow() { return qobject_cast<QQuickWindow *>(m_app->getCallsWindow()); }
    QVariant evalCalls(const QString &script) { return callsWindow() ? evalIn(callsWindow(), script) : QVariant(); }

    // Whether a stack view holding the item is between two pages: it lets no press through to
    // its pages then, and its animation moves the page's drawing without moving the items.
    static bool inTransition(QQuickItem *item) {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->inherits("QQuickStackView") && up->property("busy").toBool())
                return true;
        return false;
    }
    // Pressed once it is shown, enabled and standing still: a stack view between two pages
    // drops the press, and a layout making room for another moves the target between the press
    // and the release, and a press and release apart are no click.
    // The item is found again at each look: a list makes its rows anew as its meetings change.
    void clickAt(QQuickWindow *window, const std::function<QQuickItem *()> &find, const QString &name,
                 Qt::MouseButton button = Qt::LeftButton) {
        QPointer<QQuickItem> last;
        QRectF lastRect;
        int still = 0;
        QString state = u"not found"_s;
        auto standsStill = [&] {
            QQuickItem *found = find();
            if (!found || !found->isVisible() || !found->isEnabled() || inTransition(found)) {
                state = !found ? u"not found"_s
                               : !found->isVisible() ? u"hidden"_s
                               : !found->isEnabled() ? u"disabled"_s : u"in a stack view's transition"_s;
                still = 0;
                return false;
            }
            const QRectF rect = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
            still = found == last && rect == lastRect ? still + 1 : 0;
            state = u"moving"_s;
            last = found;
            lastRect = rect;
            return still >= 2;
        };
        // Latched: the check ends at the look that found it still, the one whose place is
        // clicked; looking once more (the macro's final check) would move nothing but the verdict.
        bool ready = false;
        QTRY_VERIFY2_WITH_TIMEOUT(ready || (ready = standsStill()),
                                  qPrintable(name + u" to stand still, shown and enabled: "_s + state), kWait);
        QTest::mouseClick(window, button, {}, lastRect.center().toPoint());
    }
    void clickAt(QQuickWindow *window, QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) {
        QVERIFY(target);
        const QPointer<QQuickItem> guarded(target);
        clickAt(window, [guarded] { return guarded.data(); }, target->objectName(), button);
    }
    void click(const QString &name) {
        clickAt(m_window, [&] { return item(name); }, name);
    }
    void activate() {
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void render(const QString &name, QQuickWindow *window = nullptr) {
        QQuickWindow *from = window ? window : m_window;
        QTest::qWait(200); // a frame for the icons and the layout
        const QImage image = from->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_renders + u"/"_s + name + u".png"_s));
    }
    int toastCount() { return eval(u"popupLayout.popupList.length"_s).toInt(); }
    QVariantMap lastToast() {
        return eval(u"(l => l.length ? ({ title: l[l.length - 1].title, description: l[l.length - 1].description,"
                    " isSuccess: l[l.length - 1].isSuccess }) : ({}))(popupLayout.popupList)"_s)
            .toMap();
    }
    void closeToasts() {
        eval(u"while (popupLayout.popupList.length) removeFromPopupLayout(0)"_s);
    }

    // --- The list

    // The subjects of the rows shown, top to bottom ("" for the row standing for today).
    QStringList rowSubjects() {
        return onPage(u"(l => { const out = []; for (let i = 0; i < l.count; ++i) { const g = l.proxy.getAt(i);"
                      " out.push(g && g.core ? g.core.subject : \"\") } return out })(meetingList)"_s)
            .toStringList();
    }
    int rowOf(const QString &subject) { return rowSubjects().indexOf(subject); }
    // The rows built whose month is not the month of the meeting they show, and the month
    // headings drawn over a row of another month: "row: what it reads/the meeting's month".
    QStringList misplacedMonths() {
        QStringList out = onPage(u"(l => { const out = []; for (let i = 0; i < l.count; ++i) { const r = l.itemAtIndex(i);"
                                 " const month = l.proxy.data(l.proxy.index(i, 0), Qt.DisplayRole + 1);"
                                 " if (r && r.ListView.section !== month) out.push(i + \": \" + r.ListView.section + \"/\" + month) }"
                                 " return out })(meetingList)"_s)
                              .toStringList();
        // A heading stands right above the first row of its month: the row whose top is the
        // heading's bottom.
        auto *list = onPage(u"meetingList"_s).value<QQuickItem *>();
        if (!list)
            return out << u"no list"_s;
        const int count = list->property("count").toInt();
        for (QQuickItem *heading : allShown(list, u"meetingMonthHeading"_s)) {
            const qreal bottom = heading->y() + heading->height();
            bool found = false;
            for (int row = 0; row < count && !found; ++row) {
                auto *delegate = onPage(u"meetingList.itemAtIndex(%1)"_s.arg(row)).value<QQuickItem *>();
                if (!delegate || !delegate->isVisible() || qAbs(delegate->y() - bottom) > 0.5)
                    continue;
                found = true;
                const QString month = evalIn(list, u"UtilsCpp.capitalizeWords(proxy.data(proxy.index(%1, 0), Qt.DisplayRole + 1))"_s
                                                         .arg(row))
                                          .toString();
                const QString text = heading->property("text").toString();
                if (text != month)
                    out << u"heading over %1: %2/%3"_s.arg(row).arg(text, month);
            }
            if (!found)
                out << u"heading \"%1\" over no row"_s.arg(heading->property("text").toString());
        }
        return out;
    }
    // The rows built that draw another meeting than the list's at their place, or stand out
    // of the list's order: "row: what it draws/what the list holds there".
    QStringList misdrawnRows() {
        QStringList out;
        auto *list = onPage(u"meetingList"_s).value<QQuickItem *>();
        if (!list)
            return out << u"no list"_s;
        const int count = list->property("count").toInt();
        std::optional<qreal> previousY;
        for (int row = 0; row < count; ++row) {
            auto *delegate = onPage(u"meetingList.itemAtIndex(%1)"_s.arg(row)).value<QQuickItem *>();
            if (!delegate || !delegate->isVisible())
                continue;
            const QString held = onPage(u"(g => g && g.core && g.core.haveModel ? g.core.subject : \"\")"
                                        "(meetingList.proxy.getAt(%1))"_s.arg(row))
                                     .toString();
            QQuickItem *hidden = nullptr;
            QQuickItem *subject = findIn(delegate, u"meetingSubject"_s, &hidden);
            const QString drawn = subject ? subject->property("text").toString() : QString();
            if (drawn != held)
                out << u"%1: %2/%3"_s.arg(row).arg(drawn, held);
            if (delegate->property("index").toInt() != row)
                out << u"%1: at index %2"_s.arg(row).arg(delegate->property("index").toInt());
            if (previousY && delegate->y() <= *previousY)
                out << u"%1: above the row before it"_s.arg(row);
            previousY = delegate->y();
        }
        return out;
    }
    void checkDrawnRows() {
        // The view takes a change of its rows in at its next frame.
        QStringList misdrawn;
        QTRY_VERIFY2_WITH_TIMEOUT((misdrawn = misdrawnRows()).isEmpty(), qPrintable(misdrawn.join(u"; "_s)), kWait);
    }
    // Every row's month is its meeting's, and so is every heading's over a row.
    void checkMonths() {
        const QStringList misplaced = misplacedMonths();
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u"; "_s)));
    }
    QString selectedSubject() {
        return onPage(u"selectedConference && selectedConference.core ? selectedConference.core.subject : \"\""_s).toString();
    }
    QString rightPanel() { return onPage(u"rightCurrentItem ? rightCurrentItem.objectName : \"\""_s).toString(); }
    // The pointer area of the row, scrolled into view.
    QQuickItem *rowArea(const QString &subject) {
        const int row = rowOf(subject);
        if (row < 0)
            return nullptr;
        onPage(u"meetingList.positionViewAtIndex(%1, ListView.Contain)"_s.arg(row));
        QCoreApplication::processEvents();
        auto *delegate = onPage(u"meetingList.itemAtIndex(%1)"_s.arg(row)).value<QQuickItem *>();
        QQuickItem *hidden = nullptr;
        return delegate ? findIn(delegate, u"meetingListRow"_s, &hidden) : nullptr;
    }
    // No scrolling animation runs in the list, it is not flicked and it is not loading.
    bool listStandsStill() {
        return onPage(u"!meetingList.loading && !meetingList.moving && !meetingList.positioning"_s).toBool();
    }
    // The subject of the row drawn as selected ("" for the today row), or "-" for none.
    QString highlightedSubject() {
        return onPage(u"(l => { for (let i = 0; i < l.count; ++i) { const r = l.itemAtIndex(i);"
                      " if (r && r.isSelected && r.haveModel) return r.core.subject } return \"-\" })(meetingList)"_s)
            .toString();
    }
    void selectRow(const QString &subject) {
        QQuickItem *area = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((area = rowArea(subject)), qPrintable(subject), kWait);
        // The list scrolls to the row with an animation: the row is where it will be clicked only
        // once the list stands still, however long the animation takes on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        QTRY_VERIFY2_WITH_TIMEOUT((area = rowArea(subject)), qPrintable(subject), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        clickAt(m_window, [&] { return listStandsStill() ? rowArea(subject) : nullptr; }, u"the row of "_s + subject);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), subject, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kWait);
    }

    // --- Meetings

    // A meeting the user schedules, Ready at the focus, its invitations sent.
    QString schedule(const QString &subject, const QDateTime &start, int minutes, const QStringList &participants) {
        auto meeting = ConferenceInfoCore::create(nullptr);
        meeting->setSubject(subject);
        meeting->setDateTime(start);
        meeting->setDuration(minutes);
        meeting->addParticipants(participants);
        QSignalSpy saved(meeting.get(), &ConferenceInfoCore::dataSaved);
        meeting->save();
        if (!saved.wait(kAllocationWait))
            return {};
        if (!QTest::qWaitFor([&] { return meeting->getConferenceSchedulerState() == SchedulerState::Ready; },
                             kAllocationWait))
            return {};
        return meeting->getUri();
    }
    // A meeting as someone else's invitation left it in the profile.
    void storeReceived(const QString &uri, const QString &subject, const QString &description, const QString &organizer,
                       const QDateTime &start, const QStringList &participants, bool cancelled = false) {
        inSdk([&] {
            auto info = tavrel::ConferenceInfo::create();
            info->setUri(tavrel::Address::parse(uri.toStdString()));
            info->setSubject(subject.toStdString());
            info->setDescription(description.toStdString());
            info->setDateTime(start.toSecsSinceEpoch());
            info->setDuration(45);
            info->setOrganizer(tavrel::Address::parse(organizer.toStdString()));
            std::list<std::shared_ptr<tavrel::ParticipantInfo>> people;
            for (const QString &p : participants)
                people.push_back(tavrel::ParticipantInfo::create(tavrel::Address::parse(p.toStdString())));
            info->setParticipantInfos(people);
            if (cancelled)
                info->setState(tavrel::ConferenceInfo::State::Cancelled);
            tavrel::TestControl::storeMeetingInProfile(m_core, *info);
        });
    }
    int messagesTo(const QString &user) {
        auto p = party(user);
        return inSdk([&] {
            int count = 0;
            for (const auto &request : p->requests())
                count += request.method() == "MESSAGE";
            return count;
        });
    }
    // The party standing for a meeting's address at the focus.
    std::shared_ptr<tavrel::SimulatedCallParty> focusParty(const QString &uri) {
        const QString user = uri.section(u':', 1).section(u'@', 0, 0);
        const QString domain = uri.section(u'@', 1).section(u';', 0, 0);
        return inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user.toStdString(), domain.toStdString());
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
            return party;
        });
    }
    int invitesAt(const std::shared_ptr<tavrel::SimulatedCallParty> &p) {
        return inSdk([&] { return int(p->invites().size()); });
    }
    // The call window once shown, at the size it opens at on the test display: a screen
    // smaller than the window's minimum (the offscreen one) would have its settings panel over
    // the waiting room's buttons.
    void showCallsWindow() {
        QTRY_VERIFY_WITH_TIMEOUT(callsWindow() && callsWindow()->isVisible(), kWait);
        QVERIFY(QTest::qWaitForWindowExposed(callsWindow()));
        callsWindow()->resize(1260, 820);
        QTRY_COMPARE_WITH_TIMEOUT(callsWindow()->size(), QSize(1260, 820), kWait);
    }
    // Every call ended and gone from the call list before the next case begins, also one whose
    // INVITE left before the call list showed it: a case never meets the calls of the one before.
    void endCalls() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        if (callsWindow())
            evalCalls(u"close()"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!callsWindow() || !callsWindow()->isVisible(), kWait);
        waitSdkIdle();
    }
    int callsTo(const QString &uri) {
        int count = 0;
        for (const auto &call : m_app->getCallList()->getSharedList<CallCore>())
            count += call && call->getRemoteAddress() == uri;
        return count;
    }
    static QDateTime today(int hour, int minute) { return QDateTime(QDate::currentDate(), QTime(hour, minute)); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_window, k, modifiers); }
    void typeText(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // The contact row of the picker whose name holds the text.
    QQuickItem *contactRow(const QString &name) {
        for (QQuickItem *row : allShown(u"contactRow"_s))
            if (row->parentItem() && row->parentItem()->property("displayName").toString().contains(name))
                return row;
        return nullptr;
    }
    // Searched for, and clicked once the list shows that search's results: the rows of the
    // previous search are made again under the pointer as the new ones arrive.
    void pick(const QString &name) {
        QQuickItem *search = item(u"participantSearchBar"_s);
        QQuickItem *list = item(u"participantContactList"_s);
        QQuickItem *form = item(u"addParticipantsForm"_s);
        QVERIFY(search && list && form);
        const int before = form->property("selectedParticipantsCount").toInt();
        search->setProperty("rawText", name);
        QTRY_VERIFY2_WITH_TIMEOUT(list->property("searchedText").toString() == name && !list->property("loading").toBool(),
                                  qPrintable(name), kWait);
        QQuickItem *row = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((row = contactRow(name)), qPrintable(name), kWait);
        clickAt(m_window, row);
        QTRY_COMPARE_WITH_TIMEOUT(form->property("selectedParticipantsCount").toInt(), before + 1, kWait);
    }

    // A received meeting whose address is an outside number: the gate judges it.
    void ensureNumbered() {
        if (rowOf(u"Numbered"_s) >= 0)
            return;
        storeReceived(Numbered, u"Numbered"_s, QString(), u"sip:dave@example.org"_s,
                      QDateTime(QDate::currentDate().addDays(3), QTime(11, 0)), {u"sip:alice@example.org"_s});
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Numbered"_s) >= 0, kWait);
        // The reload keeps what the user scheduled.
        QVERIFY(rowOf(u"Review"_s) >= 0);
    }

    // The confirmation just opened: whether it offers the cancel (its delete button named to
    // match); then Back, which deletes nothing.
    void readOfferAndGoBack(bool *offered) {
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        *offered = shown(u"cancelAndDeleteButton"_s);
        QCOMPARE(item(u"deleteOnlyButton"_s)->property("text").toString(), *offered ? u"Delete only"_s : u"Delete"_s);
        click(u"deleteBackButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
    }

    // --- Start and end

    // The signed-in application under its own name (each program its own profile), the host
    // window shown; the window's pre-dial gate goes with the owner.
    void startPage(QObject *owner, const QString &applicationName) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        m_renders = QString::fromUtf8(RURU_RENDER_DIR) + u"/meetings"_s;
        QDir().mkpath(m_renders);
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        startSignedInApp(m_app, applicationName, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, owner);
        PreDialGate::setShared(m_gate);
        for (const QString &user : {u"bob"_s, u"carol"_s})
            party(user);
        QDesktopServices::setUrlHandler(u"file"_s, &m_opener, "open");

        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/MeetingPageTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The page's toasts and the call window's popups go to the application's main window.
        m_mainWindow = m_app->getMainWindow();
        m_app->setMainWindow(m_window);
    }
    void stopPage() {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        if (m_app && m_mainWindow)
            m_app->setMainWindow(m_mainWindow);
        if (m_app)
            endCalls();
        delete m_window;
        m_window = nullptr;
        waitSdkIdle();
        stopCoreModel();
    }
    // Each case starts with no gate rule and no toast.
    void resetCase() {
        m_gate->setRules({});
        closeToasts();
    }
    // Meetings by day: the one the user scheduled today (bob's invitation sent), tomorrow's two
    // (one cancelled, received), and someone else's later on whose texts markup would turn into
    // something else; listed as four rows.
    void seedMeetings() {
        const QDate now = QDate::currentDate();
        m_uris[u"Standup"_s] = schedule(u"Standup"_s, today(0, 5), 30, {u"sip:bob@example.org"_s});
        QVERIFY(m_uris[u"Standup"_s].startsWith(u"sip:conf-"_s));
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), 1, kWait); // bob's invitation
        m_uris[u"Review"_s] = schedule(u"Review"_s, QDateTime(now.addDays(1), QTime(10, 0)), 60,
                                       {u"sip:bob@example.org"_s, u"sip:carol@example.org"_s});
        QVERIFY(!m_uris[u"Review"_s].isEmpty());
        storeReceived(u"sip:conf-old@focus.example.org"_s, u"Old sync"_s, QString(), u"sip:dave@example.org"_s,
                      QDateTime(now.addDays(1), QTime(12, 0)), {u"sip:alice@example.org"_s}, true);
        storeReceived(u"sip:conf-eve@focus.example.org"_s,
                      u"<b>Quarterly</b> <img src=\"http://127.0.0.1:%1/s.png\"> "_s.arg(m_listener.serverPort()) + Rlo + u"gnal"_s,
                      u"<b>Agenda</b> <img src=\"http://127.0.0.1:%1/d.png\"> <a href=\"sip:x@example.org\">link</a> "_s
                              .arg(m_listener.serverPort()) + Rlo + u"txet"_s,
                      u"\"<b>Eve</b> <img src='http://127.0.0.1:%1/o.png'>\" <sip:eve@example.org>"_s.arg(m_listener.serverPort()),
                      QDateTime(now.addDays(2), QTime(9, 0)), {u"sip:eve@example.org"_s, u"sip:alice@example.org"_s,
                                                               u"sip:+33612345678@example.org"_s});
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rowSubjects().size(), 4, kWait);
    }
};
