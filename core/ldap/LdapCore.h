// One LDAP directory's settings for a settings form: a copy of each setting, edits applied to
// the SDK at once through its model, save, undo, remove; GUI thread (made in the SDK thread).
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/LdapParams.h"
#include "sdk/RemoteContactDirectory.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class LdapModel;

// Writing a mirrored setting only asks the model; the property shows the new value once the
// model has applied it and reported back. `enabled` changes here only and reaches the model on
// save(); `saved` tells whether a save went through since `enabled` last changed. The password
// is kept in memory, passed to the model only and never logged.
class LdapCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool saved READ isSaved WRITE setSaved NOTIFY savedChanged)
    Q_PROPERTY(QString serverUrl READ getServerUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(QString bindDn READ getBindDn WRITE setBindDn NOTIFY bindDnChanged)
    Q_PROPERTY(QString password READ getPassword WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(tavrel::Ldap::AuthMethod authMethod READ getAuthMethod WRITE setAuthMethod NOTIFY authMethodChanged)
    Q_PROPERTY(bool tls READ getTls WRITE setTls NOTIFY tlsChanged)
    Q_PROPERTY(tavrel::Ldap::CertVerificationMode serverCertificatesVerificationMode READ getServerCertificatesVerificationMode WRITE
                   setServerCertificatesVerificationMode NOTIFY serverCertificatesVerificationModeChanged)
    Q_PROPERTY(QString baseObject READ getBaseObject WRITE setBaseObject NOTIFY baseObjectChanged)
    Q_PROPERTY(QString filter READ getFilter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int limit READ getLimit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int timeout READ getTimeout WRITE setTimeout NOTIFY timeoutChanged)
    Q_PROPERTY(int delay READ getDelay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(int minCharacters READ getMinCharacters WRITE setMinCharacters NOTIFY minCharactersChanged)
    Q_PROPERTY(QString nameAttribute READ getNameAttribute WRITE setNameAttribute NOTIFY nameAttributeChanged)
    Q_PROPERTY(QString sipAttribute READ getSipAttribute WRITE setSipAttribute NOTIFY sipAttributeChanged)
    Q_PROPERTY(QString sipDomain READ getSipDomain WRITE setSipDomain NOTIFY sipDomainChanged)
    Q_PROPERTY(bool debug READ getDebug WRITE setDebug NOTIFY debugChanged)

public:
    // SDK thread; a null directory stands for a new server.
    static QSharedPointer<LdapCore> create(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory);
    // Runs in the SDK thread, where it reads the settings from the model. Use create() to get a
    // working core: the constructor neither connects it to its model nor moves it to the GUI
    // thread.
    explicit LdapCore(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory);
    ~LdapCore() override;
    // To be called once, with the shared pointer that owns this object, before any edit: setter
    // signals emitted earlier reach no model, and save(), undo() and remove() need the connection
    // made here.
    void setSelf(const QSharedPointer<LdapCore> &self);

    bool isEnabled() const { return m_enabled; }
    // An ordinary method, unlike the setter signals below: the value is stored at once and the
    // model is not told.
    void setEnabled(bool enabled);
    bool isSaved() const { return m_saved; }
    void setSaved(bool saved);
    // The getters from here on return the core's own copies and so do not wait for the SDK thread;
    // right after a write they can still give the old value.
    QString getServerUrl() const { return m_serverUrl; }
    QString getBindDn() const { return m_bindDn; }
    QString getPassword() const { return m_password; }
    tavrel::Ldap::AuthMethod getAuthMethod() const { return m_authMethod; }
    bool getTls() const { return m_tls; }
    tavrel::Ldap::CertVerificationMode getServerCertificatesVerificationMode() const { return m_serverCertificatesVerificationMode; }
    QString getBaseObject() const { return m_baseObject; }
    QString getFilter() const { return m_filter; }
    int getLimit() const { return m_limit; }
    int getTimeout() const { return m_timeout; }
    int getDelay() const { return m_delay; }
    int getMinCharacters() const { return m_minCharacters; }
    QString getNameAttribute() const { return m_nameAttribute; }
    QString getSipAttribute() const { return m_sipAttribute; }
    QString getSipDomain() const { return m_sipDomain; }
    bool getDebug() const { return m_debug; }

    // Returns without waiting for the model; the core and its copies stay as they are.
    Q_INVOKABLE void remove();
    Q_INVOKABLE void save();
    Q_INVOKABLE void undo();
    // The server URL and the search base are both set (not trimmed).
    Q_INVOKABLE bool isValid() const;

    // SDK thread. Writes enabled alone and leaves saving the model to the caller.
    void writeIntoModel(std::shared_ptr<LdapModel> model) const;
    // SDK thread. Reads enabled there and sets it in the GUI thread, where a difference also
    // clears saved.
    void writeFromModel(const std::shared_ptr<LdapModel> &model);

signals:
    // The setters of the mirrored settings are signals: a property write from QML emits one, and
    // the connection made in setSelf() carries the value to the model. The core neither stores nor
    // checks it on the way.
    void setServerUrl(const QString &serverUrl);
    // Emitted when the model reports a value other than the copy, after the copy has been
    // replaced, so a handler reads the new value.
    void serverUrlChanged();
    void setBindDn(const QString &bindDn);
    void bindDnChanged();
    void setPassword(const QString &password);
    void passwordChanged();
    void setAuthMethod(const tavrel::Ldap::AuthMethod &authMethod);
    void authMethodChanged();
    void setTls(const bool &tls);
    void tlsChanged();
    void setServerCertificatesVerificationMode(const tavrel::Ldap::CertVerificationMode &mode);
    void serverCertificatesVerificationModeChanged();
    void setBaseObject(const QString &baseObject);
    void baseObjectChanged();
    void setFilter(const QString &filter);
    void filterChanged();
    void setLimit(const int &limit);
    void limitChanged();
    void setTimeout(const int &timeout);
    void timeoutChanged();
    void setDelay(const int &delay);
    void delayChanged();
    void setMinCharacters(const int &minCharacters);
    void minCharactersChanged();
    void setNameAttribute(const QString &nameAttribute);
    void nameAttributeChanged();
    void setSipAttribute(const QString &sipAttribute);
    void sipAttributeChanged();
    void setSipDomain(const QString &sipDomain);
    void sipDomainChanged();
    void setDebug(const bool &debug);
    void debugChanged();
    // Emitted before saved is cleared: a handler that reads saved here still gets its value from
    // before the change.
    void enabledChanged();
    void savedChanged();

private:
    void notifyConfigChanged();

    // The copies are filled by the constructor in the SDK thread; once the core has moved, they
    // are written in the GUI thread.
    QString m_serverUrl;
    QString m_bindDn;
    QString m_password;
    tavrel::Ldap::AuthMethod m_authMethod{};
    bool m_tls = false;
    tavrel::Ldap::CertVerificationMode m_serverCertificatesVerificationMode{};
    QString m_baseObject;
    QString m_filter;
    // The limit, the timeout, the delay and the minimum of characters are kept as the model gives
    // them, with no range check here.
    int m_limit = 0;
    int m_timeout = 0;
    int m_delay = 0;
    int m_minCharacters = 0;
    QString m_nameAttribute;
    QString m_sipAttribute;
    QString m_sipDomain;
    bool m_debug = false;
    // Can differ from the model's value between an edit and the next save() or undo().
    bool m_enabled = false;
    // Starts false for an existing directory too, as the constructor does not set it.
    bool m_saved = false;
    std::shared_ptr<LdapModel> m_model;
    // Null until setSelf() has run; takes each call to the thread of the object it touches.
    QSharedPointer<SafeConnection<LdapCore, LdapModel>> m_connection;
};
