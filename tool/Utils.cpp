/*
 * Backs the user interface with helpers for placing calls, raising windows, formatting numbers,
 * reading style values and handling files. What needs the application goes through
 * IFacadePort::instance(), which may be null, so it is checked before use. Work for the SDK is
 * posted with postToModel, and results for the interface come back through postToApp. The deferred
 * look-ups hand out a VariantObject at once, some with a provisional value, and its stored request
 * asks the port later. State that outlasts a call is small: the two cached style singletons and a
 * retry timer owned by each raised window.
 */
#include "Utils.h"
#include "UtilsCatalogue.h"

#include "tool/IFacadePort.h"
#include "tool/image/AvatarSource.h"
#include "tool/image/ImageIntake.h"
#include "tool/constants/Constants.h"
#include "tool/desktop/DesktopTools.h"
#include "tool/number/AddressParts.h"
#include "tool/number/ConfiguredCountry.h"
#include "tool/number/DialTarget.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/text/PlainHighlight.h"
#include "tool/thread/Thread.h"
#include "tool/thread/VariantObject.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>
#include <cstring>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(Utils)

namespace UtilsCatalogue {

// The catalogue's text of a facade id, or the English text when no catalogue holds it.
QString text(const char *id, const char *english) {
    // translate gives back its source text when no catalogue has an entry, so a result equal to
    // the id means that nothing was found and the English text is used.
    const QString translated = QCoreApplication::translate("Utils", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

// The same with a count: the plural form is chosen by the count, "%n" is filled, and "%1" is
// filled too (some catalogues write one, some the other). English falls back to one or other.
QString countText(const char *id, const char *englishOne, const char *englishMany, int count) {
    QString translated = QCoreApplication::translate("Utils", id, nullptr, count);
    // Count 1 takes the singular English text and other counts, zero included, take the plural.
    // This text never went through translate, so its %n has to be filled here.
    if (translated == QLatin1String(id))
        translated = QString::fromUtf8(count == 1 ? englishOne : englishMany).replace(u"%n"_s, QString::number(count));
    // The test keeps arg away from text without a marker, for which Qt logs a warning.
    if (translated.contains(u"%1"_s))
        translated = translated.arg(count);
    return translated;
}

} // namespace UtilsCatalogue

namespace {

using UtilsCatalogue::countText;
using UtilsCatalogue::text;

// --- Placing calls

// GUI thread: tells the call list's notifier and shows the error popup.
void reportCallFailure(const QString &address, const QString &reason) {
    // Without a port the popup finds no main window either, so the whole report then comes to
    // nothing.
    if (IFacadePort *port = IFacadePort::instance())
        port->callFailed(address);
    Utils::showInformationPopup(text("information_popup_error_title", "Error"),
                                text("Couldn't place the call: %1", "Couldn't place the call: %1").arg(reason), false);
}

// Runs the step on the GUI thread (at once when already there); dropped without application.
template <typename Func>
void postToApp(Func &&step) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!IFacadePort::instance() || !application)
        return;
    // The application object is the context of the call: a step still queued when that object is
    // destroyed is dropped with it.
    QMetaObject::invokeMethod(application, std::forward<Func>(step), Qt::AutoConnection);
}

// Posts the step to the SDK thread; false when there is none to post to.
template <typename Func>
bool postToModel(Func &&step) {
    IFacadePort *port = IFacadePort::instance();
    return port && port->postToSdk(std::forward<Func>(step));
}

// Common end of createCall and createConferenceCall. The half on the caller's thread settles the
// target and the encryption, the half in the SDK thread places the call and sends a failure back.
// The address travels beside the target because failures are reported with the text the caller
// gave, not with the number derived from it.
void placeCall(const QString &address, const QVariantMap &options, TavrelEnums::MediaEncryption mediaEncryption,
               const QString &prepareTransfertAddress, const QHash<QString, QString> &headers, bool isPhoneNumber) {
    QString target = address;
    if (isPhoneNumber) {
        target = RemotePartyFormatter::dialNumber(address);
        // Nothing dialable is left in the text: the failure is reported from here and the SDK
        // thread is not involved.
        if (target.isEmpty()) {
            const QString reason = text("Call failed", "Call failed");
            qInfo().noquote() << Utils::sLog().arg(u"Couldn't place the call: %1"_s.arg(reason));
            reportCallFailure(address, reason);
            return;
        }
    }
    // None is read as no choice by the caller, so the user's own setting takes its place. Before
    // there are settings, None goes through unchanged.
    if (mediaEncryption == TavrelEnums::MediaEncryption::None)
        if (IFacadePort *port = IFacadePort::instance())
            if (const auto chosen = port->defaultMediaEncryption())
                mediaEncryption = *chosen;
    qInfo().noquote() << Utils::sLog().arg(u"create call %1 %2"_s.arg(
                             isPhoneNumber ? u"with phone number"_s : u"to stored conference"_s,
                             QString::fromLatin1(QMetaEnum::fromType<TavrelEnums::MediaEncryption>().valueToKey(
                                 int(mediaEncryption)))));
    const bool targetIsAddress = !isPhoneNumber;
    // Captured by value, since the step runs in another thread after this function has returned
    // and its arguments are gone.
    postToModel([address, target, options, mediaEncryption, prepareTransfertAddress, headers, targetIsAddress]() {
        QString error;
        IFacadePort *port = IFacadePort::instance();
        // The port is fetched again because it may have been cleared between posting and running.
        // A missing port takes the same path as a refused call, and postToApp then drops the
        // report.
        if (port && port->createCall(target, options, prepareTransfertAddress, headers, mediaEncryption, &error,
                                     targetIsAddress))
            return;
        const QString reason = error.isEmpty() ? text("Call failed", "Call failed") : error;
        qInfo().noquote() << Utils::sLog().arg(u"Couldn't place the call: %1"_s.arg(reason));
        // The call list and the popup belong to the GUI thread, so the report hops back there
        // instead of running here.
        postToApp([address, reason]() { reportCallFailure(address, reason); });
    });
}

// --- Windows

QWindow *asWindow(QObject *object) {
    return qobject_cast<QWindow *>(object);
}

// The object name under which a window's retry timer is found again, so that repeated shows share
// one timer.
const char *const RetryTimerName = "bringToFrontRetry";
// Twelve retries at 150 ms spread over about 1.8 seconds; the thirteenth tick ends the series.
constexpr int RetryIntervalMs = 150;
constexpr int RetryAttempts = 12;

// One tick of the retry timer. The count is kept as a property on the timer itself, which lets it
// last from tick to tick and lets retryBringToFront reset it. Ticks 1 to 12 raise the window again
// unless it is already in the foreground; reaching the foreground or tick 13 stops the timer.
void retryStep(QWindow *window, QTimer *timer) {
    const int attempts = timer->property("attempts").toInt() + 1;
    timer->setProperty("attempts", attempts);
    const bool foreground = DesktopTools::isInForeground(window);
    if (attempts > RetryAttempts || foreground) {
        qInfo().noquote() << Utils::sLog().arg(u": bring to front stopped after %1 attempts, foreground = %2, exposed = %3, active = %4"_s.arg(attempts)
                                                   .arg(foreground ? u"true"_s : u"false"_s)
                                                   .arg(window->isExposed())
                                                   .arg(window->isActive()));
        timer->stop();
        return;
    }
    qInfo().noquote() << Utils::sLog().arg(u": bring to front retry %1 exposed = %2 active = %3"_s.arg(attempts)
                                               .arg(window->isExposed())
                                               .arg(window->isActive()));
    DesktopTools::bringToFront(window);
}

// Starts, or starts over, the series of retries that follows smartShowWindow's first attempt. The
// timer is a child of the window and is deleted with it.
void retryBringToFront(QWindow *window) {
    // Direct children only: a window nested in this one may have a timer of the same name, which
    // must not be taken for this window's.
    auto *timer = window->findChild<QTimer *>(QString::fromLatin1(RetryTimerName), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(window);
        timer->setObjectName(QString::fromLatin1(RetryTimerName));
        timer->setInterval(RetryIntervalMs);
        // Connected once, when the timer is made; connecting at each show would run retryStep
        // several times a tick. With the window as context and parent, no tick reaches a window
        // that has gone.
        QObject::connect(timer, &QTimer::timeout, window, [window, timer]() { retryStep(window, timer); });
    }
    // A show during a running series starts the count again and gets the full twelve retries.
    // Calling start on an active timer also restarts its interval.
    timer->setProperty("attempts", 0);
    timer->start();
}

// --- Style look-ups

// The style singleton of that name (DefaultStyle, AppIcons) of the application's engine (or,
// in a host without one, of a private engine of this process), reached once through a small
// holder object and kept; a failure is tried again at the next look-up. The singleton files
// cannot be instantiated on their own (QQmlComponent refuses "pragma Singleton" files), so
// the values come from the engine's instance of the same file.
QObject *styleObject(QPointer<QObject> &instance, const char *name) {
    // The QPointer becomes null when the engine destroys the singleton, so the next look-up
    // fetches the new engine's object instead of using a dangling pointer.
    if (instance)
        return instance;
    IFacadePort *port = IFacadePort::instance();
    QQmlEngine *engine = port ? port->engine() : nullptr;
    if (!engine) {
        static QQmlEngine *ownEngine = nullptr;
        if (!ownEngine) {
            // Made at the first need and shared by both singletons. It is a child of the
            // application object, and its import path must be set before the holder below can
            // import Tavrel.
            ownEngine = new QQmlEngine(QCoreApplication::instance());
            ownEngine->addImportPath(u"qrc:/qt/qml"_s);
        }
        engine = ownEngine;
    }
    QQmlComponent component(engine);
    // The name is put into a tiny QML text: for AppIcons the property reads "style: AppIcons".
    // Names come from this code, not from a user, as the text is compiled as QML.
    component.setData(u"import QtQml\nimport Tavrel\nQtObject { property QtObject style: %1 }"_s
                          .arg(QString::fromLatin1(name))
                          .toUtf8(),
                      QUrl());
    // The holder is needed just long enough to read its property. The singleton belongs to the
    // engine, so it stays alive when the holder is deleted at the end of this function.
    std::unique_ptr<QObject> holder(component.create());
    QObject *style = holder ? holder->property("style").value<QObject *>() : nullptr;
    if (!style) {
        qWarning().noquote() << Utils::sLog().arg(u"style %1 not reached: %2"_s.arg(QString::fromLatin1(name),
                                                                                     component.errorString()));
        return nullptr;
    }
    // Stored on success alone; a failure leaves the cache null, which is what makes the next
    // look-up try again.
    instance = style;
    return instance;
}

// Filled by styleObject at the first successful look-up. Neither has a lock and both point to QML
// objects, which live in their engine's thread, so use them from the GUI thread.
QPointer<QObject> s_defaultStyle;
QPointer<QObject> s_appIcons;

// What the interface shows for one presence. The two colours name properties of DefaultStyle and
// the icon names one of AppIcons, so renaming a property there means changing the table too, with
// no compile error as a reminder. statusId is a catalogue id and statusEnglish its fallback.
struct PresenceRow {
    const char *colour;
    const char *background;
    const char *icon;
    const char *statusId;
    const char *statusEnglish;
};

// Indexed by TavrelEnums::Presence, Online to Away.
constexpr std::array<PresenceRow, 5> PresenceRows{{
    {"account_status_green", "account_status_background_green", "presenceOnline", "contact_presence_status_available",
     "Available"},
    {"account_status_red", "account_status_background_red", "presenceBusy", "contact_presence_status_busy", "Busy"},
    {"account_status_red", "account_status_background_red", "presenceDoNotDisturb",
     "contact_presence_status_do_not_disturb", "Do not disturb"},
    {"account_status_grey", "account_status_background_grey", "presenceOffline", "contact_presence_status_offline",
     "Offline"},
    {"account_status_yellow", "account_status_background_yellow", "presenceAway", "contact_presence_status_away",
     "Idle/Away"},
}};

// The distance from Online is the row: Online itself gives 0, and the value two after it gives 2,
// the do-not-disturb row. A value before or after the table gives null, which the callers turn
// into a transparent colour, an empty URL or empty text. The order of the rows must follow the
// enum.
const PresenceRow *presenceRow(TavrelEnums::Presence presence) {
    const int index = int(presence) - int(TavrelEnums::Presence::Online);
    if (index < 0 || index >= int(PresenceRows.size()))
        return nullptr;
    return &PresenceRows[size_t(index)];
}

// --- Look-ups answered later

bool coreStarted() {
    // The gate of the deferred look-ups: until the core has started they return null instead of an
    // object, so their callers have to accept null.
    IFacadePort *port = IFacadePort::instance();
    return port && port->coreStarted();
}

// The port's answer in the SDK thread; no value once the application has gone.
template <typename Func>
QVariant askPort(Func &&ask) {
    // The port is looked up when the request runs, not when it is made. The QVariant around the
    // answer wraps a bool or a text, and leaves an answer that already is a QVariant as it is.
    IFacadePort *port = IFacadePort::instance();
    return port ? QVariant(ask(port)) : QVariant();
}

// Recomputes the look-up when a contact with the address is created, changed or removed.
void followFriendsOf(VariantObject *data, const QString &address) {
    // Without a port nothing is followed, and the look-up keeps to its own requests.
    if (IFacadePort *port = IFacadePort::instance())
        port->followContacts(data, address);
}

} // namespace

