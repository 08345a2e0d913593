/*
 * Keeps a GUI-thread copy of one LDAP directory's settings in step with an LdapModel used in the
 * SDK thread. create() builds the core in the SDK thread, wires it in setSelf() and then hands it
 * to the GUI thread. An edit of a mirrored setting travels to the model and comes back as a change
 * of the copy, while enabled waits in the core until save() carries it over. A save or a removal
 * reported by the model ends in ldapConfigChanged on the application's settings.
 */
#include "LdapCore.h"

#include "core/IGuiApplicationPort.h"
#include "core/setting/SettingsCore.h"
#include "model/directory/LdapModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(LdapCore)

QSharedPointer<LdapCore> LdapCore::create(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory) {
    // The last reference may be dropped in either thread; deleteLater runs the destructor in the
    // thread the core lives in, and ~LdapCore() checks that this is the GUI thread.
    QSharedPointer<LdapCore> core(new LdapCore(directory), &QObject::deleteLater);
    core->setSelf(core);
    // Qt lets only the thread an object lives in push it to another, so the move is made here, in
    // the SDK thread, once the wiring is done.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

LdapCore::LdapCore(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    m_model = Utils::makeQObject_ptr<LdapModel>(directory);
    m_serverUrl = m_model->getServerUrl();
    m_bindDn = m_model->getBindDn();
    m_password = m_model->getPassword();
    m_authMethod = m_model->getAuthMethod();
    m_tls = m_model->getTls();
    m_serverCertificatesVerificationMode = m_model->getServerCertificatesVerificationMode();
    m_baseObject = m_model->getBaseObject();
    m_filter = m_model->getFilter();
    m_limit = m_model->getLimit();
    m_timeout = m_model->getTimeout();
    m_delay = m_model->getDelay();
    m_minCharacters = m_model->getMinCharacters();
    m_nameAttribute = m_model->getNameAttribute();
    m_sipAttribute = m_model->getSipAttribute();
    m_sipDomain = m_model->getSipDomain();
    m_debug = m_model->getDebug();
    m_enabled = m_model->getEnabled();
}

LdapCore::~LdapCore() {
    Thread::mustBeInMainThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
}

void LdapCore::notifyConfigChanged() {
    auto *port = IGuiApplicationPort::instance();
    if (const auto settings = port ? port->getSettings() : nullptr)
        emit settings->ldapConfigChanged();
}

void LdapCore::setSelf(const QSharedPointer<LdapCore> &self) {
    m_connection = SafeConnection<LdapCore, LdapModel>::create(self, m_model);
    auto link = m_connection;
    LdapModel *model = m_model.get();
    // Each mirrored setting: the request goes to the model, the model's change comes back.
#define LDAP_MIRROR(Type, Name, Member)                                                                                 \
    link->connectFromCore(&LdapCore::set##Name, [link, model](const Type &value) {                                     \
        link->invokeToModel([model, value]() { model->set##Name(value); });                                             \
    });                                                                                                                 \
    link->connectFromModel(&LdapModel::Member##Changed, [this, link](Type value) {                                       \
        link->invokeToCore([this, value]() {                                                                            \
            if (m_##Member == value)                                                                                    \
                return;                                                                                                 \
            m_##Member = value;                                                                                         \
            emit Member##Changed();                                                                                     \
        });                                                                                                             \
    });
    // Setting limit to 50 emits setLimit(50), which calls the model's setLimit(50) in the SDK
    // thread; the model's limitChanged(50) returns to the GUI thread, where m_limit becomes 50 and
    // limitChanged() is emitted. A report equal to the copy stops there. The third argument must
    // match the field's name after m_ and the change signals of both classes.
    LDAP_MIRROR(QString, ServerUrl, serverUrl)
    LDAP_MIRROR(QString, BindDn, bindDn)
    LDAP_MIRROR(QString, Password, password)
    LDAP_MIRROR(tavrel::Ldap::AuthMethod, AuthMethod, authMethod)
    LDAP_MIRROR(bool, Tls, tls)
    LDAP_MIRROR(tavrel::Ldap::CertVerificationMode, ServerCertificatesVerificationMode, serverCertificatesVerificationMode)
    LDAP_MIRROR(QString, BaseObject, baseObject)
    LDAP_MIRROR(QString, Filter, filter)
    LDAP_MIRROR(int, Limit, limit)
    LDAP_MIRROR(int, Timeout, timeout)
    LDAP_MIRROR(int, Delay, delay)
    LDAP_MIRROR(int, MinCharacters, minCharacters)
    LDAP_MIRROR(QString, NameAttribute, nameAttribute)
    LDAP_MIRROR(QString, SipAttribute, sipAttribute)
    LDAP_MIRROR(QString, SipDomain, sipDomain)
    LDAP_MIRROR(bool, Debug, debug)
#undef LDAP_MIRROR
    link->connectFromModel(&LdapModel::saved, [this, link]() { link->invokeToCore([this]() { notifyConfigChanged(); }); });
    link->connectFromModel(&LdapModel::removed, [this, link]() { link->invokeToCore([this]() { notifyConfigChanged(); }); });
}

void LdapCore::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    // Reached on a real change only: writing the current value again leaves saved as it was.
    setSaved(false);
}

void LdapCore::setSaved(bool saved) {
    if (m_saved == saved)
        return;
    m_saved = saved;
    emit savedChanged();
}

void LdapCore::save() {
    // Copied in the GUI thread, so that the SDK thread gets the value as it was when save() was
    // called, whatever is edited meanwhile.
    const bool enabled = m_enabled;
    auto link = m_connection;
    LdapModel *model = m_model.get();
    link->invokeToModel([this, link, model, enabled]() {
        Thread::mustBeInTavrelThread(log().arg(u"LdapCore::save()::<lambda()>"_s));
        // Has to come before the model's save(): until now the model has not been told of enabled.
        model->setEnabled(enabled);
        model->save();
        link->invokeToCore([this]() { setSaved(true); });
    });
}

void LdapCore::writeIntoModel(std::shared_ptr<LdapModel> model) const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    model->setEnabled(m_enabled);
}

void LdapCore::writeFromModel(const std::shared_ptr<LdapModel> &model) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    const bool enabled = model->getEnabled();
    m_connection->invokeToCore([this, enabled]() { setEnabled(enabled); });
}

// Takes back enabled alone, to the model's value; edits of the mirrored settings are already in
// the model and stay. With false in the model and true here, enabled becomes false again and
// enabledChanged is emitted.
void LdapCore::undo() {
    if (!m_model)
        return;
    // The copied shared pointer keeps the model alive until the SDK thread has read it.
    auto model = m_model;
    m_connection->invokeToModel([this, model]() { writeFromModel(model); });
}

void LdapCore::remove() {
    LdapModel *model = m_model.get();
    m_connection->invokeToModel([this, model]() {
        Thread::mustBeInTavrelThread(log().arg(u"LdapCore::remove()::<lambda()>"_s));
        model->remove();
    });
}

// Tests the copies, so a URL just written counts once the model has reported it back.
bool LdapCore::isValid() const {
    return !m_serverUrl.isEmpty() && !m_baseObject.isEmpty();
}
