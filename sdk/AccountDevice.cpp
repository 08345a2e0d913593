#include "sdk/AccountDevice.h"

namespace tavrel {

std::shared_ptr<AccountDevice> AccountDevice::create(const std::string &uuid, const std::string &name,
                                                     const std::string &userAgent, int64_t lastUpdateTimestamp) {
    auto device = std::shared_ptr<AccountDevice>(new AccountDevice());
    device->m_uuid = uuid;
    device->m_name = name;
    device->m_userAgent = userAgent;
    device->m_lastUpdate = lastUpdateTimestamp;
    return device;
}

} // namespace tavrel