Utils::Utils(QObject *parent) : QObject(parent) {}

QString Utils::sLog() {
    // The result still holds a %1 for the caller's message: the second argument puts one back. A
    // class name X gives "[X]: %1", and sLog().arg(message) completes it. Both markers are filled
    // in one call, so the restored %1 is not itself replaced.
    return u"[%1]: %2"_s.arg(QString::fromUtf8(gClassName), u"%1"_s);
}

void Utils::deleteLaterDeleter(QObject *object) {
    Thread::deleteInOwnThread(object);
}

// --- Numbers, parties and SDK strings

QString Utils::getEphemeralFormatedTime(int selectedTime) {
    // Plural forms come from the catalogue; without one the English forms below stand.
    const auto plural = [](const char *id, int n, const char *one, const char *many) {
        // As in text(), the id coming back means that the catalogue has no entry. The English
        // forms then use %1, not %n, and get the number through arg.
        const QString translated = QCoreApplication::translate("Utils", id, nullptr, n);
        if (translated != QLatin1String(id))
            return translated;
        return QString::fromLatin1(n == 1 ? one : many).arg(n);
    };
    // The cases match exact second counts: 3600 reads "1 hour" and 259200, which is 3 times 86400,
    // reads "3 days". Other values are not rounded or split, so 7200 reads "7200 seconds".
    switch (selectedTime) {
    case 60: return plural("nMinute", 1, "%1 minute", "%1 minutes");
    case 3600: return plural("nHour", 1, "%1 hour", "%1 hours");
    case 86400: return plural("nDay", 1, "%1 day", "%1 days");
    case 259200: return plural("nDay", 3, "%1 day", "%1 days");
    case 604800: return plural("nWeek", 1, "%1 week", "%1 weeks");
    default: return plural("nSeconds", selectedTime, "%1 second", "%1 seconds");
    }
}

