// The meeting's actions: its wiring to the model, save, undo, cancel, delete, the invitations'
// outcome and the calendar export.
#include "ConferenceInfoCore.h"

#include "core/conference/ConferenceCalendarExport.h"
#include "model/conference/ConferenceInfoModel.h"
#include "model/conference/ConferenceSchedulerModel.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// The catalogue's text of the meeting's id, or the English text when no catalogue holds it.
QString meetingText(const char *id, const char *english) {
    // The lookup gives back the id itself when it finds no text, so a result equal to the id is
    // what marks a missing translation.
    const QString translated = QCoreApplication::translate("ConferenceInfoCore", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

void showMeetingError(const char *id, const char *english) {
    Utils::showInformationPopup(meetingText("information_popup_error_title", "Error"), meetingText(id, english), false);
}

// A null address gives an empty string, which callers can read as having no address.
QString uriOnlyText(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

// A meeting with a model is wired to that model, one without to the CoreModel only. saveNew calls
// this again once it has attached a model, and the same meeting then moves from the second case to
// the first. Only a weak reference to itself is kept, since a strong one would keep the meeting
// alive for good.
void ConferenceInfoCore::setSelf(QSharedPointer<ConferenceInfoCore> me) {
    if (!me)
        return;
    m_me = me.toWeakRef();
    if (m_model) {
        wireModel(me);
        return;
    }
    // Without this guard a second call before the model comes would connect lCancelCreation twice.
    if (m_coreConnection)
        return;
    // With no model to connect to, this connection is the way into the SDK thread; saveNew needs
    // it for a first save.
    m_coreConnection = SafeConnection<ConferenceInfoCore, CoreModel>::create(me, CoreModel::getInstance());
    // Before the model is attached nothing in the SDK thread can call the creation off: it is
    // remembered and applied once the model comes.
    connect(this, &ConferenceInfoCore::lCancelCreation, this, [this] {
        // Once wireModel has run, its own handler of lCancelCreation takes the request to the
        // model and this one does nothing.
        if (!m_modelConnection)
            m_cancelCreationPending = true;
    });
}

// May run more than once for a meeting. The earlier connections are cut first, otherwise one model
// signal would be handled twice.
void ConferenceInfoCore::wireModel(const QSharedPointer<ConferenceInfoCore> &me) {
    for (const auto &connection : std::as_const(m_modelWiring))
        disconnect(connection);
    m_modelWiring.clear();
    m_modelConnection = SafeConnection<ConferenceInfoCore, ConferenceInfoModel>::create(me, m_model);
    // The lambdas hold the connection weakly: a replaced one must not stay alive through them.
    const QWeakPointer<SafeConnection<ConferenceInfoCore, ConferenceInfoModel>> weak = m_modelConnection;
    // A step asked for after the connection has gone is dropped silently.
    auto toCore = [weak](std::function<void()> step) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore(std::move(step));
    };
    auto toModel = [weak](std::function<void()> step) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToModel(std::move(step));
    };
    // The steps run in the SDK thread use this copy and not m_model, which belongs to the
    // meeting's thread and can change there; the copy also keeps the model alive for them.
    const std::shared_ptr<ConferenceInfoModel> model = m_model;
    auto &c = *m_modelConnection;
    // Whether the meeting has ended is worked out after the new start is stored, so that it is
    // judged on the new value; the duration below follows the same order.
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::dateTimeChanged, [this, toCore](QDateTime date) {
        toCore([this, date] {
            setDateTime(date);
            setIsEnded(computeIsEnded());
        });
    });
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::durationChanged, [this, toCore](int minutes) {
        toCore([this, minutes] {
            setDuration(minutes);
            setIsEnded(computeIsEnded());
        });
    });
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::schedulerStateChanged,
                                        [this, toCore, model](tavrel::ConferenceScheduler::State state) {
        // This handler runs on the model's side. It reads what it needs from the SDK objects here
        // and passes plain values on, so the step for the meeting's thread touches no SDK object.
        const auto infoState = model->getState();
        // A meeting just made: the meetings list takes it up.
        if (state == tavrel::ConferenceScheduler::State::Ready && infoState == tavrel::ConferenceInfo::State::New)
            if (const auto coreModel = CoreModel::getInstance())
                emit coreModel->conferenceInfoReceived(coreModel->getCore(), model->getConferenceInfo());
        // The address the focus gave a meeting just made, so that it can be joined and exported.
        const auto info = model->getConferenceInfo();
        const auto address = info ? info->getUri() : nullptr;
        // An address that is missing, invalid or without a domain becomes an empty text, and the
        // step below then leaves the meeting's present URI alone.
        const QString uri = address && address->isValid() && !address->getDomain().empty() ? uriOnlyText(address) : QString();
        toCore([this, state, infoState, uri] {
            // The URI is set before the states, so whoever reacts to a state change finds the
            // address already in place.
            if (!uri.isEmpty())
                setUri(uri);
            setConferenceSchedulerState(TavrelEnums::fromTavrel(state));
            setConferenceInfoState(TavrelEnums::fromTavrel(infoState));
        });
    });
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::infoStateChanged,
                                        [this, toCore](tavrel::ConferenceInfo::State state) {
        toCore([this, state] { setConferenceInfoState(TavrelEnums::fromTavrel(state)); });
    });
    // The meeting passes itself along, because the list that holds it looks up the row to take out
    // by this pointer.
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::conferenceInfoDeleted,
                                        [this, toCore] { toCore([this] { emit removed(this); }); });
    // Called directly and not through toCore: onInvitationsSent must read the addresses on this
    // side and does its own posting.
    m_modelWiring << c.connectFromModel(&ConferenceInfoModel::invitationsSent,
                                        [this](std::list<std::shared_ptr<tavrel::Address>> failed) { onInvitationsSent(failed); });
    m_modelWiring << c.connectFromCore(&ConferenceInfoCore::lCancelConferenceInfo, [this, toModel, model] {
        // Only the organizer cancels; the address travels with the request.
        const QString organizer = m_organizerAddress;
        // The organizer's text was copied on the meeting's side; the check against the user's own
        // accounts is made here, in the SDK thread, right before the cancel.
        toModel([model, organizer] {
            if (ToolModel::isMe(organizer))
                model->cancelConference();
        });
    });
    // Taking the scheduler away also marks the creation as called off: a later save finds none in
    // saveStored and goes through saveNew again.
    m_modelWiring << c.connectFromCore(&ConferenceInfoCore::lCancelCreation,
                                       [toModel, model] { toModel([model] { model->setConferenceScheduler(nullptr); }); });
    // The request alone removes no row. The meeting tells its removal only when the model reports
    // conferenceInfoDeleted.
    m_modelWiring << c.connectFromCore(&ConferenceInfoCore::lDeleteConferenceInfo,
                                       [toModel, model] { toModel([model] { model->deleteConferenceInfo(); }); });
}

