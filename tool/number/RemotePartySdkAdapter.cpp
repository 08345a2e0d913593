// Reads calls, call logs, contacts and accounts through the SDK's flat interface for the presentation rules.
#include "tool/number/RemotePartySdkAdapter.h"

#include "tool/thread/Thread.h"

#include <QStringList>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {
// Getter texts belong to the SDK and live only until its next getter call: copy at once.
QString copied(const char *text) {
    // fromUtf8 makes its own copy, so the result outlives the SDK's buffer. A null text becomes a
    // null QString, which callers catch with isEmpty().
    return text ? QString::fromUtf8(text) : QString();
}

// The value, as received, of the first spelling whose value is not blank; empty when none.
QString firstHeaderValue(const TavrelCallParams *params, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        // Copied before the next name is asked for, since that getter call may end the life of
        // this text. Trimming serves only the test: a usable value keeps its own spacing.
        const QString value = copied(tavrel_call_params_get_custom_header(params, name));
        if (!value.trimmed().isEmpty())
            return value;
    }
    return QString();
}

QString displayNameOf(const TavrelAddress *address) {
    return copied(tavrel_address_get_display_name(address));
}

// Second source for presentCall: the address in the call's log, asked for when the call itself
// yields no URI text or no display name.
const TavrelAddress *logRemoteAddress(const TavrelCall *call) {
    return tavrel_call_log_get_remote_address(tavrel_call_get_call_log(call));
}

void checkThread(const char *function) {
    Thread::mustBeInTavrelThread(u"[RemotePartySdkAdapter] "_s + QLatin1StringView(function));
}
} // namespace

QString uriOnly(const TavrelAddress *address) {
    if (!address)
        return QString();
    // Unlike a getter's text, this one is handed over to the caller, so it is copied first and
    // then released with the SDK's own vxkt_free.
    char *text = tavrel_address_as_string_uri_only(address);
    const QString result = copied(text);
    vxkt_free(text);
    return result;
}

// Walks from the core to its default account to that account's parameters; a null at any step ends
// in an empty text.
QString RemotePartySdkAdapter::configuredCountryCode(TavrelCore *core) {
    checkThread("configuredCountryCode");
    if (!core)
        return QString();
    const TavrelAccount *account = tavrel_core_get_default_account(core);
    if (!account)
        return QString();
    const TavrelAccountParams *params = tavrel_account_get_params(account);
    if (!params)
        return QString();
    return copied(tavrel_account_params_get_international_prefix_iso_country_code(params));
}

QString RemotePartySdkAdapter::contactBookName(const TavrelFriend *contact) {
    checkThread("contactBookName");
    if (!contact)
        return QString();
    // A vCard without a full name does not end the search: the contact's own name is tried next.
    if (const TavrelVcard *vcard = tavrel_friend_get_vcard(contact)) {
        const QString fullName = copied(tavrel_vcard_get_full_name(vcard));
        if (!fullName.isEmpty())
            return fullName;
    }
    return copied(tavrel_friend_get_name(contact));
}

QString RemotePartySdkAdapter::interpretDialAddress(TavrelCore *core, const QString &input) {
    checkThread("interpretDialAddress");
    if (!core)
        return QString();
    const QString dial = RemotePartyFormatter::dialNumber(input);
    if (dial.isEmpty())
        return QString();
    // The temporary made by toUtf8() lives until this call returns, so the SDK can read it
    // throughout.
    TavrelAddress *address = tavrel_core_interpret_url_2(core, dial.toUtf8().constData(), false);
    if (!address)
        return QString();
    // The text must be taken before the unref, which gives up this method's reference and may free
    // the address.
    const QString result = uriOnly(address);
    tavrel_address_unref(address);
    return result;
}

QString RemotePartySdkAdapter::interpretCallAddress(TavrelCore *core, const QString &input, DestinationKind kind) {
    // Returns before any use of the SDK, so a SIP address needs neither a core nor the SDK thread;
    // a number meets both checks in interpretDialAddress.
    if (kind == DestinationKind::SipAddress)
        return input;
    return interpretDialAddress(core, input);
}

RemotePartySdkAdapter::IncomingPresentation
RemotePartySdkAdapter::presentCallLog(const TavrelCallLog *log, const QString &contactBookName,
                                      const QString &countryIso) {
    checkThread("presentCallLog");
    IncomingPresentation result;
    if (!log)
        return result;
    const TavrelAddress *remote = tavrel_call_log_get_remote_address(log);
    result.address = uriOnly(remote);
    result.presentation = RemotePartyFormatter::presentParty(result.address, contactBookName,
                                                             displayNameOf(remote), QString(), countryIso);
    return result;
}

RemotePartySdkAdapter::IncomingPresentation
RemotePartySdkAdapter::presentCall(TavrelCall *call, const QString &contactBookName, const QString &countryIso) {
    checkThread("presentCall");
    IncomingPresentation result;
    if (!call)
        return result;
    const TavrelAddress *remote = tavrel_call_get_remote_address(call);
    result.address = uriOnly(remote);
    // Only an empty URI text sends the search to the log. The display name below has a fallback of
    // its own, so address and name can come from different sources.
    if (result.address.isEmpty())
        result.address = uriOnly(logRemoteAddress(call));

    if (const TavrelCallParams *params = tavrel_call_get_remote_params(call)) {
        // The SDK compares header names without case; the spellings are tried in turn so
        // that no SDK is assumed to.
        const QString remotePartyId =
            firstHeaderValue(params, {"Remote-Party-ID", "Remote-Party-Id", "remote-party-id"});
        const QString pAssertedIdentity =
            firstHeaderValue(params, {"P-Asserted-Identity", "P-Asserted-identity", "p-asserted-identity"});
        result.assertedIdentity = RemotePartyFormatter::assertedIdentity(pAssertedIdentity, remotePartyId);
    }

    // The account is asked only when the caller names no country, so a given country takes
    // precedence over the configured one. The result may still be empty.
    const QString country = countryIso.isEmpty() ? configuredCountryCode(tavrel_call_get_core(call)) : countryIso;
    QString displayName = displayNameOf(remote);
    if (displayName.isEmpty())
        displayName = displayNameOf(logRemoteAddress(call));
    result.presentation = RemotePartyFormatter::presentParty(result.address, contactBookName, displayName,
                                                             result.assertedIdentity, country);
    return result;
}

RemotePartySdkAdapter::DestinationKind RemotePartySdkAdapter::destinationKindForInput(TavrelCore *core,
                                                                                      const QString &input) {
    checkThread("destinationKindForInput");
    // May stay empty (no core, account or parameters) or hold one domain twice; the input is
    // judged either way. An identity at x.example and a server at y.example give the list
    // x.example, y.example.
    QStringList domains;
    const TavrelAccount *account = core ? tavrel_core_get_default_account(core) : nullptr;
    if (const TavrelAccountParams *params = account ? tavrel_account_get_params(account) : nullptr) {
        for (const TavrelAddress *address : {tavrel_account_params_get_identity_address(params),
                                             tavrel_account_params_get_server_address(params)}) {
            const QString domain = address ? copied(tavrel_address_get_domain(address)) : QString();
            if (!domain.isEmpty())
                domains.append(domain);
        }
    }
    return RemotePartyFormatter::dialsAsPhoneNumber(input, domains) ? DestinationKind::Number
                                                                   : DestinationKind::SipAddress;
}
