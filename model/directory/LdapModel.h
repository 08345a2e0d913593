// One LDAP server of the contact search: its settings over the SDK directory and parameters, save and remove; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/LdapParams.h"
#include "sdk/RemoteContactDirectory.h"

#include <QObject>
#include <QString>
#include <memory>

// Each setting reads and writes the SDK object that holds it at once (the directory or its
// parameters); a setter signals only a change. save() builds a fresh directory from the
// parameters, registers it with the core in place of the old one and drops the "ldap_friends"
// cache. The bind password lives in the SDK parameters only (and in the keychain once saved),
// never in a log line. Owned by a shared pointer whose deleter is deleteLater.
class LdapModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Over a directory of the core, or over none: a new directory with defaults, not yet added.
    LdapModel(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory, QObject *parent = nullptr);
    ~LdapModel() override;

    bool getEnabled() const;
    void setEnabled(const bool &enabled);
    QString getServerUrl() const;
    void setServerUrl(const QString &serverUrl);
    QString getBindDn() const;
    void setBindDn(const QString &bindDn);
    QString getPassword() const;
    void setPassword(const QString &password);
    tavrel::Ldap::AuthMethod getAuthMethod() const;
    void setAuthMethod(const tavrel::Ldap::AuthMethod &authMethod);
    bool getTls() const;
    void setTls(const bool &tls);
    tavrel::Ldap::CertVerificationMode getServerCertificatesVerificationMode() const;
    void setServerCertificatesVerificationMode(const tavrel::Ldap::CertVerificationMode &mode);
    QString getBaseObject() const;
    void setBaseObject(const QString &baseObject);
    QString getFilter() const;
    void setFilter(const QString &filter);
    int getLimit() const;
    void setLimit(const int &limit);
    int getTimeout() const;
    void setTimeout(const int &timeout);
    int getDelay() const;
    void setDelay(const int &delay);
    int getMinCharacters() const;
    void setMinCharacters(const int &minCharacters);
    QString getNameAttribute() const;
    void setNameAttribute(const QString &nameAttribute);
    QString getSipAttribute() const;
    void setSipAttribute(const QString &sipAttribute);
    QString getSipDomain() const;
    void setSipDomain(const QString &sipDomain);
    // True exactly when the parameters' debug level is 1; a change saves at once.
    bool getDebug() const;
    void setDebug(const bool &debug);

    void save();
    void remove();
    std::shared_ptr<tavrel::RemoteContactDirectory> getDirectory() const { return m_directory; }

signals:
    void enabledChanged(bool enabled);
    void serverUrlChanged(QString serverUrl);
    void bindDnChanged(QString bindDn);
    void passwordChanged(QString password);
    void authMethodChanged(tavrel::Ldap::AuthMethod authMethod);
    void tlsChanged(bool tls);
    void serverCertificatesVerificationModeChanged(tavrel::Ldap::CertVerificationMode serverCertificatesVerificationMode);
    void baseObjectChanged(QString baseObject);
    void filterChanged(QString filter);
    void limitChanged(int limit);
    void timeoutChanged(int timeout);
    void delayChanged(int delay);
    void minCharactersChanged(int minCharacters);
    void nameAttributeChanged(QString nameAttribute);
    void sipAttributeChanged(QString sipAttribute);
    void sipDomainChanged(QString sipDomain);
    void debugChanged(bool debug);
    void saved();
    void removed();

private:
    std::shared_ptr<tavrel::RemoteContactDirectory> m_directory;
    std::shared_ptr<tavrel::LdapParams> m_params;
};