void ConferenceInfoCore::onInvitationsSent(const std::list<std::shared_ptr<tavrel::Address>> &failedInvitations) {
    qDebug().noquote() << u"ConferenceInfoCore::onInvitationsSent"_s;
    // The addresses are read here, in the SDK thread; only their texts reach the GUI thread.
    QStringList failed;
    for (const auto &address : failedInvitations)
        if (address)
            failed << uriOnlyText(address);
    // Posted to the meeting's thread; dropped with the meeting.
    QMetaObject::invokeMethod(this, [this, failed] {
        // Sent whether or not some invitations failed. With two failed addresses the listeners get
        // this signal first and then invitationsFailed with the two texts.
        emit invitationsSent();
        if (failed.isEmpty())
            return;
        qWarning().noquote() << log().arg(u"%1 invitations did not arrive"_s.arg(failed.size()));
        emit invitationsFailed(failed);
    }, Qt::AutoConnection);
}

// Saves from a copy, so the SDK thread reads a fixed state while the user can go on editing this
// object. A missing or invalid start ends in saveFailed; a save dropped because the meeting is
// being created emits nothing.
void ConferenceInfoCore::save() {
    Thread::mustBeInMainThread(getClassName() + u"::save()"_s);
    if (!m_isScheduled || !m_dateTime.isValid()) {
        qWarning().noquote() << log().arg(u"not saved: the meeting has no valid start"_s);
        showMeetingError("meeting_schedule_no_start_message", "The meeting needs a valid start");
        emit saveFailed();
        return;
    }
    if (m_creating) {
        // A first save is handing the meeting over: this one would make a second meeting.
        qInfo().noquote() << log().arg(u"save dropped: the meeting is being created"_s);
        return;
    }
    // From here the copy belongs to saveStored or saveNew, and each way out of them has to free it
    // exactly once.
    auto *copy = new ConferenceInfoCore(*this);
    if (m_model && m_modelConnection)
        saveStored(copy);
    else
        saveNew(copy);
}

