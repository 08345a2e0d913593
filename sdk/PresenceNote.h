// A free-text note of a presence service, with its language; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class PresenceNote : public Object {
public:
    static std::shared_ptr<PresenceNote> create(const std::string &content, const std::string &lang);
    std::string getContent() const { return m_content; }
    std::string getLang() const { return m_lang; }

private:
    PresenceNote() = default;
    std::string m_content, m_lang;
};

} // namespace tavrel
