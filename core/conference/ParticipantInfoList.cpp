/*
 * Mirrors a chat's participants as rows and refills them whenever the chat reports a change.
 * setChatCore() swaps the connection and empties the list, rebuild() takes over the chat's shared
 * cores, and data() wraps a core in a new handle when a row is read.
 */
#include "ParticipantInfoList.h"

#include "core/conference/ParticipantGui.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantInfoList)

QSharedPointer<ParticipantInfoList> ParticipantInfoList::create() {
    QSharedPointer<ParticipantInfoList> list(new ParticipantInfoList(), &QObject::deleteLater);
    // The move has to come from the creating thread, before the list is handed out.
    if (QThread *gui = Thread::getApplicationThread(); gui && list->thread() != gui)
        list->moveToThread(gui);
    return list;
}

ParticipantInfoList::ParticipantInfoList(QObject *parent) : ListProxy(parent) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ParticipantInfoList::~ParticipantInfoList() = default;

void ParticipantInfoList::setChatCore(const QSharedPointer<ChatCore> &chatCore) {
    Thread::mustBeInMainThread(log().arg(u"void ParticipantInfoList::setChatCore(const QSharedPointer<ChatCore> &)"_s));
    // Without this the former chat would go on triggering rebuilds of a list that has moved on.
    if (m_chatCore)
        disconnect(m_chatCore.data(), &ChatCore::participantsChanged, this, nullptr);
    m_chatCore = chatCore;
    qDebug() << "[ParticipantInfoList] : set Chat " << chatCore.data();
    // Emptied ahead of the null test, so that no chat means no rows.
    clearData();
    if (!chatCore)
        return;
    connect(chatCore.data(), &ChatCore::participantsChanged, this, &ParticipantInfoList::rebuild);
    rebuild();
}

void ParticipantInfoList::rebuild() {
    // The rows share the chat's own cores, so a change inside a core shows without a rebuild.
    const auto participants = m_chatCore ? m_chatCore->getParticipants() : QList<QSharedPointer<ParticipantCore>>();
    resetData();
    for (const auto &participant : participants)
        add(participant.objectCast<QObject>());
}

QVariant ParticipantInfoList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != Qt::DisplayRole)
        return QVariant();
    const auto core = m_list.at(index.row()).objectCast<ParticipantCore>();
    if (!core)
        return QVariant();
    return QVariant::fromValue(m_handles.keep(new ParticipantGui(core)));
}
