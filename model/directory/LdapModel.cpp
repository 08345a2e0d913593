/*
 * Edits one LDAP server directly in the SDK objects: the getters read, and the setters write, the
 * directory or its parameters, with no copy kept in the model. A setter first compares with its
 * getter and returns when nothing changes, so a view bound in both directions does not loop. Edits
 * to a new server stay outside the core until save(), which builds a directory from the
 * parameters, swaps it in for the old one and writes the bind password to the keychain. The
 * methods must be called in the SDK thread, which they check first.
 */
#include "LdapModel.h"

#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/directory/DirectorySecrets.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(LdapModel)

namespace {
// Null when there is no CoreModel or when its core is null; the callers test the result before
// using it.
std::shared_ptr<tavrel::Core> ldapCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}
} // namespace

// A directory without LDAP parameters is treated like none at all. The getters dereference both
// members unchecked, so each path through the constructor has to set the two of them.
LdapModel::LdapModel(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory, QObject *) {
    Thread::mustBeInTavrelThread(getClassName());
    if (directory && directory->getLdapParams()) {
        m_directory = directory;
        m_params = directory->getLdapParams();
        return;
    }
    const auto core = ldapCore();
    // Without a core the objects come from the SDK's static factories, so a model can still be
    // made and edited; save() does nothing until there is a core.
    m_params = core ? core->createLdapParams() : tavrel::LdapParams::create();
    m_params->enableTls(true);
    m_directory = core ? core->createLdapRemoteContactDirectory(m_params) : tavrel::RemoteContactDirectory::createLdap(m_params);
    // The defaults are written straight to the directory, past the setters, so no signal goes out
    // during construction. save() falls back to the same 5, 50 and 0 for timeout, limit and
    // minimum characters, so the two places must change together.
    m_directory->setDelay(2000);
    m_directory->setTimeout(5);
    m_directory->setLimit(50);
    m_directory->setMinCharacters(0);
    m_directory->enable(true);
}

// The check holds because the owner's deleter is deleteLater, which runs the destructor from the
// event loop of the thread the object lives in, whichever thread drops the last pointer.
LdapModel::~LdapModel() {
    Thread::mustBeInTavrelThread(log().arg(u"LdapModel::~LdapModel()"_s));
}

bool LdapModel::getEnabled() const {
    Thread::mustBeInTavrelThread(log().arg(u"bool LdapModel::getEnabled() const"_s));
    return m_directory->enabled();
}

void LdapModel::setEnabled(const bool &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setEnabled(const bool &)"_s));
    if (getEnabled() == v)
        return;
    m_directory->enable(v);
    emit enabledChanged(v);
}

QString LdapModel::getServerUrl() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getServerUrl() const"_s));
    return Utils::coreStringToAppString(m_directory->getServerUrl());
}

void LdapModel::setServerUrl(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setServerUrl(const QString &)"_s));
    if (getServerUrl() == v)
        return;
    m_directory->setServerUrl(Utils::appStringToCoreString(v));
    emit serverUrlChanged(v);
}

QString LdapModel::getBindDn() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getBindDn() const"_s));
    return Utils::coreStringToAppString(m_params->getBindDn());
}

// The DN is half of the keychain key, and an empty one means that save() stores no password.
void LdapModel::setBindDn(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setBindDn(const QString &)"_s));
    if (getBindDn() == v)
        return;
    m_params->setBindDn(Utils::appStringToCoreString(v));
    emit bindDnChanged(v);
}

QString LdapModel::getPassword() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getPassword() const"_s));
    return Utils::coreStringToAppString(m_params->getPassword());
}

// The keychain is not touched here: a password that is set but not followed by save() never
// reaches it.
void LdapModel::setPassword(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setPassword(const QString &)"_s));
    if (getPassword() == v)
        return;
    m_params->setPassword(Utils::appStringToCoreString(v));
    emit passwordChanged(v);
}

tavrel::Ldap::AuthMethod LdapModel::getAuthMethod() const {
    Thread::mustBeInTavrelThread(log().arg(u"tavrel::Ldap::AuthMethod LdapModel::getAuthMethod() const"_s));
    return m_params->getAuthMethod();
}

void LdapModel::setAuthMethod(const tavrel::Ldap::AuthMethod &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setAuthMethod(const tavrel::Ldap::AuthMethod &)"_s));
    if (getAuthMethod() == v)
        return;
    m_params->setAuthMethod(v);
    emit authMethodChanged(v);
}

