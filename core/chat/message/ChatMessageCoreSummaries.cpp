// The reaction summary and the delivery records of a message (ChatMessageCore).
#include "ChatMessageCore.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/Participant.h"

using namespace Qt::StringLiterals;

namespace {
using DeliveryState = TavrelEnums::ChatMessageState;
// The order of the delivery tabs: the details panel picks entries by tab index.
constexpr DeliveryState kDeliveryOrder[] = {DeliveryState::StateDisplayed, DeliveryState::StateDeliveredToUser, DeliveryState::StateDelivered, DeliveryState::StateNotDelivered};

// Compares whole bodies, case included, and gives the first match or -1, so callers test for a
// value below zero.
int indexOfBody(const QVariantList &summary, const QString &body) {
    for (int i = 0; i < summary.size(); ++i)
        if (summary.at(i).toMap().value(u"body"_s).toString() == body)
            return i;
    return -1;
}
} // namespace

// Takes the entry of each reaction's body out and appends it again with one more, so entries end
// in the order of each body's last appearance: bodies A, B, A give B with 1, then A with 2. No
// reactions give an empty summary.
QVariantList ChatMessageCore::buildReactionSummary(const QList<Reaction> &reactions) {
    QVariantList summary;
    for (const auto &reaction : reactions) {
        const int at = indexOfBody(summary, reaction.body());
        // takeAt reads the old count and removes the entry in one step; if the entry stayed, the
        // append below would leave two entries for one body.
        const int count = at < 0 ? 0 : summary.takeAt(at).toMap().value(u"count"_s).toInt();
        summary << createReactionSingletonVariant(reaction.body(), count + 1);
    }
    return summary;
}

void ChatMessageCore::resetReactionsSingleton() {
    m_reactionsSingleton = buildReactionSummary(m_reactions);
    emit singletonReactionMapChanged();
}

// The first label carries the sum of all counts, so the label of summary entry i is at i + 1:
// counts 2 and 1 give a head label with 3, then two more. Without reactions the head label
// remains, with 0.
QStringList ChatMessageCore::getReactionsSingletonAsStrings() const {
    QStringList labels;
    int total = 0;
    for (const auto &entry : m_reactionsSingleton) {
        const auto map = entry.toMap();
        const int count = map.value(u"count"_s).toInt();
        total += count;
        labels << u"%1 %2"_s.arg(map.value(u"body"_s).toString()).arg(count);
    }
    labels.prepend(u"%1 %2"_s.arg(m_totalReactionsLabel).arg(total));
    return labels;
}

// Changes the summary only, not m_reactions. A count of 3 becomes 2 in place, a count of 1 removes
// the entry, and an unknown body returns without a signal.
void ChatMessageCore::removeOneReactionFromSingletonMap(const QString &body) {
    const int at = indexOfBody(m_reactionsSingleton, body);
    if (at < 0)
        return;
    auto map = m_reactionsSingleton.at(at).toMap();
    const int count = map.value(u"count"_s).toInt();
    if (count < 2) {
        m_reactionsSingleton.removeAt(at);
    } else {
        map[u"count"_s] = count - 1;
        // The map is a copy of the entry, so it must be written back for the new count to hold.
        m_reactionsSingleton[at] = map;
    }
    emit messageReactionChanged();
}

// Two passes: m_reactions is fully updated before the first messageReactionChanged goes out, and
// the summary then drops one count per removed reaction.
void ChatMessageCore::removeReaction(const QString &address) {
    QList<Reaction> removed;
    for (auto it = m_reactions.begin(); it != m_reactions.end();) {
        if (it->address() == address) {
            removed << *it;
            it = m_reactions.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &reaction : std::as_const(removed))
        removeOneReactionFromSingletonMap(reaction.body());
}

// Equal reactions go one at a time, with a signal after each; removeOne returns false when none is
// left, which ends the loop.
void ChatMessageCore::removeReaction(const Reaction &reaction) {
    while (m_reactions.removeOne(reaction))
        emit messageReactionChanged();
}

QVariantList ChatMessageCore::getImdnStatusAsSingletons() const {
    QList<QPair<DeliveryState, int>> counts;
    // Starting each known state at zero keeps the four tabs in place: an empty m_imdnStatusList
    // still gives four entries.
    for (const DeliveryState state : kDeliveryOrder)
        counts << qMakePair(state, 0);
    for (const auto &status : m_imdnStatusList) {
        // A state outside kDeliveryOrder gets its own entry after the four, in order of first
        // appearance, but only from a status with an address. One without an address is still
        // counted when its state already has an entry.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &entry) { return entry.first == status.state(); });
        if (it != counts.end())
            ++it->second;
        else if (!status.address().isEmpty())
            counts << qMakePair(status.state(), 1);
    }
    QVariantList result;
    for (const auto &[state, count] : counts)
        result << createImdnStatusSingletonVariant(state, count);
    return result;
}

// Label i belongs to entry i of getImdnStatusAsSingletons, so both follow the tab order.
QStringList ChatMessageCore::getImdnStatusListLabels() const {
    QStringList labels;
    for (const auto &entry : getImdnStatusAsSingletons()) {
        const auto map = entry.toMap();
        labels << u"%1 %2"_s.arg(TavrelEnums::toString(map.value(u"state"_s).value<DeliveryState>())).arg(map.value(u"count"_s).toInt());
    }
    return labels;
}

QList<ImdnStatus> ChatMessageCore::computeDeliveryStatus(const std::shared_ptr<tavrel::ChatMessage> &message) {
    Thread::mustBeInTavrelThread(
        u"[ChatMessageCore]: QList<ImdnStatus> ChatMessageCore::computeDeliveryStatus(const std::shared_ptr<tavrel::ChatMessage>&)"_s);
    QList<ImdnStatus> list;
    if (!message)
        return list;
    // One SDK query per state groups the list by state, displayed first.
    for (const DeliveryState state : kDeliveryOrder) {
        for (const auto &participantState : message->getParticipantsByImdnState(TavrelEnums::toTavrel(state))) {
            const auto participant = participantState ? participantState->getParticipant() : nullptr;
            const auto address = participant ? participant->getAddress() : nullptr;
            if (!address) {
                // A participant without an address still takes a place in the list, as a default
                // status.
                list << ImdnStatus();
                continue;
            }
            // clean() changes the address it is called on, so it works on a clone and the
            // participant's own address stays as it was.
            const auto copy = address->clone();
            copy->clean();
            list << ImdnStatus(Utils::coreStringToAppString(copy->asStringUriOnly()), state,
                               QDateTime::fromSecsSinceEpoch(qint64(participantState->getStateChangeTime())));
        }
    }
    return list;
}
