// One device registered to an account on the account manager, as the device list gave it; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel {

class AccountDevice : public Object {
public:
    static std::shared_ptr<AccountDevice> create(const std::string &uuid, const std::string &name,
                                                 const std::string &userAgent, int64_t lastUpdateTimestamp);

    // The account manager's id of the device: what a deletion names.
    std::string getUuid() const { return m_uuid; }
    std::string getName() const { return m_name; }
    std::string getUserAgent() const { return m_userAgent; }
    // Seconds since the Unix epoch (UTC).
    int64_t getLastUpdateTimestamp() const { return m_lastUpdate; }

private:
    AccountDevice() = default;
    std::string m_uuid, m_name, m_userAgent;
    int64_t m_lastUpdate = 0;
};

} // namespace tavrel