QString Utils::maskPhone(const QString &raw, bool enabled) {
    return PrivacyPolicy::maskDisplay(raw, enabled);
}

QVariantMap Utils::formatRemoteParty(const QString &address, const QString &contactBookName,
                                     const QString &assertedIdentity, const QString &countryCode) {
    // An empty code stands for the country set in the configuration; a given one wins over it.
    const QString country = countryCode.isEmpty() ? getConfiguredCountryCode() : countryCode;
    const auto result = RemotePartyFormatter::presentParty(address, contactBookName, QString(), assertedIdentity, country);
    // Callers read these values by key, so renaming a key breaks them without a compile error.
    return {{u"primaryText"_s, result.primaryText},
            {u"secondaryText"_s, result.secondaryText},
            {u"dialNumber"_s, result.dialNumber}};
}

QString Utils::getDialNumber(const QString &address) {
    return RemotePartyFormatter::dialNumber(address);
}

QString Utils::getCallBackTarget(const QString &address) {
    return RemotePartyFormatter::callBackTarget(address);
}

QString Utils::sanitizeDialInput(const QString &raw) {
    return DialTarget::fromText(raw);
}

QString Utils::dialAddressInput(const QString &raw) {
    return DialTarget::addressFromText(raw);
}

QString Utils::getUsername(const QString &address) {
    return RemotePartyFormatter::rawUsername(address);
}

QString Utils::getConfiguredCountryCode() {
    return ConfiguredCountry::get();
}

QString Utils::getApplicationProduct() {
    return u"RururarEzov-Desktop"_s.remove(u' ') + u'/' + QCoreApplication::applicationVersion();
}

QString Utils::getOsProduct() {
    // A space would split the name/version pair. Spaces in the name become hyphens and those in
    // the version are dropped: "a b" with "1 2" gives "a-b/12".
    return QSysInfo::productType().replace(u' ', u'-') + u'/' + QSysInfo::productVersion().remove(u' ');
}

std::string Utils::appStringToCoreString(const QString &text) {
    // The comparison is exact, so another spelling of the encoding's name would take the local
    // 8-bit path. coreStringToAppString makes the same test, and the two must stay alike or text
    // would not survive the way there and back.
    if (std::strcmp(Constants::TavrelLocaleEncoding, "UTF-8") == 0)
        return text.toStdString();
    return text.toLocal8Bit().toStdString();
}

