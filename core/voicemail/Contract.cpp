#include "Contract.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace VoicemailInbox::Contract {

QString listPath() {
    return u"/api/phone/v1/voicemail"_s;
}

QString itemPath(const QString &id) {
    // toPercentEncoding keeps exactly the unreserved set and writes upper-case digits.
    return listPath() + u'/' + QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

QString audioPath(const QString &id) {
    return itemPath(id) + u"/audio"_s;
}

QString heardPath(const QString &id) {
    return itemPath(id) + u"/heard"_s;
}

} // namespace VoicemailInbox::Contract