bool LdapModel::getTls() const {
    Thread::mustBeInTavrelThread(log().arg(u"bool LdapModel::getTls() const"_s));
    return m_params->tlsEnabled();
}

// On a new model setTls(true) does nothing, as TLS starts switched on; setTls(false) writes the
// value and signals once.
void LdapModel::setTls(const bool &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setTls(const bool &)"_s));
    if (getTls() == v)
        return;
    m_params->enableTls(v);
    emit tlsChanged(v);
}

tavrel::Ldap::CertVerificationMode LdapModel::getServerCertificatesVerificationMode() const {
    Thread::mustBeInTavrelThread(log().arg(u"tavrel::Ldap::CertVerificationMode LdapModel::getServerCertificatesVerificationMode() const"_s));
    return m_params->getServerCertificatesVerificationMode();
}

void LdapModel::setServerCertificatesVerificationMode(const tavrel::Ldap::CertVerificationMode &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setServerCertificatesVerificationMode(const tavrel::Ldap::CertVerificationMode &)"_s));
    if (getServerCertificatesVerificationMode() == v)
        return;
    m_params->setServerCertificatesVerificationMode(v);
    emit serverCertificatesVerificationModeChanged(v);
}

QString LdapModel::getBaseObject() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getBaseObject() const"_s));
    return Utils::coreStringToAppString(m_params->getBaseObject());
}

// Held by the parameters, so it reaches the directory made by the next save() through m_params,
// without being copied one by one.
void LdapModel::setBaseObject(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setBaseObject(const QString &)"_s));
    if (getBaseObject() == v)
        return;
    m_params->setBaseObject(Utils::appStringToCoreString(v));
    emit baseObjectChanged(v);
}

QString LdapModel::getFilter() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getFilter() const"_s));
    return Utils::coreStringToAppString(m_params->getFilter());
}

void LdapModel::setFilter(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setFilter(const QString &)"_s));
    if (getFilter() == v)
        return;
    m_params->setFilter(Utils::appStringToCoreString(v));
    emit filterChanged(v);
}

int LdapModel::getLimit() const {
    Thread::mustBeInTavrelThread(log().arg(u"int LdapModel::getLimit() const"_s));
    return int(m_directory->getLimit());
}

// On a new model setLimit(50) returns early because 50 is already the default, while setLimit(20)
// writes 20 and emits limitChanged(20). The SDK call is given an unsigned value, hence the cast;
// callers pass zero or more.
void LdapModel::setLimit(const int &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setLimit(const int &)"_s));
    if (getLimit() == v)
        return;
    m_directory->setLimit(static_cast<unsigned int>(v));
    emit limitChanged(v);
}

int LdapModel::getTimeout() const {
    Thread::mustBeInTavrelThread(log().arg(u"int LdapModel::getTimeout() const"_s));
    return int(m_directory->getTimeout());
}

// Like the limit and the minimum characters, this is held by the directory and not by the
// parameters, so save() has to carry it over to the directory it creates.
void LdapModel::setTimeout(const int &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setTimeout(const int &)"_s));
    if (getTimeout() == v)
        return;
    m_directory->setTimeout(static_cast<unsigned int>(v));
    emit timeoutChanged(v);
}

int LdapModel::getDelay() const {
    Thread::mustBeInTavrelThread(log().arg(u"int LdapModel::getDelay() const"_s));
    return m_directory->getDelay();
}

void LdapModel::setDelay(const int &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setDelay(const int &)"_s));
    if (getDelay() == v)
        return;
    m_directory->setDelay(v);
    emit delayChanged(v);
}

int LdapModel::getMinCharacters() const {
    Thread::mustBeInTavrelThread(log().arg(u"int LdapModel::getMinCharacters() const"_s));
    return int(m_directory->getMinCharacters());
}

void LdapModel::setMinCharacters(const int &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setMinCharacters(const int &)"_s));
    if (getMinCharacters() == v)
        return;
    m_directory->setMinCharacters(static_cast<unsigned int>(v));
    emit minCharactersChanged(v);
}

QString LdapModel::getNameAttribute() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getNameAttribute() const"_s));
    return Utils::coreStringToAppString(m_params->getNameAttribute());
}

