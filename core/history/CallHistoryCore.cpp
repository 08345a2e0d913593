#include "CallHistoryCore.h"

#include "model/core/CoreModel.h"
#include "model/dnd/FavoriteSnapshot.h"
#include "model/dnd/SdkDndCallPort.h"
#include "sdk/ConferenceInfo.h"
#include "model/friend/FriendModel.h"
#include "model/history/CallHistoryModel.h"
#include "model/history/SipStore.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/thread/Thread.h"

#include "sdk/c/tavrel_call_c.h"

#include <QQmlEngine>
#include <stdexcept>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallHistoryCore)

namespace {
// The history's words for a drop's journal outcome; an open journal is a drop whose end the
// journal has not recorded yet.
QString dropMark(const std::optional<QString> &outcome) {
    if (!outcome)
        return {};
    if (*outcome == u"voicemail_dropped"_s)
        return u"Voicemail dropped"_s;
    if (*outcome == u"interrupted"_s)
        return u"Voicemail drop interrupted"_s;
    if (*outcome == u"failed"_s)
        return u"Voicemail drop failed"_s;
    if (*outcome == u"unknown"_s)
        return u"Voicemail drop, outcome unknown"_s;
    return u"Voicemail drop"_s;
}
// The call-log reference key of calls that do-not-disturb declined; compared exactly.

CallHistory::EndStatus endStatusOf(tavrel::Call::Status status) {
    using S = tavrel::Call::Status;
    switch (status) {
    case S::Success:
    case S::AcceptedElsewhere:
        return CallHistory::EndStatus::Completed;
    case S::Aborted:
        return CallHistory::EndStatus::Aborted;
    case S::Declined:
        return CallHistory::EndStatus::Declined;
    case S::EarlyAborted:
        return CallHistory::EndStatus::EarlyAborted;
    default:
        return CallHistory::EndStatus::Other;
    }
}

QString historyUriText(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

QSharedPointer<CallHistoryCore> CallHistoryCore::create(const std::shared_ptr<tavrel::CallLog> &callLog) {
    QSharedPointer<CallHistoryCore> core(new CallHistoryCore(callLog), &QObject::deleteLater);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

CallHistoryCore::CallHistoryCore(const std::shared_ptr<tavrel::CallLog> &callLog)
    : m_historyFavorite(QString(), QString()) {
    Thread::mustBeInTavrelThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_model = Utils::makeQObject_ptr<CallHistoryModel>(callLog);
    if (!callLog)
        return;

    const auto remote = callLog->getRemoteAddress();
    m_status = TavrelEnums::fromTavrel(callLog->getStatus());
    m_date = QDateTime::fromMSecsSinceEpoch(qint64(callLog->getStartDate()) * 1000);
    m_isOutgoing = callLog->getDir() == tavrel::Call::Dir::Outgoing;
    if (!m_isOutgoing) {
        m_isDnd = callLog->getRefKey() == Dnd::kDndRefKey;
        using S = TavrelEnums::CallStatus;
        m_isMissed = m_status == S::Aborted || m_status == S::Missed || m_status == S::EarlyAborted || m_isDnd;
    }
    m_duration = callLog->getDuration();
    // The log names the meeting only while the call it was made by is in memory; a log read
    // back from the history finds it again among the stored meetings by its address.
    std::shared_ptr<const tavrel::ConferenceInfo> meeting = callLog->getConferenceInfo();
    if (!meeting && remote) {
        if (const auto coreModel = CoreModel::getInstance(); coreModel && coreModel->getCore())
            meeting = coreModel->getCore()->findConferenceInformationFromUri(remote);
    }
    // A copy for the meeting object: the log's record is not ours to change.
    if (meeting)
        m_conferenceInfo = ConferenceInfoCore::create(meeting->clone());
    // The SDK marks a call that was merged into a conference hosted here as a conference too;
    // its party is a person, shown with contact, star and call button. A meeting's entry is one
    // whose meeting is known.
    m_isConference = callLog->wasConference() && meeting != nullptr;
    m_callId = Utils::coreStringToAppString(callLog->getCallId());
    if (const auto coreModel = CoreModel::getInstance(); coreModel && coreModel->getVoicemailService())
        m_voicemailDropText = dropMark(coreModel->getVoicemailService()->dropOutcomeOf(m_callId));
    // The entry offers its conversation when the log's room exists (never created here); with
    // chat off the rooms are not even read.
    const auto settings = SettingsModel::getInstance();
    m_hasChat = settings && !settings->getDisableChatFeature() && m_model->getChatRoom() != nullptr;

    m_snapshot.outgoing = m_isOutgoing;
    m_snapshot.duration = m_duration;
    m_snapshot.conference = m_isConference;
    m_snapshot.start = m_date;
    m_snapshot.localAddress = historyUriText(callLog->getLocalAddress());
    m_snapshot.number = remote ? Utils::getDialNumber(historyUriText(remote)) : QString();
    m_snapshot.status = endStatusOf(callLog->getStatus());
    const auto error = callLog->getErrorInfo();
    m_snapshot.sipCode = error ? error->getProtocolCode() : 0;

    // The stored outcome keeps a refusal the log lost and says whether the call ever connected.
    const auto coreModel = CoreModel::getInstance();
    // Only outgoing calls have a stored outcome: an incoming one is not looked for.
    CallHistory::SipStore *store = coreModel && m_isOutgoing ? coreModel->getSipStore() : nullptr;
    if (store) {
        try {
            const auto stored = store->get(m_snapshot.localAddress, m_callId);
            if (m_snapshot.sipCode < 300)
                m_snapshot.sipCode = stored.code;
            m_snapshot.connected = stored.connected;
        } catch (const std::exception &) {
            qWarning().noquote() << log().arg(u"Unable to read history outcome metadata"_s);
        }
    }
    m_classification = CallHistory::classify(m_snapshot);

    const QString country = Utils::getConfiguredCountryCode();
    if (m_isConference) {
        // The entry shows the conference address as the party, without contact or star (the
        // meeting, when the SDK knew it, is offered apart, with its room when it has one).
        const auto presentation = RemotePartySdkAdapter::presentCallLog(tavrel::toC(callLog.get()), QString(), country);
        m_remoteAddress = presentation.address.isEmpty() ? historyUriText(remote) : presentation.address;
        // The row is named by the meeting's subject, which the stored meeting keeps (the log
        // keeps only the address): the same after the history is read back at the next start.
        // A meeting without a subject is named by its address.
        const QString subject = Utils::coreStringToAppString(meeting->getSubject()).trimmed();
        m_displayName = subject.isEmpty() ? presentation.presentation.primaryText : subject;
    } else {
        m_remoteAddress = historyUriText(remote);
        QString contactName;
        if (const auto contact = remote ? ToolModel::findFriendByAddress(remote) : nullptr) {
            auto friendModel = Utils::makeQObject_ptr<FriendModel>(contact, QString());
            contactName = friendModel->getFullName();
            m_friendModel = std::move(friendModel);
        }
        const auto presentation =
            RemotePartySdkAdapter::presentCallLog(tavrel::toC(callLog.get()), contactName, country);
        if (!presentation.address.isEmpty())
            m_remoteAddress = presentation.address;
        m_displayName = presentation.presentation.primaryText;
        m_remoteNumber = presentation.presentation.secondaryText;

        m_historyFavorite = Dnd::HistoryFavorite(m_remoteAddress, country);
        m_canFavorite = m_historyFavorite.canFavorite();
        if (m_canFavorite)
            m_isFavorite = m_historyFavorite.read(coreModel ? coreModel->getCore() : nullptr, nullptr);
    }
    // A failed attempt shows the number that was dialled, not whoever carries it, written as
    // every row writes a number (a row of the same number without a name reads the same).
    if (isOutcomeRow()) {
        m_displayName = m_snapshot.number.isEmpty()
                            ? QString()
                            : RemotePartyFormatter::format(m_snapshot.number, QString(), QString(), country).primaryText;
        m_remoteNumber.clear();
    }
}

CallHistoryCore::~CallHistoryCore() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

void CallHistoryCore::setSelf(QSharedPointer<CallHistoryCore> me) {
    Thread::mustBeInTavrelThread(log().arg(u"setSelf"_s));
    const auto coreModel = CoreModel::getInstance();
    m_modelConnection = SafeConnection<CallHistoryCore, CallHistoryModel>::create(me, m_model);
    if (!coreModel)
        return;
    m_coreModelConnection = SafeConnection<CallHistoryCore, CoreModel>::create(me, coreModel);

    if (const auto contact = friendModel())
        connectNameRefresh(contact);
    const auto matcher = [this](const std::shared_ptr<tavrel::Friend> &contact) { matchContact(contact); };
    // Without a known contact a new one may be the party's. The contact was looked for when the
    // entry was made: a second look-up, by the address's text, parsed it again for every row.
    if (!friendModel())
        connect(coreModel.get(), &CoreModel::friendCreated, this, matcher, Qt::DirectConnection);
    connect(coreModel.get(), &CoreModel::friendUpdated, this, matcher, Qt::DirectConnection);
    connect(coreModel.get(), &CoreModel::friendRemoved, this, &CallHistoryCore::onRemoved, Qt::DirectConnection);
    if (m_canFavorite) {
        Dnd::followFriendChanges(
            coreModel.get(),
            [this, &coreModel](auto signal, auto slot) {
                connect(coreModel.get(), signal, this, slot, Qt::DirectConnection);
            },
            [this](const std::shared_ptr<tavrel::Friend> &excluded) { refreshFavorite(excluded); });
    }

    // The request comes from QML in the GUI thread; the star is changed in the SDK thread.
    auto connection = m_coreModelConnection;
    connect(
        this, &CallHistoryCore::lSetFavorite, coreModel.get(),
        [this, connection](bool favorite) {
            if (!m_canFavorite)
                return;
            const Dnd::HistoryFavorite favoriteOf = m_historyFavorite;
            connection->invokeToModel([this, connection, favoriteOf, favorite]() {
                Thread::mustBeInTavrelThread(log().arg(u"lSetFavorite"_s));
                const auto model = CoreModel::getInstance();
                const auto result = favoriteOf.write(
                    model ? model->getCore() : nullptr, []() { return ToolModel::getAppFriendList(); }, favorite,
                    Dnd::announceOn(model));
                if (result.status == FavoriteStar::StarStatus::NotANumber ||
                    result.status == FavoriteStar::StarStatus::Failed)
                    qWarning().noquote() << log().arg(u"Could not change the favorite star of a call-history number"_s);
                const bool starred = result.starredAfter;
                connection->invokeToCore([this, starred]() {
                    setIsFavorite(starred);
                    // QML reads the star again even when it did not change.
                    emit isFavoriteChanged();
                });
            });
        },
        Qt::DirectConnection);
}

ConferenceInfoGui *CallHistoryCore::getConferenceInfoGui() const {
    if (!m_conferenceInfo)
        return nullptr;
    if (!m_conferenceInfoGui) {
        // Owned by this entry, whose QML readers never outlive it.
        m_conferenceInfoGui = new ConferenceInfoGui(m_conferenceInfo);
        m_conferenceInfoGui->setParent(const_cast<CallHistoryCore *>(this));
        QQmlEngine::setObjectOwnership(m_conferenceInfoGui, QQmlEngine::CppOwnership);
    }
    return m_conferenceInfoGui;
}

void CallHistoryCore::setDisplayName(const QString &name) {
    if (name == m_displayName)
        return;
    m_displayName = name;
    emit displayNameChanged();
}

void CallHistoryCore::setRemoteNumber(const QString &number) {
    if (number == m_remoteNumber)
        return;
    m_remoteNumber = number;
    emit displayNameChanged();
}

void CallHistoryCore::setIsFavorite(bool favorite) {
    const bool value = favorite && m_canFavorite;
    if (value == m_isFavorite)
        return;
    m_isFavorite = value;
    emit isFavoriteChanged();
}

void CallHistoryCore::setAttemptCount(int count) {
    if (count == m_attemptCount)
        return;
    m_attemptCount = count;
    emit attemptCountChanged();
}

std::shared_ptr<FriendModel> CallHistoryCore::friendModel() const {
    QMutexLocker locker(&m_friendMutex);
    return m_friendModel;
}

void CallHistoryCore::setFriendModel(std::shared_ptr<FriendModel> contact) {
    std::shared_ptr<FriendModel> previous;
    {
        QMutexLocker locker(&m_friendMutex);
        previous = std::exchange(m_friendModel, std::move(contact));
    }
    // The previous contact goes outside the lock (its deleter posts a deleteLater).
}

void CallHistoryCore::connectNameRefresh(const std::shared_ptr<FriendModel> &contact) {
    // The contact's model lives in the SDK thread and emits there; the entry as context ends
    // the connection with the entry.
    connect(contact.get(), &FriendModel::fullNameChanged, this, [this](const QString &) { refreshName(); },
            Qt::DirectConnection);
}

void CallHistoryCore::refreshName() {
    const auto contact = friendModel();
    if (!contact || !m_coreModelConnection)
        return;
    const QString name = contact->getFullName();
    m_coreModelConnection->invokeToCore([this, name]() { presentWithContactName(name); });
}

void CallHistoryCore::presentWithContactName(const QString &contactName) {
    Thread::mustBeInMainThread(log().arg(u"presentWithContactName"_s));
    if (isOutcomeRow())
        return;
    const auto presented = RemotePartyFormatter::presentParty(m_remoteAddress, contactName, QString(), QString(),
                                                              Utils::getConfiguredCountryCode());
    if (presented.primaryText == m_displayName && presented.secondaryText == m_remoteNumber)
        return;
    m_displayName = presented.primaryText;
    m_remoteNumber = presented.secondaryText;
    emit displayNameChanged();
}

void CallHistoryCore::matchContact(const std::shared_ptr<tavrel::Friend> &contact) {
    Thread::mustBeInTavrelThread(log().arg(u"matchContact"_s));
    // A meeting's row has no contact: it keeps the meeting's name.
    if (!contact || !m_coreModelConnection || m_isConference)
        return;
    const auto parsed = ToolModel::interpretUrl(m_remoteAddress);
    if (!parsed)
        return;
    auto candidate = Utils::makeQObject_ptr<FriendModel>(contact, QString());
    bool matched = false;
    for (const auto &address : candidate->getAddresses()) {
        if (address && address->weakEqual(parsed)) {
            matched = true;
            break;
        }
    }
    // A contact with the party's number only is the party too, when the core's own look-up
    // names it for the address.
    if (!matched) {
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        matched = core && core->findFriend(parsed) == contact;
    }
    if (!matched)
        return;
    const QString name = candidate->getFullName();
    m_coreModelConnection->invokeToCore([this, candidate, name]() {
        setFriendModel(candidate);
        connectNameRefresh(candidate);
        presentWithContactName(name);
        emit friendUpdated();
    });
}

void CallHistoryCore::onRemoved(const std::shared_ptr<tavrel::Friend> &contact) {
    Thread::mustBeInTavrelThread(log().arg(u"onRemoved"_s));
    if (!contact || !m_coreModelConnection || m_isConference)
        return;
    const auto parsed = ToolModel::interpretUrl(m_remoteAddress);
    const auto current = friendModel();
    bool matches = current && current->getFriend() == contact;
    if (!matches && parsed) {
        for (const auto &address : contact->getAddresses())
            if (address && address->weakEqual(parsed)) {
                matches = true;
                break;
            }
    }
    if (!matches)
        return;
    const QString signalled = parsed ? Utils::coreStringToAppString(parsed->getDisplayName()) : QString();
    m_coreModelConnection->invokeToCore([this, signalled]() {
        setFriendModel(nullptr);
        if (isOutcomeRow())
            return;
        const auto presented = RemotePartyFormatter::presentParty(m_remoteAddress, QString(), signalled, QString(),
                                                                  Utils::getConfiguredCountryCode());
        m_displayName = presented.primaryText;
        m_remoteNumber = presented.secondaryText;
        emit displayNameChanged();
        emit friendUpdated();
    });
}

void CallHistoryCore::refreshFavorite(const std::shared_ptr<tavrel::Friend> &excluded) {
    if (!m_coreModelConnection)
        return;
    const auto coreModel = CoreModel::getInstance();
    const bool starred = m_historyFavorite.read(coreModel ? coreModel->getCore() : nullptr, excluded);
    m_coreModelConnection->invokeToCore([this, starred]() { setIsFavorite(starred); });
}

void CallHistoryCore::remove() {
    Thread::mustBeInMainThread(log().arg(u"remove"_s));
    if (!m_modelConnection)
        return;
    m_modelConnection->invokeToModel([this]() {
        // Emitted in the SDK thread; the list hears it queued in its own.
        if (m_model->removeCallHistory())
            emit removed();
        else
            emit removeFailed();
    });
}
