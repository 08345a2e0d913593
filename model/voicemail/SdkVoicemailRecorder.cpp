/*
 * Wraps one engine recorder handle, to be opened, started and closed in that order, and turns the
 * engine's codes into plain results.
 */
#include "SdkVoicemailRecorder.h"

#include "sdk/Core.h"

namespace Voicemail {

SdkVoicemailRecorder::SdkVoicemailRecorder(KvdMediaRecorder *handle, std::shared_ptr<tavrel::Core> core)
    : m_handle(handle), m_core(std::move(core)) {}

// Freed in the body, before the m_core member is released, so the core still exists at that point.
SdkVoicemailRecorder::~SdkVoicemailRecorder() {
    if (m_handle)
        kvd_media_recorder_free(m_handle);
}

bool SdkVoicemailRecorder::open(const char *path) {
    return m_handle && kvd_media_recorder_open_2(m_handle, path, 1) == 0;
}

int SdkVoicemailRecorder::start() {
    if (!m_handle || kvd_media_recorder_start(m_handle) != 0)
        return -1;
    return 0;
}

void SdkVoicemailRecorder::close() {
    if (m_handle)
        kvd_media_recorder_close(m_handle);
}

} // namespace Voicemail
