// The message counts of one context class of a message-waiting indication; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>

namespace tavrel {

// Counts fixed by create(), as there are no setters. One indication holds a list of these, one for
// each entry of counts in the parsed summary.
class MessageWaitingIndicationSummary : public Object {
public:
    enum class ContextClass { Voice = 0, Fax = 1, Pager = 2, Multimedia = 3, Text = 4, None = 5 };
    // New and old each come with their urgent count beside them: 2 new of which 1 urgent, and 8
    // old of which none urgent, is create(Voice, 2, 1, 8, 0).
    static std::shared_ptr<MessageWaitingIndicationSummary> create(ContextClass contextClass, unsigned int nbNew,
                                                                   unsigned int nbNewUrgent, unsigned int nbOld,
                                                                   unsigned int nbOldUrgent);
    ContextClass getContextClass() const { return m_class; }
    unsigned int getNbNew() const { return m_nbNew; }
    unsigned int getNbNewUrgent() const { return m_nbNewUrgent; }
    unsigned int getNbOld() const { return m_nbOld; }
    unsigned int getNbOldUrgent() const { return m_nbOldUrgent; }

private:
    MessageWaitingIndicationSummary() = default;
    ContextClass m_class = ContextClass::Voice;
    unsigned int m_nbNew = 0, m_nbNewUrgent = 0, m_nbOld = 0, m_nbOldUrgent = 0;
};

} // namespace tavrel
