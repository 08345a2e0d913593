/*
 * Makes the counts of one context class; the four numbers go new, new urgent, old, old urgent, an
 * order callers must watch because the compiler cannot tell them apart.
 */
#include "sdk/MessageWaitingIndicationSummary.h"

namespace tavrel {

std::shared_ptr<MessageWaitingIndicationSummary>
MessageWaitingIndicationSummary::create(ContextClass contextClass, unsigned int nbNew, unsigned int nbNewUrgent,
                                        unsigned int nbOld, unsigned int nbOldUrgent) {
    std::shared_ptr<MessageWaitingIndicationSummary> summary(new MessageWaitingIndicationSummary());
    summary->m_class = contextClass;
    summary->m_nbNew = nbNew;
    summary->m_nbNewUrgent = nbNewUrgent;
    summary->m_nbOld = nbOld;
    summary->m_nbOldUrgent = nbOldUrgent;
    return summary;
}

} // namespace tavrel