QString Utils::coreStringToAppString(const std::string &text) {
    // Passing the size with the data keeps text whole even if it holds a null byte.
    if (std::strcmp(Constants::TavrelLocaleEncoding, "UTF-8") == 0)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

QVariantMap Utils::createDialPlanVariant(const QString &flag, const QString &text) {
    return {{u"flag"_s, flag}, {u"text"_s, text}};
}

QVariantMap Utils::createDeviceVariant(const QString &id, const QString &name) {
    return {{u"id"_s, id}, {u"name"_s, name}};
}

QVariantMap Utils::createFriendAddressVariant(const QString &label, const QString &address) {
    return {{u"label"_s, label}, {u"address"_s, address}};
}

QVariantMap Utils::createFriendDeviceVariant(const QString &name, const QString &address,
                                             TavrelEnums::SecurityLevel securityLevel) {
    // fromValue keeps the enum's own type inside the map, where a plain number would lose it.
    return {{u"name"_s, name}, {u"address"_s, address}, {u"securityLevel"_s, QVariant::fromValue(securityLevel)}};
}

// --- Placing calls

void Utils::createCall(const QString &sipAddress, const QVariantMap &options,
                       TavrelEnums::MediaEncryption mediaEncryption, const QString &prepareTransfertAddress,
                       const QHash<QString, QString> &headers) {
    Thread::mustBeInMainThread(sLog().arg(QString::fromLatin1(Q_FUNC_INFO)));
    // The text counts as a phone number when a dial number can be derived from it; otherwise
    // placeCall hands it to the SDK unchanged, as an address.
    const bool isPhoneNumber = !RemotePartyFormatter::dialNumber(sipAddress).isEmpty();
    placeCall(sipAddress, options, mediaEncryption, prepareTransfertAddress, headers, isPhoneNumber);
}

void Utils::createConferenceCall(const QString &conferenceAddress, const QVariantMap &options) {
    Thread::mustBeInMainThread(sLog().arg(QString::fromLatin1(Q_FUNC_INFO)));
    // None lets placeCall take the user's default encryption, and false keeps the conference
    // address whole instead of reducing it to a number.
    placeCall(conferenceAddress, options, TavrelEnums::MediaEncryption::None, QString(), {}, false);
}

void Utils::createGroupCall(const QString &subject, const QStringList &participantAddresses) {
    Thread::mustBeInMainThread(sLog().arg(QString::fromLatin1(Q_FUNC_INFO)));
    postToModel([subject, participantAddresses]() {
        QString error;
        IFacadePort *port = IFacadePort::instance();
        if (port && port->createGroupCall(subject, participantAddresses, &error))
            return;
        // The SDK may refuse without a reason; a general sentence then fills the popup.
        if (error.isEmpty())
            error = text("information_popup_group_call_not_created_message", "Group call couldn't be created");
        showInformationPopup(text("information_popup_error_title", "Error"), error, false);
    });
}

void Utils::setupConference(QObject *confGui) {
    Thread::mustBeInMainThread(sLog().arg(QString::fromLatin1(Q_FUNC_INFO)));
    // Anything but a meeting handle counts as none.
    if (!confGui || !confGui->inherits("ConferenceInfoGui"))
        return;
    IFacadePort *port = IFacadePort::instance();
    // The null call handle asks for the window alone, as there is no call to hand to it.
    QObject *window = port ? port->getOrCreateCallsWindow(nullptr) : nullptr;
    if (!window)
        return;
    // Set before the window is shown, so that it comes up with the meeting already in place.
    window->setProperty("conferenceInfo", QVariant::fromValue<QObject *>(confGui));
    // A plain show: the window comes up without being raised over the user's work.
    if (auto *asWindow = qobject_cast<QWindow *>(window))
        asWindow->show();
}

void Utils::playDtmf(const QString &dtmf) {
    // Just the first character is played: "12" plays the 1. Empty text and a character beyond
    // Latin-1 both give key 0, which still goes to the port.
    const QChar first = dtmf.isEmpty() ? QChar() : dtmf.at(0);
    const char key = first.unicode() <= 0xFF ? char(first.toLatin1()) : char(0);
    if (IFacadePort *port = IFacadePort::instance())
        port->playDtmf(key, 200);
}

// --- Windows, popups and desktop helpers

QObject *Utils::getMainWindow() {
    IFacadePort *port = IFacadePort::instance();
    return port ? port->getMainWindow() : nullptr;
}

QObject *Utils::getLastActiveWindow() {
    IFacadePort *port = IFacadePort::instance();
    return port ? port->getLastActiveWindow() : nullptr;
}

void Utils::setLastActiveWindow(QObject *data) {
    if (IFacadePort *port = IFacadePort::instance())
        port->setLastActiveWindow(data);
}

QObject *Utils::getOrCreateCallsWindow(QObject *callGui) {
    IFacadePort *port = IFacadePort::instance();
    if (!port)
        return nullptr;
    // Anything but a call handle counts as none.
    return port->getOrCreateCallsWindow(callGui && callGui->inherits("CallGui") ? callGui : nullptr);
}

void Utils::openCallsWindow(QObject *call) {
    if (!call || !call->inherits("CallGui"))
        return;
    // The window may be null when it could not be loaded; showCallsWindow ignores that.
    showCallsWindow(getOrCreateCallsWindow(call));
}

void Utils::closeCallsWindow() {
    if (IFacadePort *port = IFacadePort::instance())
        port->closeCallsWindow();
}

// Shows a window, raises it and asks for the focus, then leaves the retry timer to go on after the
// return. An object that is not a window, null included, is ignored; openChat relies on this when
// there is no main window.
void Utils::smartShowWindow(QObject *object) {
    QWindow *window = asWindow(object);
    if (!window)
        return;
    switch (window->visibility()) {
    case QWindow::Maximized:
        window->showMaximized();
        break;
    case QWindow::FullScreen:
        window->showFullScreen();
        break;
    // A minimised window goes back to its normal state first. Hidden and plain windows fall to the
    // default and need no change of state before show().
    case QWindow::Minimized:
        window->showNormal();
        break;
    default:
        break;
    }
    window->show();
    window->raise();
    // Recorded at once, without waiting for the window system to confirm that the window became
    // active.
    setLastActiveWindow(window);
    qInfo().noquote() << sLog().arg(u": raise window"_s) << window;
    window->raise();
    qInfo().noquote() << sLog().arg(u": request activate"_s);
    // This is a request that the desktop may delay or refuse, which is why bringToFront follows
    // and the retries go on until the window is in the foreground or the attempts run out.
    window->requestActivate();
    DesktopTools::bringToFront(window);
    retryBringToFront(window);
}

void Utils::showCallsWindow(QObject *object) {
    QWindow *window = asWindow(object);
    if (!window)
        return;
    IFacadePort *port = IFacadePort::instance();
    // With this setting a hidden calls window appears minimised and a visible one is left as it
    // is. Neither is raised, and neither becomes the last active window.
    if (port && port->keepCallsWindowInBackground()) {
        qInfo().noquote() << sLog().arg(u": keep calls window in background"_s) << window;
        if (!window->isVisible())
            window->showMinimized();
        return;
    }
    smartShowWindow(window);
}

void Utils::showInformationPopup(const QString &title, const QString &description, bool isSuccess, QObject *window) {
    // No window given means the main window. When that does not exist yet, the message is dropped,
    // not kept for later.
    if (!window)
        window = getMainWindow();
    if (!window)
        return;
    // The arguments go as QVariant, the type in which an untyped QML function takes them; other
    // types would not match it. A call from another thread is queued to the window's own.
    QMetaObject::invokeMethod(window, "showInformationPopup", Qt::AutoConnection, Q_ARG(QVariant, title),
                              Q_ARG(QVariant, description), Q_ARG(QVariant, isSuccess));
}

// Tries the open calls window first and falls back to the main window. Either way the
// conversation's core is told through messageOpen. In the main window the conversation opens
// later, from the callback given to openChatOnItsAccount.
void Utils::openChat(QObject *chat) {
    IFacadePort *port = IFacadePort::instance();
    // A call's conversation lives in its call window: there it opens, in the window's chat panel.
    if (QObject *callsWindow = port && chat ? port->existingCallsWindow() : nullptr) {
        bool opened = false;
        // Looked up by its full signature first, as invoking a missing function logs a warning.
        // opened starts as false, so the calls window counts as having taken the conversation only
        // when its function ran and returned true; otherwise the main window gets it.
        if (callsWindow->metaObject()->indexOfMethod("openConversation(QVariant)") >= 0 &&
            QMetaObject::invokeMethod(callsWindow, "openConversation", Q_RETURN_ARG(bool, opened),
                                      Q_ARG(QVariant, QVariant::fromValue(chat))) &&
            opened) {
            if (QObject *chatCore = chat->property("core").value<QObject *>())
                QMetaObject::invokeMethod(chatCore, "messageOpen");
            smartShowWindow(callsWindow);
            return;
        }
    }
    QObject *window = getMainWindow();
    // Comes before the test of chat, so a call without a conversation still brings the main window
    // up.
    smartShowWindow(window);
    if (!chat)
        return;
    // The conversation's notifications close on it even when there is no window to open it in.
    const QVariant core = chat->property("core");
    if (QObject *chatCore = core.value<QObject *>())
        QMetaObject::invokeMethod(chatCore, "messageOpen");
    if (!window || !port)
        return;
    // The window's function is called later, after the account change, with a handle of its own
    // (the one given here, a notification's, may be gone by then); a window gone meanwhile opens
    // nothing.
    QPointer<QObject> guardedWindow(window);
    port->openChatOnItsAccount(chat, [guardedWindow](QObject *opened) {
        // The order of the tests matters: the guarded pointer has to be known non-null before its
        // meta-object is read. Deleting a null handle does nothing, so one branch serves all three
        // cases.
        if (!guardedWindow || !opened || guardedWindow->metaObject()->indexOfMethod("openChat(QVariant)") < 0) {
            delete opened; // no QML took it
            return;
        }
        QMetaObject::invokeMethod(guardedWindow, "openChat", Q_ARG(QVariant, QVariant::fromValue(opened)));
    });
}

bool Utils::isExternalLinkAllowed(const QString &link) {
    // Strict mode refuses malformed text that the default mode would quietly repair, so what is
    // judged here is what the caller wrote, less the surrounding spaces.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // A closed list: a scheme not named here, such as "file", is refused. A "mailto" link passes
    // without a host, while a bare "https:" does not.
    static const QStringList allowed = {u"http"_s, u"https"_s, u"mailto"_s, u"tel"_s, u"sip"_s, u"sips"_s};
    const QString scheme = url.scheme().toLower();
    if (!allowed.contains(scheme))
        return false;
    // A web link names a host; the others carry their address in the path.
    return (scheme != u"http"_s && scheme != u"https"_s) || !url.host().isEmpty();
}

bool Utils::openExternalLink(const QString &link) {
    if (!isExternalLinkAllowed(link)) {
        // The log gets the scheme alone, so the rest of a refused link, with any name or number in
        // it, stays out.
        qWarning().noquote() << sLog().arg(u"link refused, scheme not allowed: %1"_s.arg(QUrl(link).scheme()));
        return false;
    }
    return QDesktopServices::openUrl(QUrl(link.trimmed()));
}

void Utils::setGlobalCursor(Qt::CursorShape cursor) {
    const QCursor *current = QGuiApplication::overrideCursor();
    // Qt keeps override cursors on a stack, and restoreGlobalCursor takes one off. The shape
    // already on top is not pushed again, so two calls with the same shape need one restore, and
    // two calls with different shapes need two.
    if (current && current->shape() == cursor)
        return;
    QGuiApplication::setOverrideCursor(QCursor(cursor));
}

void Utils::restoreGlobalCursor() {
    QGuiApplication::restoreOverrideCursor();
}

QString Utils::getClipboardText() {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

bool Utils::copyToClipboard(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // Reading the text back shows whether the clipboard took it. For the same reason copying an
    // empty text returns false.
    if (clipboard->text().isEmpty()) {
        qDebug().noquote() << sLog().arg(u"Clipboard is empty!"_s);
        return false;
    }
    return true;
}

bool Utils::openNativeDialog(const QString &currentFolder) {
    // Only an existing local folder goes to the desktop, as a file URL: no text of the caller
    // reaches a program's command line.
    QString folder = currentFolder.isEmpty() ? QDir::homePath() : currentFolder;
    // QML hands folders over as file URLs. One that yields no local path leaves the folder empty,
    // and the test below refuses it.
    if (folder.startsWith(u"file:"_s))
        folder = QUrl(folder).toLocalFile();
    const QFileInfo info(folder);
    // A relative path would depend on the program's working directory, so it is refused, as are
    // plain files and folders that do not exist.
    if (folder.isEmpty() || !info.isAbsolute() || !info.isDir()) {
        qWarning().noquote() << sLog().arg(u"not a local folder, not opened"_s);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

int Utils::getRandomIndex(int size) {
    // An empty or negative size gives 0, which is no valid index into an empty list: the caller
    // has to check for that. Otherwise the result runs from 0 to size - 1.
    if (size <= 0)
        return 0;
    return int(QRandomGenerator::global()->bounded(quint32(size)));
}

// --- Presence, registration and style look-ups

QColor Utils::getDefaultStyleColor(const QString &name) {
    Thread::mustBeInMainThread(sLog().arg(u"static QColor Utils::getDefaultStyleColor(const QString&)"_s));
    QObject *style = styleObject(s_defaultStyle, "DefaultStyle");
    if (!style)
        return QColor();
    const QVariant value = QQmlProperty::read(style, name);
    // A colour property is returned directly. Another type, such as text with a colour's name, is
    // converted if it can be; an unknown property name gives an invalid QColor, which isValid()
    // tells from a transparent one.
    if (value.metaType() == QMetaType::fromType<QColor>())
        return value.value<QColor>();
    if (!value.isValid() || !value.canConvert<QColor>())
        return QColor();
    return value.value<QColor>();
}

QUrl Utils::getAppIcon(const QString &name) {
    QObject *icons = styleObject(s_appIcons, "AppIcons");
    if (!icons)
        return QUrl();
    const QVariant value = QQmlProperty::read(icons, name);
    // A missing property gives an empty URL, the same answer as a singleton that could not be
    // reached.
    if (!value.isValid())
        return QUrl();
    return value.toUrl();
}

QColor Utils::getPresenceColor(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(sLog().arg(u"static QColor Utils::getPresenceColor(TavrelEnums::Presence)"_s));
    // Undefined is answered from the style before the table is consulted. A value outside the
    // table ends in a fully transparent colour that needs no style.
    if (presence == TavrelEnums::Presence::Undefined)
        return getDefaultStyleColor(u"transparent"_s);
    const PresenceRow *row = presenceRow(presence);
    return row ? getDefaultStyleColor(QString::fromLatin1(row->colour)) : QColor(0, 0, 0, 0);
}

QColor Utils::getPresenceBackgroundColor(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(sLog().arg(u"static QColor Utils::getPresenceBackgroundColor(TavrelEnums::Presence)"_s));
    if (presence == TavrelEnums::Presence::Undefined)
        return getDefaultStyleColor(u"transparent"_s);
    const PresenceRow *row = presenceRow(presence);
    return row ? getDefaultStyleColor(QString::fromLatin1(row->background)) : QColor(0, 0, 0, 0);
}

QUrl Utils::getPresenceIcon(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(sLog().arg(u"static QUrl Utils::getPresenceIcon(TavrelEnums::Presence)"_s));
    const PresenceRow *row = presenceRow(presence);
    // Undefined has no branch of its own here or in getPresenceStatus; the table's range decides.
    return row ? getAppIcon(QString::fromLatin1(row->icon)) : QUrl();
}

QString Utils::getPresenceStatus(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(sLog().arg(u"static QString Utils::getPresenceStatus(TavrelEnums::Presence)"_s));
    const PresenceRow *row = presenceRow(presence);
    return row ? text(row->statusId, row->statusEnglish) : QString();
}

QUrl Utils::getRegistrationStateIcon(TavrelEnums::RegistrationState state) {
    Thread::mustBeInMainThread(
        sLog().arg(u"static QUrl Utils::getRegistrationStateIcon(TavrelEnums::RegistrationState)"_s));
    // States that show alike share an icon. One not named here gets an empty URL, so no icon.
    switch (state) {
    case TavrelEnums::RegistrationState::None:
    case TavrelEnums::RegistrationState::Cleared:
        return getAppIcon(u"registrationDeactivated"_s);
    case TavrelEnums::RegistrationState::Progress:
    case TavrelEnums::RegistrationState::Refreshing:
        return getAppIcon(u"registrationProgress"_s);
    case TavrelEnums::RegistrationState::Failed:
        return getAppIcon(u"registrationError"_s);
    default:
        return QUrl();
    }
}

// --- Look-ups answered later

VariantObject *Utils::getDisplayName(const QString &address) {
    if (!coreStarted())
        return nullptr;
    // The address formatted without the SDK stands as the name until the real one arrives, so the
    // interface has something to show meanwhile.
    const auto local =
        RemotePartyFormatter::presentParty(address, QString(), QString(), QString(), getConfiguredCountryCode());
    auto *data = new VariantObject(u"getDisplayName"_s, local.primaryText);
    data->makeRequest(
        [address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->displayName(address); }); });
    // Asked last, once makeRequest has stored the question. The question holds its own copy of the
    // address, as it runs after this function has returned.
    data->requestValue();
    return data;
}

VariantObject *Utils::isMe(const QString &address) {
    if (!coreStarted())
        return nullptr;
    // Until the answer comes, the address counts as somebody else's.
    auto *data = new VariantObject(u"isMe"_s, false);
    data->makeRequest([address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->isMe(address); }); });
    data->requestValue();
    return data;
}

