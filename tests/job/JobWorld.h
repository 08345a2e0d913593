// The demo world the agent's job tests drive, as a person would meet it: an X server of its own,
// scripts/demo with this tree's demo program and simulator (kamailio over TLS, the sipp peers,
// the program's bus and keyring), the program's screens through its inspection channel, and the
// desktop's notification service on the program's bus, played by the test; test thread.
#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// org.freedesktop.Notifications as a desktop offers it: notes every notification and closing,
// and invokes an action when the test chooses one, as a person's click on it would.
class RecordingNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        uint id = 0;
        QString summary;
        QString body;
        QStringList actions;
        bool closed = false;
    };
    QList<Shown> shown;

    // The latest notification still open whose actions offer the key.
    const Shown *openWith(const QString &action) const;

public slots:
    QStringList GetCapabilities() const { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const;
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);
};

class JobWorld {
public:
    JobWorld() = default;
    ~JobWorld();
    JobWorld(const JobWorld &) = delete;
    JobWorld &operator=(const JobWorld &) = delete;

    // Starts the X server, the launcher (signing USER in when given) and the notification
    // service; false with the reason when a part did not come up.
    bool start(const QString &signInUser, QString *error);
    // Stops what start started, by pid: the launcher stops its own parts, the program first as a
    // person ends it at its terminal (an interrupt), so that it exits through its clean-up and the
    // sanitizer's checks at exit. False when the program did not end so (a leak or another
    // sanitizer report, a crash at exit, a hang), with what the launcher said of it as a warning.
    // Once stopped, true.
    bool stop();
    // A scenario for the simulator (scripted answers on the demo world), given before start.
    void setSimScenario(const QString &file) { m_simScenario = file; }
    // The program's chat on, and the demo number's chat peer with it (the launcher's --chat),
    // given before start.
    void setChat(bool on) { m_chat = on; }
    // The self-updater on (the demo's default; off in every other test's world, given as
    // RURURAREZOV_UPDATE_DISABLED=1 to the launcher), given before start.
    void setUpdates(bool on) { m_updates = on; }
    // A control line, then the launcher's answer: false when it did not say `answer` in time.
    bool controlAndWait(const QString &line, const QString &answer, int timeoutMs = 60000);
    // After the program was started again: its new inspection channel.
    bool reconnect(QString *error);
    // The process id the launcher recorded last under that name ("rururarezov", "kamailio"); 0 if none.
    qint64 pidOf(const QString &name) const;

    QString folder() const { return m_folder; }
    // The world's X server, as DISPLAY names it (":N").
    QString display() const { return m_displayName; }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    QString passwordOf(const QString &user) const { return m_users.value(user); }
    QString demoNumber() const { return QStringLiteral("+12125550101"); }
    RecordingNotifications &notifications() { return m_notifications; }
    // A line to the launcher's control FIFO ("ring", "call ADDRESS").
    bool control(const QString &line);
    // The launcher's output so far and the tail of the program's log, for a failure's message.
    QString diagnostics() const;
    // Where the logs of a world whose test failed are kept when it stops:
    // RURU_BUILD_DIR/job-logs/PROGRAM-TIME-PID.
    QString keptLogsFolder() const { return m_keptLogsFolder; }
    // A step failed without failing a check (the shift counts its failed steps and goes on to
    // its table): the world's logs are kept when it stops, as for a failed check, and each
    // window shown now is rendered to renders/LABEL-WINDOW.png beside them.
    void keepFailure(const QString &label);

    // The inspection channel (app/DemoInspector.h): a request and its answer; an answer with
    // "ok" false carries "error".
    QJsonObject ask(const QJsonObject &request);
    bool shown(const QString &name);
    bool enabled(const QString &name);
    QString text(const QString &name);
    QJsonValue property(const QString &name, const QString &property);
    // Where the item lies in its window; empty while it is not shown.
    QRectF rect(const QString &name);
    // Clicks the item's centre; in that window only when one is named.
    bool click(const QString &name, const QString &window = {});
    // Focuses the input and types the text, one key press a character.
    bool typeInto(const QString &name, const QString &text);
    bool key(const QString &sequence, const QString &name = {});
    // The texts and accessible names the window shows, each as "objectName: text | name".
    QStringList texts(const QString &window);
    // The texts the window shows under that object name, in order.
    QStringList textsNamed(const QString &window, const QString &name);
    // Every text and accessible name the window shows, joined.
    QString screenText(const QString &window);
    bool windowShown(const QString &window);
    // Renders the window to RENDER_DIR/NAME.png.
    bool render(const QString &window, const QString &name);

    // The lines of a log of the demo folder (sipp/number-messages.log, kamailio.log ...).
    QString log(const QString &name) const;

private:
    bool startDisplay(QString *error);
    bool readLauncher(int timeoutMs, QString *error);
    bool connectInspector(QString *error);

    // Notes whether the test function asking now has failed a check.
    void noteFailure() const;
    void keepLogsOfFailure();
    QString rendersFolder() const;
    QProcess m_display;
    QString m_displayName;
    // Read on: what the launcher says after "ready" (each ring, each command) is in diagnostics.
    mutable QProcess m_launcher;
    mutable QString m_output;
    QString m_folder;
    QString m_simScenario;
    bool m_chat = false;
    bool m_updates = false;
    QString m_controlPath;
    QString m_inspectPath;
    QMap<QString, QString> m_users;
    QLocalSocket m_inspector;
    RecordingNotifications m_notifications;
    QString m_busName;
    // The launcher keeps its logs here when it ends (its --keep-logs); moved to the build tree
    // when the world failed, removed with the test's temporary folder otherwise.
    std::unique_ptr<QTemporaryDir> m_logsHome;
    mutable bool m_failed = false;
    QString m_keptLogsFolder;
};