// Writes the copy into the existing model and has the model send the update, then refreshes this
// object from the model.
void ConferenceInfoCore::saveStored(ConferenceInfoCore *copy) {
    // Held by value in the step, so both stay alive until it has run even if the meeting replaces
    // its members meanwhile.
    const auto connection = m_modelConnection;
    const std::shared_ptr<ConferenceInfoModel> model = m_model;
    const bool posted = connection->invokeToModel([this, copy, connection, model] {
        Thread::mustBeInTavrelThread(getClassName() + u"::save()"_s);
        if (!model->getConferenceScheduler()) {
            // Its creation was called off: the meeting is made again, when it can be.
            connection->invokeToCore([this, copy] {
                // setSelf makes m_coreConnection only for a meeting that began without a model.
                // One built over a stored meeting has none and cannot be made anew here, so its
                // copy is just freed.
                if (m_coreConnection)
                    saveNew(copy);
                else
                    copy->deleteLater();
            });
            return;
        }
        // The values must be in the model before updateConferenceInfo is called, since that call
        // is given none of its own. The copy lives in another thread, so it is freed through its
        // event loop and not deleted on the spot.
        copy->writeIntoModel(model);
        copy->deleteLater();
        model->updateConferenceInfo();
        connection->invokeToCore([this] {
            // Reads the model back, so that the meeting shows what the model holds after the
            // write.
            undo();
            emit dataSaved();
        });
    });
    // When nothing was posted no step will ever run, so the copy has no other owner and can be
    // deleted directly.
    if (!posted)
        delete copy;
}

// Runs in the SDK thread as the first part of saveNew. It returns null, after telling the user,
// when there is no default account or it is not registered. The organizer's text is written only
// if the account has a contact address; otherwise the caller's string stays as it was.
std::shared_ptr<ConferenceInfoModel> ConferenceInfoCore::prepareNewModel(const QString &uri, QString *organizerAddress) {
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto account = core ? core->getDefaultAccount() : nullptr;
    if (!account || account->getState() != tavrel::RegistrationState::Ok) {
        showMeetingError("information_popup_disconnected_account_message", "Your account is disconnected");
        return nullptr;
    }
    std::shared_ptr<tavrel::ConferenceInfo> info;
    // A meeting the core already knows under this URI is taken up again; an empty, unreadable or
    // unknown URI leads to a fresh one.
    if (!uri.isEmpty())
        if (const auto address = ToolModel::interpretUrl(uri))
            info = core->findConferenceInformationFromUri(address);
    if (!info)
        info = tavrel::Factory::get()->createConferenceInfo();
    if (const auto current = core->getDefaultAccount()) {
        if (const auto contact = current->getContactAddress()) {
            // clean() changes the address, so it is applied to a clone and the account's own
            // contact address stays as it is.
            auto organizer = contact->clone();
            organizer->clean();
            if (!info->getOrganizer())
                info->setOrganizer(organizer);
            *organizerAddress = uriOnlyText(organizer);
        } else {
            qCritical().noquote() << log().arg(u"No contact address"_s);
        }
    } else {
        qCritical().noquote() << log().arg(u"No default account"_s);
    }
    info->setCapability(tavrel::StreamType::Text, true);
    const auto settings = SettingsModel::getInstance();
    // Missing settings count as encryption switched off and give the point to point level.
    if (settings && settings->getCreateEndToEndEncryptedMeetingsAndGroupCalls()) {
        qInfo().noquote() << log().arg(u"create end2end encrypted meeting enabled, set end to end security level"_s);
        info->setSecurityLevel(tavrel::Conference::SecurityLevel::EndToEnd);
    } else {
        qInfo().noquote() << log().arg(u"create end2end encrypted meeting disabled, set point to point security level"_s);
        info->setSecurityLevel(tavrel::Conference::SecurityLevel::PointToPoint);
    }
    auto model = Utils::makeQObject_ptr<ConferenceInfoModel>(info);
    if (const auto scheduler = core->createConferenceScheduler())
        model->setConferenceScheduler(Utils::makeQObject_ptr<ConferenceSchedulerModel>(scheduler));
    return model;
}

// The work crosses the threads four times: the SDK side prepares a model, the meeting's side
// attaches and wires it, the SDK side fills it and gives it to the scheduler, and the meeting's
// side reports dataSaved. The copy travels along until it has been written.
void ConferenceInfoCore::saveNew(ConferenceInfoCore *copy) {
    const auto connection = m_coreConnection;
    // Read before posting, because the step runs in the SDK thread and should not read this member
    // there.
    const QString uri = m_uri;
    const bool posted = connection && connection->invokeToModel([this, copy, connection, uri] {
        QString organizer;
        const auto model = prepareNewModel(uri, &organizer);
        if (!model) {
            copy->deleteLater();
            connection->invokeToCore([this] { emit saveFailed(); });
            return;
        }
        // An organizer the meeting already names wins: the text is cleared, so the step below
        // leaves the meeting's own value alone. Otherwise copy and meeting both get the account's
        // address, the copy because it is what gets written into the model.
        if (copy->m_organizerAddress.isEmpty())
            copy->m_organizerAddress = organizer;
        else
            organizer.clear();
        connection->invokeToCore([this, copy, connection, model, organizer] {
            // The last moment at which nothing has reached the scheduler. Resetting the flag lets
            // a later save go ahead; this way out emits neither dataSaved nor saveFailed.
            if (m_cancelCreationPending) {
                // Called off before anything was made: no meeting, no invitation.
                m_cancelCreationPending = false;
                qInfo().noquote() << log().arg(u"creation called off before the meeting was made"_s);
                copy->deleteLater();
                return;
            }
            setHaveModel(true);
            // Must be set before setSelf below, which chooses between the model and the CoreModel
            // by this member.
            m_model = model;
            m_creating = true;
            if (!organizer.isEmpty())
                setOrganizerAddress(organizer);
            // Wired before the scheduler has the meeting: the core may turn at once and tell
            // the allocation before this thread runs again, and a state told to a model not
            // wired yet would be lost (the meeting would never read Ready). A call-off from now
            // on reaches the model after the hand-over, in the order they were asked.
            setSelf(m_me.toStrongRef());
            connection->invokeToModel([this, copy, connection, model] {
                // Written before setInfo, so that the scheduler receives the complete meeting and
                // not an empty one.
                copy->writeIntoModel(model);
                copy->deleteLater();
                if (const auto scheduler = model->getConferenceScheduler())
                    scheduler->setInfo(model->getConferenceInfo());
                connection->invokeToCore([this] {
                    // Cleared in the thread where save() reads it, and before dataSaved, so that a
                    // listener that saves again at once is not turned away.
                    m_creating = false;
                    emit dataSaved();
                });
            });
        });
    });
    if (!posted)
        delete copy;
}

