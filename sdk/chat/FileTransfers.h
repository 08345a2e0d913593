// Files sent by upload: the core's uploads to the account's file-sharing server and downloads
// from it, over HTTPS; SDK thread.
#pragma once

#include <QUrl>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
struct vxkt_file;

namespace tavrel {

class ChatMessage;
class Content;
class Core;

// The server is [misc] file_transfer_server_url, an https address; without one nothing is
// uploaded or downloaded. An upload POSTs the file's bytes (read through the profile's file
// layer, so a file stored encrypted goes decrypted) with its type and name; the server answers
// with the RCS file description, whose address and expiry the content keeps. Requests go with the
// peer verified against the process's default TLS configuration and no redirect followed.
//
// A download is taken only from the server's own host (scheme, host and port), for an announced
// size within kMaxDownloadBytes; the body must be exactly the announced size (a longer one is cut
// off at once) and is written to a staging file of its own beside the path (path + ".part-" and
// a random tag) through the file layer, then renamed over the path: with an encrypted profile the file is sealed with the profile key whatever its type (the
// staging name is never one the profile keeps plain), and a file the layer did not seal is not
// kept. A failed download leaves nothing behind and the content's path empty.
//
// Progress, the end of a download and the message's transfer states reach the message's
// listeners from Core::iterate().
class FileTransfers {
public:
    static constexpr uint64_t kMaxDownloadBytes = 524288000;
    static constexpr int kTransferTimeoutMs = 30000;
    // The upload answer (a file description) is small.
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024;

    explicit FileTransfers(Core &core);
    ~FileTransfers();

    // The server's https address; empty when none is configured or it is not usable.
    QUrl server() const;
    bool configured() const { return !server().isEmpty(); }

    // Uploads each local file of the message that has no server address yet, in order; done(true)
    // once every one has its address, done(false) at the first failure (logged).
    void upload(const std::shared_ptr<ChatMessage> &message, std::function<void(bool)> done);
    // Starts fetching the content's file to its path; false (nothing started) when the content
    // is no file transfer, has no path, or its address or size is refused.
    bool download(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content);
    // Stops the message's transfers; an upload ends with done(false).
    void cancel(const std::shared_ptr<ChatMessage> &message);
    bool inProgress(const std::shared_ptr<ChatMessage> &message) const;

    // Whether url is on the server's own origin.
    static bool sameOrigin(const QUrl &url, const QUrl &server);

private:
    struct Transfer;
    QNetworkAccessManager &network();
    void uploadNext(const std::shared_ptr<Transfer> &transfer);
    void finishUpload(const std::shared_ptr<Transfer> &transfer, bool ok, const std::string &why);
    void finishDownload(const std::shared_ptr<Transfer> &transfer, bool ok, const std::string &why);
    void forget(const std::shared_ptr<Transfer> &transfer);

    Core &m_core;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::list<std::shared_ptr<Transfer>> m_transfers;
};

} // namespace tavrel
