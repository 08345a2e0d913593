// Presentation of a remote party (name, number, dial number), national plans and address
// look-ups; pure static functions, any thread.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class RemotePartyFormatter {
    Q_DECLARE_TR_FUNCTIONS(RemotePartyFormatter)

public:
    // One way of grouping a national number.
    struct GroupingRule {
        QStringList prefixes;       // the number begins with one of them; empty accepts all
        qint32 nationalLength = 0;  // exact digit count; 0 accepts every length
        QList<qint32> groupSizes;
    };

    // One national numbering plan; national = digits after the calling code.
    struct NationalPlan {
        QString isoCountry;   // ISO 3166 alpha-2, upper case
        QString callingCode;  // digits, no "+"
        qint32 minNationalDigits = 0;
        qint32 maxNationalDigits = 0;
        QString trunkPrefix;  // "0" or empty
        QList<GroupingRule> rules;  // first that applies wins
    };

    struct SignInCountry {
        QString callingCode;  // digits without "+", may be empty
        QString isoCountry;   // may be empty
        bool unlisted = false;  // international number with a calling code not in the table
    };

    // Unmasked texts; the surface that shows them applies the privacy mask.
    struct Result {
        QString primaryText;
        QString secondaryText;
        QString dialNumber;
    };

    // signalledName is the display name the signalling carries. It is caller-supplied and
    // unverified, as the address's user part is: it names only a party that has no number and
    // no contact-book name, and never a withheld identity. Such a party without it is shown by
    // its user part; "Private number" is a withheld identity's.
    static Result presentParty(const QString &address, const QString &contactBookName,
                               const QString &signalledName, const QString &dialHint,
                               const QString &countryIso);
    static Result format(const QString &address, const QString &contactBookName,
                         const QString &dialHint, const QString &countryIso);
    static Result presentContact(const QString &address, const QStringList &phoneNumbers,
                                 const QString &name, const QString &countryIso);
    // The identity to use as dial hint: the first with digits, else the first not blank.
    static QString assertedIdentity(const QString &first, const QString &second);
    // What calls the party back: its dial number, else the address itself when its user part
    // names the party (a colleague's sip:agent2@host); empty for a withheld identity.
    static QString callBackTarget(const QString &address);

    // Built once (thread-safe) and shared by every call.
    static QList<NationalPlan> nationalPlans();
    static SignInCountry signInCountry(const QString &identity, const QString &edgeLabel);

    static QString rawUsername(const QString &text);
    // normalizedDigits, else serviceCode, else empty.
    static QString dialNumber(const QString &text);
    // Lower-case host of the address without port, or empty.
    static QString hostPart(const QString &text);
    // Whether typed input dials as a phone number: it has digits and either no host or a
    // host that is one of the account domains.
    static bool dialsAsPhoneNumber(const QString &input, const QStringList &accountDomains);
};
