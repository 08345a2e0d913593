// An incoming call's ringing notification: from the INVITE on the wire to the first frame of the
// notification's window, in the demo program's own process (its objects linked in: each
// announced call is shown in the calls window too), on the real SIP engine, its line registered
// over TLS to a kamailio of the benchmark's own on loopback, with a sound server of its own for
// the ringtone and no desktop notification service (the program draws its own popup). The caller
// is this benchmark, writing its requests by hand to kamailio over UDP: an INVITE offering SRTP,
// then its CANCEL once the popup is seen, and the ACK of the 487.
// Two cases, each round one of each: the calls window must be made first (the last call's window
// has closed, 2.5 s after it), and the calls window is still open (a call that rings 1 s after
// the last one ended). Counters per case, in ms from the INVITE's send: the median and the
// longest to the popup's first frame (made_*, open_*), and to the notifier's announcement on the
// GUI thread (*_announced_median_ms). Under an X server (run it with xvfb-run).
#include "bench/SignedInBench.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestCertificates.h"
#include "tool/paths/Paths.h"
#include "tool/notification/Notifier.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRounds = 8;

double nowMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1e3;
}

// A caller over UDP on loopback that writes its requests itself (RFC 3261) to the proxy: an
// INVITE to alice with an audio offer over SRTP (RFC 4568), its CANCEL, and the ACK of the final
// answer to the INVITE. Its domain is not the proxy's, which lets it call unchallenged.
class HandWrittenCaller {
public:
    ~HandWrittenCaller() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open(int proxyPort) {
        m_host = "127.0.0.1";
        m_port = proxyPort;
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
            return false;
        m_ownPort = ntohs(local.sin_port);
        return m_port > 0;
    }
    // Sends the INVITE of a new call; the time of its send, in ms of the steady clock.
    double invite() {
        ++m_calls;
        m_callId = "ring-" + std::to_string(m_calls) + "-" + std::to_string(::getpid()) + "@127.0.0.1";
        m_branch = "z9hG4bK-ring-" + std::to_string(m_calls) + "-" + std::to_string(::getpid());
        m_toTag.clear();
        m_final = 0;
        const std::string sdp = "v=0\r\no=caller 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio " +
                                std::to_string(m_ownPort + 2) +
                                " RTP/SAVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
                                "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
                                "a=sendrecv\r\n";
        const std::string request = startOf("INVITE") + "Contact: <sip:+15550100042@127.0.0.1:" +
                                    std::to_string(m_ownPort) +
                                    ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                                    "\r\n\r\n" + sdp;
        const double sent = nowMs();
        send(request);
        return sent;
    }
    void cancel() { send(startOf("CANCEL", "CANCEL") + "Content-Length: 0\r\n\r\n"); }
    // Reads what came; acknowledges the INVITE's final answer. True once it was acknowledged.
    bool readAnswers() {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer - 1, 0);
            if (got <= 0)
                break;
            const std::string message(buffer, size_t(got));
            if (message.rfind("SIP/2.0 ", 0) != 0 || message.find(m_callId) == std::string::npos)
                continue;
            const int code = std::atoi(message.c_str() + 8);
            if (code < 200 || message.find(" INVITE\r\n", message.find("\r\nCSeq:")) == std::string::npos)
                continue;
            m_final = code;
            m_toTag = headerOf(message, "To");
            std::string ack = "ACK " + requestUri() + " SIP/2.0\r\n" + via() +
                              "Max-Forwards: 70\r\n" + from() + "To: " + m_toTag + "\r\nCall-ID: " + m_callId +
                              "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
            send(ack);
        }
        return m_final >= 300;
    }

private:
    // The proxy's own address and port: it then looks alice's binding up.
    std::string requestUri() const { return "sip:alice@" + m_host + ":" + std::to_string(m_port); }
    std::string via() const {
        return "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(m_ownPort) + ";branch=" + m_branch + ";rport\r\n";
    }
    static std::string from() { return "From: \"Customer\" <sip:+15550100042@customer.example>;tag=caller-tag\r\n"; }
    std::string startOf(const std::string &method, const std::string &cseqMethod = "INVITE") const {
        return method + " " + requestUri() + " SIP/2.0\r\n" + via() +
               "Max-Forwards: 70\r\n" + from() + "To: <sip:alice@" + m_host + ">\r\nCall-ID: " + m_callId +
               "\r\nCSeq: 1 " + cseqMethod + "\r\n";
    }
    static std::string headerOf(const std::string &message, const std::string &name) {
        const std::string key = "\r\n" + name + ":";
        const size_t at = message.find(key);
        if (at == std::string::npos)
            return {};
        size_t start = at + key.size();
        while (start < message.size() && message[start] == ' ')
            ++start;
        return message.substr(start, message.find("\r\n", start) - start);
    }
    void send(const std::string &message) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_port));
        ::inet_pton(AF_INET, m_host.c_str(), &to.sin_addr);
        ::sendto(m_fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }

    int m_fd = -1;
    std::string m_host;
    int m_port = 0;
    int m_ownPort = 0;
    std::string m_callId, m_branch, m_toTag;
    int m_final = 0;
    int m_calls = 0;
};