// Throws unsaved edits away by reading the model again. The model is read into a copy in the SDK
// thread and the copy is taken over in the meeting's thread, so this object is never written from
// the SDK side. Without a model there is nothing to go back to.
void ConferenceInfoCore::undo() {
    if (!m_model || !m_modelConnection)
        return;
    auto *copy = new ConferenceInfoCore(*this);
    const auto connection = m_modelConnection;
    const std::shared_ptr<ConferenceInfoModel> model = m_model;
    const bool posted = connection->invokeToModel([this, copy, connection, model] {
        copy->writeFromModel(model);
        const bool back = connection->invokeToCore([this, copy] {
            TimeZoneModel system(QTimeZone::systemTimeZone());
            // Done before reset, so the values taken over are already in the system's time zone.
            copy->setTimeZoneModel(&system);
            reset(*copy);
            copy->deleteLater();
        });
        // The step that would have freed the copy will not run, so it is freed here.
        if (!back)
            copy->deleteLater();
    });
    if (!posted)
        delete copy;
}

// Collects the meeting into a snapshot here and does the lookup of names and the writing in the
// SDK thread, so later edits do not change the exported file. Participants without an address are
// left out.
void ConferenceInfoCore::exportConferenceToICS() const {
    ConferenceCalendarExport::Snapshot meeting;
    for (const QVariant &entry : m_participants)
        if (const QString address = entry.toMap().value(u"address"_s).toString(); !address.isEmpty())
            meeting.addresses << address;
    meeting.uri = m_uri;
    meeting.organizerAddress = m_organizerAddress;
    meeting.organizerName = m_organizerName;
    meeting.subject = m_subject;
    meeting.description = m_description;
    meeting.start = m_dateTime;
    meeting.end = getEndDateTime();
    meeting.cancelled = m_conferenceInfoState == TavrelEnums::ConferenceInfoState::Cancelled;
    const auto coreModel = CoreModel::getInstance();
    QObject *sdkSide = coreModel ? static_cast<QObject *>(coreModel.get()) : nullptr;
    QObject *gui = QCoreApplication::instance();
    // The lambda is mutable because it fills in the names in its own snapshot. They are added in
    // the order of the addresses, so the name at a position belongs to the address at the same
    // position.
    auto write = [meeting, gui]() mutable {
        // Display names are the SDK thread's to look up.
        for (const QString &address : std::as_const(meeting.addresses))
            meeting.displayNames << ToolModel::getDisplayName(address);
        const QString path = ConferenceCalendarExport::defaultPath();
        const auto result = ConferenceCalendarExport::write(meeting, path);
        if (result == ConferenceCalendarExport::Result::NoValidTimes) {
            showMeetingError("meeting_export_no_times_message", "The meeting has no valid start and end: nothing was exported");
            return;
        }
        if (result == ConferenceCalendarExport::Result::WriteFailed) {
            qWarning().noquote() << u"[ConferenceInfoCore]: the calendar file could not be written"_s;
            showMeetingError("meeting_export_failed_message", "The calendar file could not be written");
            return;
        }
        // Opened only once written, on the GUI thread, where the desktop's handler is asked.
        if (gui)
            QMetaObject::invokeMethod(gui, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
                                      Qt::AutoConnection);
    };
    // Queued, so the export returns before the file exists and failures show up later as a popup.
    // Without a CoreModel the whole work runs at once in the caller's thread.
    if (sdkSide)
        QMetaObject::invokeMethod(sdkSide, write, Qt::QueuedConnection);
    else
        write();
}
