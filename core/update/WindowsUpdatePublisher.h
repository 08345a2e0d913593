// The maker's code-signing certificate that a Windows installer must be signed with; constants.
#pragma once

class WindowsUpdatePublisher {
public:
    // Plain UTF-8 text: the signer's certificate subject, exactly as Windows reports it.
    static const char *const Subject;
    // Accepted SHA-1 thumbprints of the signer's certificate, separated by commas.
    static const char *const Thumbprints;
};
