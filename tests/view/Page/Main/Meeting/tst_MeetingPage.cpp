// The meetings page in a host window over the signed-in application on the simulated network,
// with its focus (the conference factory): meetings stored by the focus and received ones,
// driven by objectName, clicks and keys, checked by what the user sees (panels, dialog, toasts,
// the clipboard), what the simulated parties and the focus receive (invitations, INVITEs) and
// what the desktop is asked to open; each main state is rendered for a person to look at.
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

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "conference_factory_uri=sip:conference-factory@focus.example.org\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\ndisable_meetings_feature=0\n";
constexpr int kWait = 15000;
// The focus allocates a meeting over a round of SIP messages: on a loaded machine that took more
// than kWait.
constexpr int kAllocationWait = 60000;
// Texts of someone else's invitation that markup would turn into something else: bold, a
// picture fetched from a listener of the test, and a right-to-left override.
const QString Rlo = QString(QChar(0x202E));
// A received meeting whose address is an outside number.
const QString Numbered = u"sip:+33612345678@example.org"_s;
} // namespace

// Catches what the desktop is asked to open.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestMeetingPage : public QObject, private SignedInAppFixture {
    Q_OBJECT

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
        QTRY_VERIFY2_WITH_TIMEOUT(standsStill(), qPrintable(name + u" to stand still, shown and enabled: "_s + state), kWait);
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

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        m_renders = QString::fromUtf8(RURU_RENDER_DIR) + u"/meetings"_s;
        QDir().mkpath(m_renders);
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        startSignedInApp(m_app, u"rurumeetingpage"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, this);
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
    void cleanupTestCase() {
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
    void init() {
        m_gate->setRules({});
        closeToasts();
    }

    // No meeting: only the row standing for today; the right pane shows the empty state with
    // its button, the search row stays, no "No meeting" line under it.
    void emptyPage() {
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"meetingList.count"_s).toInt(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"listHasNoItem"_s).toBool(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"showDefaultItem"_s).toBool(), kWait);
        QVERIFY(shown(u"noItemButton"_s));
        QVERIFY(shown(u"meetingSearchBar"_s));
        QVERIFY(!shown(u"meetingEmptyText"_s));
        QVERIFY(shown(u"meetingNoMeetingToday"_s));
        QVERIFY(allShown(u"meetingListRow"_s).isEmpty()); // the placeholder takes no pointer
        // A search that finds nothing: no row, "No result…", and no empty state meanwhile.
        activate();
        QQuickItem *search = item(u"meetingSearchBar"_s);
        search->setProperty("rawText", u"zz"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"meetingList.count"_s).toInt(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"meetingEmptyText"_s), kWait);
        QCOMPARE(item(u"meetingEmptyText"_s)->property("text").toString(), u"No result…"_s);
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        QVERIFY(shown(u"meetingSearchBar"_s));
        search->setProperty("rawText", QString());
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"showDefaultItem"_s).toBool(), kWait);
        render(u"page-empty"_s);
    }

    // Meetings by day: the one the user scheduled today, tomorrow's two (one cancelled), a
    // received one later on. Sections, the today marker, the order; go-to-today and the keys.
    void listByDay() {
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
        const QStringList rows = rowSubjects();
        QCOMPARE(rows.at(0), u"Standup"_s);
        QCOMPARE(rows.mid(1, 2), (QStringList{u"Review"_s, u"Old sync"_s}));
        QVERIFY(rows.at(3).startsWith(u"<b>Quarterly</b>"_s));
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        QVERIFY(onPage(u"meetingList.haveCurrentDate"_s).toBool());
        // Today's circle is filled, on today's row only.
        int filled = 0;
        for (QQuickItem *circle : allShown(u"meetingDayCircle"_s))
            filled += circle->property("today").toBool();
        QCOMPARE(filled, 1);
        // Tomorrow's second meeting has no day column of its own; the cancelled one reads so.
        QCOMPARE(allShown(u"meetingDayColumn"_s).size(), 3);
        QVERIFY(allShown(u"meetingTimeLine"_s).at(2)->property("text").toString() == u"Meeting canceled"_s);
        QVERIFY(!allShown(u"meetingMonthHeading"_s).isEmpty());
        QVERIFY(!allShown(u"meetingWeekLabel"_s).isEmpty());

        // Go to today selects today's meeting and shows its details.
        click(u"goToTodayButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Standup"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kWait);
        render(u"page-sections-today"_s);

        // A focused row's Down skips nothing but selects no cancelled meeting; Enter on a
        // cancelled one selects nothing.
        activate();
        QQuickItem *standup = rowArea(u"Standup"_s);
        QVERIFY(standup);
        standup->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Review"_s, kWait);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(rowArea(u"Old sync"_s)->hasActiveFocus(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(selectedSubject(), u"Review"_s);
        // Tab reaches the list at one row only: the first meeting at or after the current row.
        QCOMPARE(onPage(u"meetingList.tabStopIndex"_s).toInt(), rowOf(u"Review"_s));
    }

    // The details as the organizer: edit shown, the organizer tag on the user's row only; as a
    // guest of someone else's meeting: no edit, texts shown as written, nothing fetched.
    void detailsOrganizerAndGuest() {
        selectRow(u"Review"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editMeetingButton"_s), kWait);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), u"Review"_s);
        QCOMPARE(item(u"meetingLinkButton"_s)->property("text").toString(), m_uris[u"Review"_s]);
        QTRY_COMPARE_WITH_TIMEOUT(allShown(u"meetingDetailParticipantRow"_s).size(), 3, kWait);
        QCOMPARE(allShown(u"meetingOrganizerTag"_s).size(), 1);
        QVERIFY(shown(u"meetingJoinButton"_s));
        render(u"details-organizer"_s);

        const QString hostile = rowSubjects().at(3);
        selectRow(hostile);
        QTest::qWait(300);
        QVERIFY(!shown(u"editMeetingButton"_s));
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), hostile);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem *description = item(u"meetingDetailDescription"_s);
        QVERIFY(description->isVisible());
        QVERIFY(description->property("text").toString().startsWith(u"<b>Agenda</b> <img"_s));
        QCOMPARE(description->property("textFormat").toInt(), int(Qt::PlainText));
        for (QQuickItem *subject : allShown(u"meetingSubject"_s))
            QCOMPARE(subject->property("textFormat").toInt(), int(Qt::PlainText));
        QTRY_COMPARE_WITH_TIMEOUT(allShown(u"meetingDetailParticipantRow"_s).size(), 3, kWait);
        render(u"details-guest"_s);
        // Nothing asked the loopback listener for a picture.
        QTest::qWait(500);
        QVERIFY(!m_listener.hasPendingConnections());

        // Privacy, switched live: the number among the names and in the address is masked.
        // The names' digits, whatever the number's presentation.
        auto names = [&] {
            QString digits;
            for (QQuickItem *name : allShown(u"meetingDetailParticipantName"_s))
                for (const QChar c : name->property("text").toString())
                    if (c.isDigit())
                        digits += c;
            return digits;
        };
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(u"612345678"_s), kWait);
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY_WITH_TIMEOUT(!names().contains(u"612345678"_s), kWait);
        render(u"details-guest-privacy"_s);
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(u"612345678"_s), kWait);
    }

    // Copy puts the raw address on the clipboard with its toast; export hands the desktop a
    // file Python's icalendar reads; a file that cannot be written is told as such.
    void copyAndExport() {
        selectRow(u"Review"_s);
        m_app->getSettings()->setPrivacyMode(true);
        QGuiApplication::clipboard()->clear();
        click(u"meetingCopyAddressButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), m_uris[u"Review"_s], kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lastToast().value(u"description"_s).toString(), u"Meeting URI copied"_s, kWait);
        m_app->getSettings()->setPrivacyMode(false);

        m_opener.opened.clear();
        click(u"calendarPlusButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, kWait);
        QFile file(m_opener.opened.first().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject read = readWithPythonIcalendar(file.readAll());
        QCOMPARE(read.value(u"summary"_s).toString(), u"Review"_s);
        QVERIFY(read.value(u"url"_s).toString().contains(m_uris[u"Review"_s].mid(4)) ||
                read.value(u"location"_s).toString().contains(m_uris[u"Review"_s].mid(4)));
        QCOMPARE(read.value(u"attendees"_s).toArray().size(), 3);
        const QString path = file.fileName();
        file.close();

        // A folder where the file goes: nothing opened, the failure told.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + u"/blocked"_s));
        closeToasts();
        m_opener.opened.clear();
        click(u"calendarPlusButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(toastCount(), 1, kWait);
        QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"The calendar file could not be written"_s);
        QCOMPARE(m_opener.opened.size(), 0);
        QVERIFY(QDir(path).removeRecursively());
    }

    // "Call the address": through the window's gate, which judges an outside number; a refused
    // one places nothing and says why.
    void callTheAddress_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("the focus's meeting") << u"Review"_s << false;
        QTest::newRow("an outside number") << u"Numbered"_s << false;
        QTest::newRow("an outside number on the do-not-call list") << u"Numbered"_s << true;
    }
    void callTheAddress() {
        QFETCH(QString, subject);
        QFETCH(bool, blocked);
        ensureNumbered();
        selectRow(subject);
        const QString uri = subject == u"Review"_s ? m_uris[subject] : Numbered;
        auto target = focusParty(uri);
        const int before = invitesAt(target);
        if (blocked)
            m_gate->setRules({{u"33612345678"_s, Decision::BlockDnc}});
        click(u"meetingLinkButton"_s);
        if (blocked) {
            QTRY_COMPARE_WITH_TIMEOUT(toastCount(), 1, kWait);
            QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
            QTest::qWait(300);
            QCOMPARE(invitesAt(target), before);
            QCOMPARE(m_app->getCallList()->rowCount(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(invitesAt(target), before + 1, kWait);
            // The call in the list is this case's own, to the address called.
            QTRY_COMPARE_WITH_TIMEOUT(callsTo(uri), 1, kWait);
            QCOMPARE(m_app->getCallList()->rowCount(), 1);
        }
        endCalls();
    }

    // Only a SIP address is dialled, whatever the meeting holds.
    void meetingAddressSchemes_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("dialled");
        QTest::newRow("sip") << u"sip:conf-x@focus.example.org"_s << true;
        QTest::newRow("sips, upper case") << u"SIPS:conf-x@focus.example.org"_s << true;
        QTest::newRow("tel") << u"tel:+33612345678"_s << false;
        QTest::newRow("http") << u"http://127.0.0.1/join"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("scheme only") << u"sip:"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void meetingAddressSchemes() {
        QFETCH(QString, uri);
        QFETCH(bool, dialled);
        QCOMPARE(MeetingDial::isMeetingAddress(uri), dialled);
    }

    // The dialog: two buttons for a meeting the user may not cancel, three for one they may;
    // Back and Escape request nothing; "Cancel and delete" sends the cancel to the invited and
    // removes the meeting; a row's own popup deletes without touching the selection.
    void cancelAndDelete() {
        // Opened from the details of the user's meeting, before the organizer check answered or after.
        selectRow(u"Standup"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editMeetingButton"_s), kWait);
        click(u"meetingOptionsButton"_s);
        click(u"meetingDetailDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(shown(u"cancelAndDeleteButton"_s));
        QCOMPARE(item(u"deleteOnlyButton"_s)->property("text").toString(), u"Delete only"_s);
        render(u"dialog-cancel-and-delete"_s);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QCOMPARE(rowOf(u"Standup"_s), 0);

        const int bobBefore = messagesTo(u"bob"_s);
        click(u"meetingOptionsButton"_s);
        click(u"meetingDetailDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        click(u"cancelAndDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QCOMPARE(rightPanel(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 1, kWait); // the cancel
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(u"Standup"_s), -1, kWait);
        // Once its row has gone, the meeting that moved up into its place is not selected in
        // its stead: nothing is, and the right side stays empty.
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkDrawnRows(); // the view has taken the removal in
        QCOMPARE(selectedSubject(), QString());
        QCOMPARE(highlightedSubject(), u"-"_s);
        QCOMPARE(rightPanel(), QString());

        // The received meeting, from its row's popup by keyboard, while Review is selected.
        selectRow(u"Review"_s);
        const QString hostile = rowSubjects().last();
        QQuickItem *area = rowArea(hostile);
        QVERIFY(area);
        activate();
        area->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"meetingDeleteButton"_s), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"meetingDeleteButton"_s)->hasActiveFocus(), kWait);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(!shown(u"cancelAndDeleteButton"_s));
        QCOMPARE(item(u"deleteOnlyButton"_s)->property("text").toString(), u"Delete"_s);
        render(u"dialog-delete"_s);
        click(u"deleteBackButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(rowOf(hostile) >= 0);
        clickAt(m_window, [&] { return listStandsStill() ? rowArea(hostile) : nullptr; }, u"the row of "_s + hostile,
                Qt::RightButton);
        click(u"meetingDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        click(u"deleteOnlyButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(hostile), -1, kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
    }

    // Join opens the waiting room in the call window; with the microphone switched off there,
    // the INVITE reaches the meeting's address at the focus and the call starts muted.
    void joinThroughWaitingRoom() {
        selectRow(u"Review"_s);
        click(u"meetingJoinButton"_s);
        showCallsWindow();
        QTRY_COMPARE_WITH_TIMEOUT(evalCalls(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s, kWait);
        QQuickItem *subject = in(callsWindow(), u"waitingRoomSubject"_s);
        QTRY_COMPARE_WITH_TIMEOUT(subject->property("text").toString(), u"Review"_s, kWait);
        QQuickItem *micro = in(callsWindow(), u"waitingRoomMicroButton"_s);
        render(u"waiting-room-micro-on"_s, callsWindow());
        clickAt(callsWindow(), micro);
        QTRY_VERIFY_WITH_TIMEOUT(micro->property("checked").toBool(), kWait);
        QCOMPARE(in(callsWindow(), u"waitingRoom"_s)->property("microEnabled").toBool(), false);
        render(u"waiting-room-micro-off"_s, callsWindow());
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomSettingsButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(evalCalls(u"rightPanel.visible"_s).toBool(), kWait);
        render(u"waiting-room-settings"_s, callsWindow());

        auto focus = focusParty(m_uris[u"Review"_s]);
        const int before = invitesAt(focus);
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomJoinButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!evalCalls(u"rightPanel.visible"_s).toBool(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(invitesAt(focus), before + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        const auto call = m_app->getCallList()->getSharedList<CallCore>().first();
        QCOMPARE(call->getRemoteAddress(), m_uris[u"Review"_s]);
        QTRY_VERIFY_WITH_TIMEOUT(call->getMicrophoneMuted(), kWait);
        QVERIFY(inSdk([&] { return m_core->getCurrentCall() && m_core->getCurrentCall()->getMicrophoneMuted(); }));
        endCalls();
    }

    // The gate decides the join too: a meeting at a blocked outside number places nothing.
    void joinRefusedByTheGate() {
        ensureNumbered();
        selectRow(u"Numbered"_s);
        // The address shown is an outside number: masked in privacy mode, switched live.
        QQuickItem *address = item(u"meetingLinkButton"_s);
        QVERIFY(address);
        QCOMPARE(address->property("text").toString(), Numbered);
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY_WITH_TIMEOUT(!address->property("text").toString().contains(u"612345678"_s), kWait);
        QVERIFY(!address->property("text").toString().isEmpty());
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_COMPARE_WITH_TIMEOUT(address->property("text").toString(), Numbered, kWait);
        m_gate->setRules({{u"33612345678"_s, Decision::BlockDnc}});
        auto focus = focusParty(Numbered);
        const int before = invitesAt(focus);
        click(u"meetingJoinButton"_s);
        showCallsWindow();
        QTRY_COMPARE_WITH_TIMEOUT(evalCalls(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s, kWait);
        // The refusal is told in a window of the application: the call window's or the main one's.
        auto refusals = [&] {
            return evalCalls(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt()
                   + eval(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt();
        };
        const int refusedBefore = refusals();
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomJoinButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(refusals(), refusedBefore + 1, kWait);
        QTest::qWait(300);
        QCOMPARE(invitesAt(focus), before);
        QCOMPARE(m_app->getCallList()->rowCount(), 0);
        // Cancel on the joining page leaves the window with no call.
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomCancelJoinButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!callsWindow() || !callsWindow()->isVisible(), kWait);
        endCalls();
    }

    // A meeting made through the forms: subject typed, the day picked in the calendar by keys,
    // the start typed, another zone chosen, participants picked; it shows selected in the list
    // once the focus allocated it, and the invited got it (the one without a phone is told).
    // Edited, it is sent again.
    void createAndEditThroughForms() {
        storeContact(u"Bob Martin"_s, u"sip:bob@example.org"_s);
        storeContact(u"Dave Stone"_s, u"sip:dave@example.org"_s);
        const int bobBefore = messagesTo(u"bob"_s);
        activate();
        click(u"newMeetingButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.objectName"_s).toString(), u"createConf"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), QString(), kWait);
        QQuickItem *title = item(u"meetingTitleField"_s);
        QVERIFY(title);
        title->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(title->hasActiveFocus(), kWait);
        typeText(u"Kick-off"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.subject"_s).toString(), u"Kick-off"_s, kWait);

        // Tomorrow, by keys in the calendar.
        QQuickItem *day = item(u"meetingStartDate"_s);
        QVERIFY(day);
        day->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QQuickItem *calendar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((calendar = item(u"calendar"_s)) && calendar->isVisible(), kWait);
        QTest::qWait(300);
        render(u"form-calendar-open"_s);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!(calendar = item(u"calendar"_s)) || !calendar->isVisible(), kWait);
        const QDate tomorrow = QDate::currentDate().addDays(1);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.dateTime"_s).toDateTime().date(), tomorrow, kWait);

        // The start typed: the end follows an hour later.
        QQuickItem *startBox = item(u"meetingStartHour"_s);
        QVERIFY(startBox);
        QQuickItem *hidden = nullptr;
        QQuickItem *startInput = findIn(startBox, u"timeInput"_s, &hidden);
        QVERIFY(startInput || hidden);
        (startInput ? startInput : hidden)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(u"1430"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.dateTime"_s).toDateTime(),
                                  QDateTime(tomorrow, QTime(14, 30)), kWait);
        QCOMPARE(onPage(u"leftCurrentItem.conferenceInfoGui.core.duration"_s).toInt(), 60);

        // Another zone.
        QQuickItem *zone = item(u"meetingTimeZone"_s);
        QVERIFY(zone);
        const int zoneBefore = zone->property("currentIndex").toInt();
        clickAt(m_window, zone);
        QTRY_VERIFY_WITH_TIMEOUT(zone->property("popup").value<QObject *>()->property("opened").toBool(), kWait);
        key(zoneBefore > 0 ? Qt::Key_Up : Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!zone->property("popup").value<QObject *>()->property("opened").toBool(), kWait);
        QVERIFY(zone->property("currentIndex").toInt() != zoneBefore);

        // Participants: Bob and Dave (who has no phone on the network).
        click(u"addParticipantsButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addParticipantsPanel"_s), kWait);
        pick(u"Bob"_s);
        pick(u"Dave"_s);
        QVERIFY(item(u"addParticipantsForm"_s));
        QTRY_COMPARE_WITH_TIMEOUT(item(u"addParticipantsForm"_s)->property("selectedParticipantsCount").toInt(), 2, kWait);
        render(u"form-add-participants"_s);
        click(u"addParticipantsApplyButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addParticipantsPanel"_s), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.participantCount"_s).toInt(), 2, kWait);
        render(u"form-new"_s);

        closeToasts();
        click(u"newMeetingCreateButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.objectName"_s).toString(), u"listLayout"_s,
                                  kAllocationWait); // the focus allocates it first
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Kick-off"_s) >= 0, kWait);
        // The list selects the meeting just made, and keeps it through the reloads that follow.
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Kick-off"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedSubject(), u"Kick-off"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kWait);
        const QString uri = onPage(u"selectedConference.core.uri"_s).toString();
        QVERIFY2(uri.startsWith(u"sip:conf-"_s) && uri.endsWith(u"@focus.example.org"_s), qPrintable(uri));
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 1, kWait);
        // Dave's invitation did not go: a toast names him.
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"popupLayout.popupList.some(p => p.description.indexOf(\"sip:dave@example.org\") >= 0"
                                      " && !p.isSuccess)"_s).toBool(), kWait);

        // Edited: the subject changed in the header, saved, sent again.
        click(u"editMeetingButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"editConf"_s, kWait);
        QVERIFY(!onPage(u"leftCurrentItem.enabled"_s).toBool());
        QQuickItem *editTitle = item(u"editMeetingTitleField"_s);
        QVERIFY(editTitle);
        editTitle->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(editTitle->hasActiveFocus(), kWait);
        key(Qt::Key_End);
        typeText(u" 2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"selectedConference.core.subject"_s).toString(), u"Kick-off 2"_s, kWait);
        render(u"form-edit"_s);
        click(u"editMeetingSaveButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kAllocationWait); // the focus updates it first
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Kick-off 2"_s) >= 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Kick-off 2"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedSubject(), u"Kick-off 2"_s, kWait);
    }

    // A reload makes new objects for every meeting and may move the selected one to another
    // row: the same meeting stays selected, drawn so, with its details.
    void selectionSurvivesReload() {
        selectRow(u"Review"_s);
        const int before = rowOf(u"Review"_s);
        // A meeting sorted in front of it: Review moves a row down.
        storeReceived(u"sip:conf-early@focus.example.org"_s, u"Early bird"_s, QString(), u"sip:dave@example.org"_s,
                      QDateTime(QDate::currentDate().addDays(1), QTime(7, 0)), {u"sip:alice@example.org"_s});
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(u"Review"_s), before + 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QCOMPARE(highlightedSubject(), u"Review"_s);
        QCOMPARE(onPage(u"meetingList.currentIndex"_s).toInt(), before + 1);
        QCOMPARE(rightPanel(), u"meetingDetail"_s);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), u"Review"_s);
        // And through a plain reload of the same rows.
        QSignalSpy reset(m_app->getConferenceInfoList().get(), &QAbstractItemModel::modelReset);
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(reset.count() > 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QCOMPARE(highlightedSubject(), u"Review"_s);
    }

    // Narrow and wide, with details shown.
    void narrowAndWide() {
        selectRow(u"Review"_s);
        const QSize size = m_window->size();
        m_window->resize(900, 640);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 900, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        render(u"page-narrow"_s);
        m_window->resize(1600, 900);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 1600, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        render(u"page-wide"_s);
        m_window->resize(size);
    }

    // A search by subject keeps the matching meetings only.
    // Cleared, the list shows every meeting again, once each, in order, under the right months.
    void search() {
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        const QStringList all = rowSubjects();
        item(u"meetingSearchBar"_s)->setProperty("rawText", u"revi"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rowSubjects(), QStringList{u"Review"_s}, kWait);
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        checkDrawnRows();
        if (QTest::currentTestFailed())
            return;
        item(u"meetingSearchBar"_s)->setProperty("rawText", QString());
        QTRY_COMPARE_WITH_TIMEOUT(rowSubjects(), all, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        checkDrawnRows();
        render(u"page-search-cleared"_s);
    }

    // The first page holds about two view heights of rows, never fewer than 20, and grows by half of it.
    void paging_data() {
        QTest::addColumn<double>("rowUnits");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("step");
        QTest::newRow("10 rows high") << 10.0 << 20 << 10;
        QTest::newRow("16 rows high") << 16.0 << 32 << 16;
        QTest::newRow("12.25 rows high") << 12.25 << 25 << 12;
        QTest::newRow("3 rows high") << 3.0 << 20 << 10;
    }
    void paging() {
        QFETCH(double, rowUnits);
        QFETCH(int, first);
        QFETCH(int, step);
        const double unit = eval(u"sizedList.rowUnit"_s).toDouble();
        eval(u"sizedList.height = %1"_s.arg(rowUnits * unit));
        QCOMPARE(eval(u"sizedList.proxy.initialDisplayItems"_s).toInt(), first);
        QCOMPARE(eval(u"sizedList.proxy.displayItemsStep"_s).toInt(), step);
    }

    // Whether the confirmation offers to cancel before deleting: from a row's popup, only for
    // the user's own meeting, not cancelled, that ends today or later; from the details' entry,
    // for the user's own meeting that is not cancelled (a cancelled one cannot be selected).
    // Last of the cases: the meetings stored here stand among the others' rows.
    void offeredCancel_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("fromRow");
        QTest::addColumn<bool>("fromDetails");
        QTest::newRow("the user's, ahead") << u"Mine ahead"_s << true << 40 << false << true << true;
        QTest::newRow("the user's, cancelled") << u"Mine cancelled"_s << true << 41 << true << false << false;
        QTest::newRow("someone else's") << u"Theirs ahead"_s << false << 42 << false << false << false;
        QTest::newRow("the user's, ended earlier today") << u"Mine this morning"_s << true << 0 << false << true << true;
        QTest::newRow("the user's, yesterday") << u"Mine yesterday"_s << true << -1 << false << false << true;
    }
    void offeredCancel() {
        QFETCH(QString, subject);
        QFETCH(bool, mine);
        QFETCH(int, daysAhead);
        QFETCH(bool, cancelled);
        QFETCH(bool, fromRow);
        QFETCH(bool, fromDetails);
        // Yesterday's meeting is listed only with the past shown.
        const bool pastBefore = m_app->getSettings()->getShowPastMeetings();
        if (daysAhead < 0)
            m_app->getSettings()->setShowPastMeetings(true);
        const QString uri = u"sip:conf-offered-%1@focus.example.org"_s.arg(daysAhead + 10);
        // The user's own meeting names the account's contact address as organizer, as one the
        // user scheduled does.
        const QString me = QString::fromStdString(inSdk([&] {
            const auto contact = m_core->getDefaultAccount()->getContactAddress();
            return contact ? contact->asStringUriOnly() : std::string();
        }));
        QVERIFY(!me.isEmpty());
        storeReceived(uri, subject, QString(), mine ? me : u"sip:dave@example.org"_s,
                      QDateTime(QDate::currentDate().addDays(daysAhead), QTime(0, 0)),
                      {u"sip:alice@example.org"_s, u"sip:bob@example.org"_s}, cancelled);
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(subject) >= 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rowArea(subject), kWait); // scrolled to, its row built
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        const auto rowOffers = [&] {
            return onPage(u"(r => r ? r.canCancel : null)(meetingList.itemAtIndex(%1))"_s.arg(rowOf(subject)));
        };
        // The organizer check answers later: an offer appears once it has; none is waited out.
        if (fromRow)
            QTRY_COMPARE_WITH_TIMEOUT(rowOffers().toBool(), true, kWait);
        else
            QTest::qWait(300);
        QCOMPARE(rowOffers().toBool(), fromRow);
        clickAt(m_window, [&] { return listStandsStill() ? rowArea(subject) : nullptr; }, u"the row of "_s + subject,
                Qt::RightButton);
        click(u"meetingDeleteButton"_s);
        bool offered = false;
        readOfferAndGoBack(&offered);
        QCOMPARE(offered, fromRow);
        if (!cancelled) {
            selectRow(subject);
            const auto detailsOffer = [&] { return item(u"meetingOptionsButton"_s)->property("canCancel").toBool(); };
            if (fromDetails)
                QTRY_VERIFY_WITH_TIMEOUT(detailsOffer(), kWait);
            else
                QTest::qWait(300);
            click(u"meetingOptionsButton"_s);
            click(u"meetingDetailDeleteButton"_s);
            readOfferAndGoBack(&offered);
            QCOMPARE(offered, fromDetails);
        }
        QVERIFY(rowOf(subject) >= 0); // Back deleted nothing
        m_app->getSettings()->setShowPastMeetings(pastBefore);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMeetingPage>(argc, argv);
}

#include "tst_MeetingPage.moc"
