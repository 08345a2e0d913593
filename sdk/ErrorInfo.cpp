/*
 * Builds error records from values given by the caller and maps SIP status codes to reasons. The
 * two are separate: create does not check that the reason fits the code.
 */
#include "sdk/ErrorInfo.h"

namespace tavrel {

std::shared_ptr<ErrorInfo> ErrorInfo::create(Reason reason, int protocolCode, const std::string &phrase) {
    std::shared_ptr<ErrorInfo> info(new ErrorInfo());
    info->m_reason = reason;
    info->m_code = protocolCode;
    info->m_phrase = phrase;
    return info;
}

Reason ErrorInfo::reasonForCode(int code) {
    switch (code) {
    // Code 0 is treated like 408, as no response.
    case 0: return Reason::NoResponse;
    case 401:
    case 407: return Reason::Unauthorized;
    case 403: return Reason::Forbidden;
    case 404: return Reason::NotFound;
    case 408: return Reason::NoResponse;
    case 410: return Reason::Gone;
    case 415: return Reason::UnsupportedContent;
    case 422: return Reason::SessionIntervalTooSmall;
    case 480: return Reason::TemporarilyUnavailable;
    case 484: return Reason::AddressIncomplete;
    case 486: return Reason::Busy;
    case 488: return Reason::NotAcceptable;
    case 489: return Reason::BadEvent;
    case 501: return Reason::NotImplemented;
    case 502: return Reason::BadGateway;
    case 503: return Reason::IOError;
    case 504: return Reason::ServerTimeout;
    case 600: return Reason::Busy;
    case 603: return Reason::Declined;
    case 301: return Reason::MovedPermanently;
    // Unlisted codes from 300 up are errors of unknown reason, such as 500; anything lower, such
    // as 180 or 200, is no error and gives None.
    default: return code >= 300 ? Reason::Unknown : Reason::None;
    }
}

} // namespace tavrel