VariantObject *Utils::isLocal(const QString &address) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"isLocal"_s, false);
    data->makeRequest(
        [address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->isLocal(address); }); });
    data->requestValue();
    return data;
}

VariantObject *Utils::haveAccount() {
    if (!coreStarted())
        return nullptr;
    // Unlike isMe and isLocal, this look-up starts without a provisional false, so "not known yet"
    // can be told from "no account".
    auto *data = new VariantObject(u"haveAccount"_s);
    data->makeRequest([]() -> QVariant { return askPort([](IFacadePort *port) { return port->haveAccount(); }); });
    // Followed before the first request, so that an account added or removed between the two steps
    // is not missed.
    if (IFacadePort *port = IFacadePort::instance())
        port->followAccounts(data);
    data->requestValue();
    return data;
}

VariantObject *Utils::interpretUrl(const QString &uri) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"interpretUrl"_s, uri);
    data->makeRequest([uri]() -> QVariant {
        IFacadePort *port = IFacadePort::instance();
        // Written out instead of using askPort: without a port the answer is the text itself, not
        // an empty value.
        return port ? port->interpretUrl(uri) : uri;
    });
    // Text without an "@", such as "100", is sent to the SDK to be read. With one, the value is
    // settled here without a request: "name@host" becomes "sip:name@host", and text that already
    // starts with "sip:" keeps the value it was created with.
    if (uri.isEmpty() || !uri.contains(u'@'))
        data->requestValue();
    else if (!uri.startsWith(u"sip:"_s))
        data->setDefaultValue(u"sip:"_s + uri);
    return data;
}

