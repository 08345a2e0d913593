#include "BodyUpload.h"

#include <algorithm>
#include <cstring>

namespace quillet::platform {

BodyUpload::BodyUpload(const QByteArray &body, QObject *parent) : QIODevice(parent), m_body(body) {
}

qint64 BodyUpload::bytesAvailable() const {
    return m_body.size() - m_position + QIODevice::bytesAvailable();
}

qint64 BodyUpload::readData(char *data, qint64 maxSize) {
    if (m_position >= m_body.size())
        return -1;
    const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_position);
    std::memcpy(data, m_body.constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

} // namespace quillet::platform
