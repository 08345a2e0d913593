// A media-engine recorder of the capture device into one drop-message file; SDK thread.
#pragma once

#include "sdk/c/kvd_c.h"

#include <memory>

namespace tavrel {
class Core;
}

namespace Voicemail {

class SdkVoicemailRecorder {
public:
    // Takes the handle over; keeps the core alive for as long as the recorder.
    SdkVoicemailRecorder(KvdMediaRecorder *handle, std::shared_ptr<tavrel::Core> core);
    ~SdkVoicemailRecorder();
    SdkVoicemailRecorder(const SdkVoicemailRecorder &) = delete;
    SdkVoicemailRecorder &operator=(const SdkVoicemailRecorder &) = delete;

    bool open(const char *path);
    // 0 when recording began, -1 when refused or without a handle.
    int start();
    // Stops and closes the file; nothing without a handle.
    void close();

private:
    KvdMediaRecorder *m_handle = nullptr;
    std::shared_ptr<tavrel::Core> m_core;
};

} // namespace Voicemail