VariantObject *Utils::findLocalAccountByAddress(const QString &address) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"findLocalAccountByAddress"_s);
    data->makeRequest(
        [address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->localAccount(address); }); });
    data->requestValue();
    return data;
}

VariantObject *Utils::findFriendByAddress(const QString &address) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"findFriendByAddress"_s);
    data->makeRequest(
        [address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->contact(address); }); });
    // Followed first and asked second, as in haveAccount; the contact handle is then fetched anew
    // when the stored contact changes.
    followFriendsOf(data, address);
    data->requestValue();
    return data;
}

VariantObject *Utils::findAvatarByAddress(const QString &address) {
    if (!coreStarted())
        return nullptr;
    // The empty text stands for "no picture" until the contact's own is known.
    auto *data = new VariantObject(u"findAvatarByAddress"_s, QString());
    data->makeRequest(
        [address]() -> QVariant { return askPort([&](IFacadePort *port) { return port->contactAvatar(address); }); });
    followFriendsOf(data, address);
    data->requestValue();
    return data;
}

VariantObject *Utils::getFriendSecurityLevel(const QString &address) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"getFriendSecurityLevel"_s);
    data->makeRequest([address]() -> QVariant {
        // false asks for the contact's level as a whole, with the address serving to find the
        // contact.
        return askPort([&](IFacadePort *port) { return port->contactSecurityLevel(address, false); });
    });
    data->requestValue();
    return data;
}

