// Reads calls, call logs, contacts and accounts through the SDK's flat interface for the presentation rules; static functions, SDK thread.
#pragma once

#include "sdk/c/tavrel_c.h"
#include "sdk/c/tavrel_call_c.h"
#include "sdk/c/tavrel_friend_c.h"
#include "tool/number/RemotePartyFormatter.h"

#include <QString>

// The address as URI-only text (no display name, no name-addr parameters); empty for null.
QString uriOnly(const TavrelAddress *address);

// Texts read from SDK getters are copied at once; only the texts and addresses the SDK hands
// over (URI-only texts, interpreted addresses) are released here. No state is kept.
class RemotePartySdkAdapter {
public:
    RemotePartySdkAdapter() = delete;

    // The kind of a dialled destination; the numbers are stored by callers.
    enum class DestinationKind : int {
        Number = 0,     // a phone number: its dial number is interpreted by the SDK
        SipAddress = 1  // a SIP address: the text is called exactly as typed
    };

    // How a call or a call-log entry is shown. Default: every text empty.
    struct IncomingPresentation {
        QString address;           // the remote URI alone
        QString assertedIdentity;  // the network's identity header value as received, or empty
        RemotePartyFormatter::Result presentation;
    };

    // ISO country of the default account's international prefix, or empty.
    static QString configuredCountryCode(TavrelCore *core);
    // The vCard's full name when it has one, else the contact's name; empty for null.
    static QString contactBookName(const TavrelFriend *contact);
    // The SDK's address (URI only) for the input's dial number, without applying an
    // international prefix; empty when the input has no dial number or the SDK finds no address.
    static QString interpretDialAddress(TavrelCore *core, const QString &input);
    // SipAddress: the input unchanged (not even trimmed); Number: interpretDialAddress.
    static QString interpretCallAddress(TavrelCore *core, const QString &input, DestinationKind kind);
    // The log's remote party. An empty country stays empty (the default locale decides);
    // the asserted identity is not stored with a log and stays empty.
    static IncomingPresentation presentCallLog(const TavrelCallLog *log, const QString &contactBookName,
                                               const QString &countryIso);
    // The call's remote party, numbered from P-Asserted-Identity when it carries digits, else
    // from Remote-Party-ID, else from the remote address. An empty country becomes the
    // configured country of the call's core.
    static IncomingPresentation presentCall(TavrelCall *call, const QString &contactBookName,
                                            const QString &countryIso);
    // Number when the input dials as a phone number at one of the default account's domains
    // (identity, then server); SipAddress otherwise.
    static DestinationKind destinationKindForInput(TavrelCore *core, const QString &input);
};