struct Times {
    std::vector<double> firstFrame, announced;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Ringing : private SignedInBench {
public:
    std::string failure;
    Times made, open;

    bool run() {
        // Alice's line on the real engine, registered over TLS to a kamailio of its own on
        // loopback, which the engine trusts by the test authority: the program's own setting.
        QTemporaryDir folder;
        TestCertificates certificates;
        KamailioServer kamailio;
        if (!folder.isValid() || !certificates.make(folder.path()))
            return stop("no certificates");
        const QString kamailioFolder = folder.filePath(u"kamailio"_s);
        if (!QDir().mkpath(kamailioFolder) ||
            !kamailio.start(kamailioFolder, {{u"alice"_s, u"alicepw1"_s}}, certificates.serverChain(), certificates.serverKey()))
            return stop("kamailio did not start");
        Paths::setEdgeCaFileForTests(certificates.caFile());
        if (!makeProfile(u"rururingingbench"_s, "[sip]\nengine=real\nbind_address=127.0.0.1\n[ui]\nrc_version=10\n"))
            return stop("no profile");
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        if (!pairApp(m_app) ||
            !QTest::qWaitFor([&] { return m_app->getCoreStarted() && m_app->getCallList() && m_app->getNotifier(); }, 60000))
            return stop("the application did not start");
        const auto account = inSdk([&] { return kamailio.addLine(*m_core, u"tls"_s, 3600); });
        const auto registered = [&] { return inSdk([&] { return account->getState() == tavrel::RegistrationState::Ok; }); };
        if (!account || !QTest::qWaitFor(registered, 30000))
            return stop("the line did not register");
        HandWrittenCaller caller;
        if (!caller.open(kamailio.port()))
            return stop("no socket for the caller");
        Notifier *notifier = m_app->getNotifier();
        // The times of the current call's first popup frame and announcement.
        std::atomic<double> firstFrame{0};
        double announced = 0;
        QObject::connect(notifier, &Notifier::callAnnounced, notifier, [&] { announced = nowMs(); });
        QObject::connect(notifier, &Notifier::notificationShown, notifier, [&](QQuickWindow *window) {
            // On the thread that draws; the first of the call's windows counts.
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [&] {
                    double none = 0;
                    firstFrame.compare_exchange_strong(none, nowMs());
                },
                Qt::DirectConnection);
        });
        serveEventsFor(3000); // settle: the main window's first frames
        for (int round = 0; round <= kRounds; ++round) {
            for (Times *times : {&made, &open}) {
                if (times == &made && !QTest::qWaitFor([&] { return !m_app->getCallsWindow(); }, 10000))
                    return stop("the calls window did not close after the call");
                serveEventsFor(times == &made ? 500 : 1000);
                firstFrame = 0;
                announced = 0;
                const double sent = caller.invite();
                QDeadlineTimer deadline(10000);
                while (firstFrame == 0 && !deadline.hasExpired())
                    serveEventsFor(5);
                if (firstFrame == 0) {
                    std::fprintf(stderr, "%s\n", qPrintable(kamailio.report()));
                    return stop("no notification within 10 s of the INVITE");
                }
                // The calls window too, as an agent sees it, before the caller gives up.
                serveEventsFor(500);
                const bool windowUp = m_app->getCallsWindow() != nullptr;
                caller.cancel();
                deadline.setRemainingTime(10000);
                while (!caller.readAnswers() && !deadline.hasExpired())
                    serveEventsFor(20);
                if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == 0; }, 10000))
                    return stop("the cancelled call stayed");
                if (!windowUp)
                    std::fprintf(stderr, "  round %d: no calls window for the ringing call\n", round);
                // Round 0 warms up: the first popup and the first calls window of the process.
                if (round == 0)
                    continue;
                times->firstFrame.push_back(firstFrame - sent);
                times->announced.push_back(announced - sent);
                std::fprintf(stderr, "  %s: announced %.1f ms, first frame %.1f ms\n", times == &made ? "made" : "open",
                             announced - sent, firstFrame - sent);
            }
        }
        stopApp();
        return true;
    }

private:
    bool stop(const char *why) {
        failure = why;
        return false;
    }
};

void BM_RingingNotification(benchmark::State &state) {
    for (auto _ : state) {
        Ringing bench;
        if (!bench.run()) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
        for (const auto &[prefix, times] : {std::pair{"made_", &bench.made}, std::pair{"open_", &bench.open}}) {
            state.counters[std::string(prefix) + "first_frame_median_ms"] = median(times->firstFrame);
            state.counters[std::string(prefix) + "first_frame_longest_ms"] =
                *std::max_element(times->firstFrame.begin(), times->firstFrame.end());
            state.counters[std::string(prefix) + "announced_median_ms"] = median(times->announced);
        }
    }
}
BENCHMARK(BM_RingingNotification)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv) {
    // The ringtone plays on a sound server of the benchmark's own.
    QTemporaryDir folder;
    SoundServer sound;
    if (folder.isValid() && sound.start(folder.filePath(u"pulse"_s), 440))
        qputenv("PULSE_SERVER", sound.address().toUtf8());
    else
        std::fprintf(stderr, "no sound server (%s): the ringtone does not play\n", qPrintable(sound.error()));
    return runSignedInBenchmarks(argc, argv);
}