VariantObject *Utils::getFriendAddressSecurityLevel(const QString &address) {
    if (!coreStarted())
        return nullptr;
    auto *data = new VariantObject(u"getFriendAddressSecurityLevel"_s);
    data->makeRequest([address]() -> QVariant {
        // true asks for the level of this one address, which can differ from the contact's overall
        // level.
        return askPort([&](IFacadePort *port) { return port->contactSecurityLevel(address, true); });
    });
    data->requestValue();
    return data;
}

VariantObject *Utils::encodeTextToQmlRichFormat(const QString &text, const QString &textPartToBold,
                                                const QVariantMap &options, QObject *chat) {
    if (!coreStarted())
        return nullptr;
    // The colour is read here: the style lives in the GUI thread.
    const QColor linkColor = getDefaultStyleColor(u"info_500_main"_s);
    const bool noLink = options.value(u"noLink"_s).toBool();
    // The conversation's room is taken now, on the GUI thread; a handle or a room gone by then
    // means no mentions.
    IFacadePort *port = IFacadePort::instance();
    // What is kept is a step, not the list: the participants are read when the step runs in the
    // SDK thread. Without a conversation or a port it is empty, which the request tests before
    // calling it.
    std::function<MentionTargets()> mentionsOf = chat && port ? port->mentionTargets(chat) : nullptr;
    auto *data = new VariantObject(u"encodeTextToQmlRichFormat"_s);
    data->makeRequest([text, textPartToBold, linkColor, noLink, mentionsOf]() -> QVariant {
        // Text without an "@" cannot mention anybody, so reading the participants is spared.
        const bool mayMention = mentionsOf && text.contains(u'@');
        return encodeTextToRichFormat(text, linkColor, textPartToBold, noLink, mayMention ? mentionsOf() : MentionTargets());
    });
    data->requestValue();
    return data;
}

void Utils::openContactAtAddress(const QString &address) {
    // Two hops: the SDK thread tells whether the contact is stored, then the GUI thread opens the
    // page. The main window is looked up in the second hop, as it may have come or gone since the
    // first.
    postToModel([address]() {
        IFacadePort *port = IFacadePort::instance();
        const bool found = port && port->hasContact(address);
        postToApp([address, found]() {
            QObject *window = getMainWindow();
            if (!window)
                return;
            // A stored contact opens on its page; an unknown address goes to the page for a new
            // contact.
            if (found)
                QMetaObject::invokeMethod(window, "displayContactPage", Q_ARG(QVariant, address));
            else
                QMetaObject::invokeMethod(window, "displayCreateContactPage", Q_ARG(QVariant, QString()),
                                          Q_ARG(QVariant, address));
        });
    });
}

// --- Files, avatars and images

