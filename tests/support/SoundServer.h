// A PulseAudio server of the test's own on a socket in a folder, with a null sink and a sine source; test thread.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Started with no default script: the native protocol on its own socket, a null sink named
// "speakers" and a microphone source that plays a sine of the given frequency. The test
// process points libpulse at it (PULSE_SERVER) so that the session's server and the tests
// that hot-plug devices on it stay apart. Stopped by its pid.
class SoundServer {
public:
    // The microphone, the default source. The "tone" source (module-sine-source) hands its sine
    // over two seconds at a time, whatever the reader asks for: a call, which keeps its delay
    // short, hears a fraction of each block. Steady has a source "microphone" instead, whose
    // sine (played into a null sink "microphone_feed" and taken from its monitor) comes in the
    // fragments the reader asks for, as a sound card's does, at half volume (some 18 dB down).
    enum class Microphone { ToneSource, Steady };

    ~SoundServer();
    bool start(const QString &folder, int toneHz, Microphone microphone = Microphone::ToneSource);
    void stop();
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // Runs pactl against this server; the output, and ok false on failure.
    QByteArray pactl(const QStringList &arguments, bool *ok = nullptr) const;
    // Starts recording the sink's monitor as 16-bit mono at the rate (parec), until stopRecording.
    bool startRecording(const QString &sink, int rate);
    QByteArray stopRecording();
    // What the recording holds so far, taken out (the recording goes on).
    QByteArray takeRecorded() { return m_recorder.readAllStandardOutput(); }
    // What the recording holds so far, in bytes (grows as the event loop runs).
    qint64 recordedBytes() const { return m_recorder.bytesAvailable(); }
    // A second recording at once, of another sink's monitor, kept apart from the one above.
    bool startSecondRecording(const QString &sink, int rate);
    QByteArray stopSecondRecording();
    qint64 secondRecordedBytes() const { return m_secondRecorder.bytesAvailable(); }

private:
    QProcess m_server;
    QProcess m_recorder;
    QProcess m_secondRecorder;
    QString m_address;
    QString m_error;
};