void LdapModel::setNameAttribute(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setNameAttribute(const QString &)"_s));
    if (getNameAttribute() == v)
        return;
    m_params->setNameAttribute(Utils::appStringToCoreString(v));
    emit nameAttributeChanged(v);
}

QString LdapModel::getSipAttribute() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getSipAttribute() const"_s));
    return Utils::coreStringToAppString(m_params->getSipAttribute());
}

void LdapModel::setSipAttribute(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setSipAttribute(const QString &)"_s));
    if (getSipAttribute() == v)
        return;
    m_params->setSipAttribute(Utils::appStringToCoreString(v));
    emit sipAttributeChanged(v);
}

QString LdapModel::getSipDomain() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString LdapModel::getSipDomain() const"_s));
    return Utils::coreStringToAppString(m_params->getSipDomain());
}

void LdapModel::setSipDomain(const QString &v) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setSipDomain(const QString &)"_s));
    if (getSipDomain() == v)
        return;
    m_params->setSipDomain(Utils::appStringToCoreString(v));
    emit sipDomainChanged(v);
}

bool LdapModel::getDebug() const {
    Thread::mustBeInTavrelThread(log().arg(u"bool LdapModel::getDebug() const"_s));
    // Any level other than Verbose reads as off, so setDebug(false) finds no change there and
    // leaves that level as it is.
    return m_params->getDebugLevel() == tavrel::Ldap::DebugLevel::Verbose;
}

void LdapModel::setDebug(const bool &debug) {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::setDebug(const bool &)"_s));
    if (getDebug() == debug)
        return;
    m_params->setDebugLevel(debug ? tavrel::Ldap::DebugLevel::Verbose : tavrel::Ldap::DebugLevel::Off);
    // Saving comes before the signal: with a core present, listeners get saved() first and
    // debugChanged() after it. Parameter edits still pending are saved along with the debug level.
    save();
    emit debugChanged(debug);
}

// Without a core nothing changes and no saved() follows. Otherwise m_directory is replaced, so a
// pointer taken earlier from getDirectory() then refers to the directory that was removed.
void LdapModel::save() {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::save()"_s));
    const auto core = ldapCore();
    if (!core)
        return;
    // These values live in the directory about to be replaced, so they are read first and put on
    // the new one below: a limit of 20 stays 20. The initial 5, 50 and 0 count only when there is
    // no old directory.
    unsigned int timeout = 5, limit = 50, minCharacters = 0;
    if (m_directory) {
        timeout = m_directory->getTimeout();
        limit = m_directory->getLimit();
        minCharacters = m_directory->getMinCharacters();
        core->removeRemoteContactDirectory(m_directory);
    }
    m_directory = core->createLdapRemoteContactDirectory(m_params);
    m_directory->setTimeout(timeout);
    m_directory->setLimit(limit);
    m_directory->setMinCharacters(minCharacters);
    // The core keeps the server without its bind password: the keychain holds that.
    if (!m_params->getBindDn().empty()) {
        // The key is made from the server and bind DN of the parameters, the same two that
        // restoreLdapPasswords() reads, so the lookup finds this entry. A changed server or DN is
        // stored under a different key.
        NativeSecureKeyStore store;
        DirectorySecrets::storeLdapPassword(store, Utils::coreStringToAppString(m_params->getServer()),
                                            Utils::coreStringToAppString(m_params->getBindDn()),
                                            Utils::coreStringToAppString(m_params->getPassword()));
    }
    // Added only after the values above are set, so the core does not get a directory that is
    // still being filled.
    core->addRemoteContactDirectory(m_directory);
    qDebug().noquote() << log().arg(u"LDAP Server saved"_s);
    // Later getters and setters must act on the parameters the registered directory reports, or an
    // edit could go to an object the core does not use.
    m_params = m_directory->getLdapParams();
    // The cached contacts may stem from searches with the earlier settings, so the list is dropped
    // on each save.
    if (const auto cache = core->getFriendListByName("ldap_friends"))
        core->removeFriendList(cache);
    emit saved();
}

// removed() goes out even without a core, so a listener waiting for it always gets its answer.
// Both members stay set, which keeps the getters usable afterwards.
void LdapModel::remove() {
    Thread::mustBeInTavrelThread(log().arg(u"void LdapModel::remove()"_s));
    if (const auto core = ldapCore())
        core->removeRemoteContactDirectory(m_directory);
    qDebug().noquote() << log().arg(u"LDAP Server removed"_s);
    emit removed();
}