QString Utils::getSafeFilePath(const QString &filePath, bool *success) {
    if (success)
        *success = true;
    const QFileInfo info(filePath);
    // A free path is returned as it came; numbering starts when the name is taken.
    if (!info.exists())
        return filePath;
    // The name is split at its first dot, so a double ending stays together: "/d/a.tar.gz" gives
    // the stem "/d/a" and the suffix "tar.gz", and the first candidate is "/d/a (1).tar.gz".
    const QString stem = u"%1/%2"_s.arg(info.absolutePath(), info.baseName());
    const QString suffix = info.completeSuffix();
    for (int n = 1; n < 100; ++n) {
        // Each arg fills the lowest marker left, so the number goes into %3 although there is no
        // %2.
        const QString candidate = u"%1 (%3).%4"_s.arg(stem).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // The numbers 1 to 99 are all taken: the empty path comes with success set to false, for
    // callers that passed the pointer.
    if (success)
        *success = false;
    return QString();
}

QString Utils::generateSavedFilename(const QString &name1, const QString &name2) {
    // The underscore is among the removed characters because it separates the parts of the result:
    // "a/b" and "c_d" end as "ab_cd" after the date and time.
    static const QRegularExpression unsafe(uR"([<>:"/\\?*+|_-]+)"_s);
    auto clean = [](QString text) { return text.remove(unsafe); };
    // Without an AM/PM marker, hh counts 24 hours, so the names sort by time.
    return u"%1_%2_%3"_s.arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd_hh-mm-ss"_s), clean(name1),
                             clean(name2));
}

QString Utils::createAvatar(const QUrl &fileUrl) {
    const QString path = fileUrl.toLocalFile();
    // A URL that is not a local file has no path here and gives no avatar.
    if (path.isEmpty())
        return QString();
    if (path.startsWith(u"image:"_s))
        return path;
    // Bounded, decoded under limits and stored as a small PNG of the profile.
    return ImageIntake::fromFile(path);
}

QString Utils::getFileChecksum(const QString &filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the open file piece by piece, so a large one is not loaded whole. A read
    // error gives the same empty text as a file that cannot be opened; success gives 64 hex
    // digits.
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// The stem comes from names other people give: it names one file inside the cards folder and
// nothing else. Separators and control characters go, leading dots go (no hidden file, no
// parent reference), and the stem is cut to fit a file name (255 bytes with ".vcf").
static QString vCardFileStem(const QString &username) {
    QString stem;
    stem.reserve(username.size());
    for (const QChar c : username) {
        // Format characters are invisible, direction marks for example, and could make a file name
        // look like another one.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        stem += c;
    }
    // Leading dots are counted after the separators have gone, as removing these can bring dots to
    // the front: "../a" becomes "..a" and then "a".
    qsizetype firstKept = 0;
    while (firstKept < stem.size() && stem.at(firstKept) == u'.')
        ++firstKept;
    stem.remove(0, firstKept);
    constexpr qsizetype maxStemBytes = 200;
    // The limit is in UTF-8 bytes, while chop removes UTF-16 units, so the size is measured again
    // after each cut. 150 letters of two bytes each make 300 bytes and are cut to 100 letters.
    while (stem.toUtf8().size() > maxStemBytes) {
        stem.chop(1);
        // A character outside the basic plane takes two units. When the cut removed its second
        // half, the first half goes too, or the name would end in a broken character.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem;
}

QString Utils::createVCardFile(const QString &username, const QString &vcardAsString) {
    QString directory = Paths::getVCardsPath();
    if (directory.isEmpty())
        return QString();
    if (!directory.endsWith(u'/'))
        directory += u'/';
    // The same name leads to the same path, so a later card replaces the earlier one.
    const QString path = directory + vCardFileStem(username) + u".vcf"_s;
    // Replaced whole or left as it was: never a half-written card. The card is the one contact
    // file left in the clear, so it is owner-only before it takes its name.
    QSaveFile file(path);
    // open comes first because it creates the temporary file whose permissions are then narrowed.
    // The text is written after that, and returning early leaves an existing card untouched.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        qWarning().noquote() << sLog().arg(u"vCard not written: %1"_s.arg(file.errorString()));
        return QString();
    }
    // The result of write needs no test here: QSaveFile remembers a write error, and commit then
    // fails.
    file.write(vcardAsString.toUtf8());
    if (!file.commit()) {
        qWarning().noquote() << sLog().arg(u"vCard not written: %1"_s.arg(file.errorString()));
        return QString();
    }
    return path;
}

QImage Utils::getImage(const QString &pUri) {
    QImageReader reader(pUri);
    // Applies the orientation stored in the picture, which a reader ignores by default; without it
    // a photo taken upright could show on its side.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A file whose ending does not match its content can fail the first time. A fresh reader then
    // ignores the ending and goes by the bytes; if that fails too, the result is a null image.
    if (image.isNull()) {
        QImageReader byContent(pUri);
        byContent.setDecideFormatFromContent(true);
        byContent.setAutoTransform(true);
        image = byContent.read();
    }
    return image;
}

QString Utils::getIconAsPng(const QString &imagePath, const QSize &size) {
    QString source = imagePath;
    if (source.startsWith(u"image://internal/"_s))
        source = u":/data/image/"_s + source.mid(int(std::strlen("image://internal/")));
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return QString();
    // A folder of the user's own (runtime folder, else cache), readable by the user only.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString directory = base + u"/rururarezov-icons"_s;
    // The base is tested before the folder is made, since an empty one would put the folder at the
    // root of the file system.
    if (base.isEmpty() || !Paths::makePrivateDirectory(directory)) {
        qWarning().noquote() << sLog().arg(u"no private folder for notification icons"_s);
        return QString();
    }
    const QString path = directory + u"/rururarezov_"_s + QFileInfo(source).baseName() + u".png"_s;
    // An icon drawn earlier is reused, so a source of the same base name is not rendered again
    // while the file exists.
    if (QFileInfo::exists(path))
        return path;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the parts the icon does not cover must stay
    // transparent.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved; until then the drawing may
        // be unfinished.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QSaveFile file(path);
    // The chain stops at the first failure, and a QSaveFile without a commit drops its temporary
    // file. That matters for the reuse above: a half-written PNG never gets the final name, so it
    // cannot be handed out later.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        !image.save(&file, "PNG") || !file.commit()) {
        qWarning().noquote() << sLog().arg(u"notification icon not written: %1"_s.arg(file.errorString()));
        return QString();
    }
    return path;
}
