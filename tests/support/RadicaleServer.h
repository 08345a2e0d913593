// A radicale CardDAV server started by a test on 127.0.0.1 over TLS; test thread.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

// Serves one user's address books from a folder of the test's own, on a free port, with the
// certificate chain and key the test made; users log in with HTTP Basic (htpasswd, plain) in
// realm() and reach only their own collections. Address books are seeded before start() as
// files of radicale's own storage; later changes go through the server's own HTTP interface
// (put(), remove()). Stopped by its pid on stop() or destruction.
class RadicaleServer {
public:
    ~RadicaleServer();
    // Before start(): an address book of the user with the cards (file name -> vCard text).
    bool seedAddressBook(const QString &folder, const QString &user, const QString &book, const QString &displayName,
                         const QMap<QString, QByteArray> &cards);
    // False, with the reason in error(), when it does not start or listen.
    bool start(const QString &folder, const QMap<QString, QString> &users, const QString &certificateChain,
               const QString &privateKey);
    void stop();

    quint16 port() const { return m_port; }
    QString realm() const { return QStringLiteral("Tavrel test address books"); }
    // https://localhost:<port>/ followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const;
    QString error() const { return m_error; }
    QString output();

    // Writes or deletes a card as that user, through the server (HTTP PUT / DELETE with the
    // caFile trusted only for this request); the HTTP status, 0 on a network error.
    int put(const QString &path, const QString &user, const QString &password, const QByteArray &card,
            const QString &caFile);
    int remove(const QString &path, const QString &user, const QString &password, const QString &caFile);

private:
    int request(const QByteArray &method, const QString &path, const QString &user, const QString &password,
                const QByteArray &body, const QString &caFile);

    QProcess m_process;
    QString m_output;
    QString m_error;
    quint16 m_port = 0;
};
