#include "sdk/Participant.h"

namespace tavrel {

std::shared_ptr<Participant> Participant::create(const std::shared_ptr<const Address> &address, bool admin,
                                                 const std::shared_ptr<Call> &call) {
    std::shared_ptr<Participant> participant(new Participant());
    participant->m_address = address;
    participant->m_admin = admin;
    participant->m_call = call;
    return participant;
}

} // namespace tavrel
