// The rules of the in-call keypad's texts: which characters are tones, how a paste is cut down, and the history drawn as rich text (the QML singleton DtmfPadCpp); GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// The keypad sends tones that are often PINs and card numbers: the history shows one glyph per
// tone in privacy mode, and it is the only rich text of the in-call view, so it is built here
// from tone characters alone, never from anything else an entry might carry.
class DtmfPadText : public QObject {
    Q_OBJECT
    Q_PROPERTY(int maxPasteTones READ maxPasteTones CONSTANT)

public:
    explicit DtmfPadText(QObject *parent = nullptr) : QObject(parent) {}

    static constexpr int kMaxPasteTones = 64;
    int maxPasteTones() const { return kMaxPasteTones; }

    // One of "0123456789*#,".
    Q_INVOKABLE static bool isTone(const QString &key);
    // The clipboard text less every character that is not a tone.
    Q_INVOKABLE static QString toneText(const QString &clipboard);
    // Whether that many tones may go as one paste: a longer paste is refused whole.
    Q_INVOKABLE static bool pasteFits(const QString &tones) { return tones.size() <= kMaxPasteTones; }
    // The history entries ({key, status}) as rich text: failed struck through in failedColor,
    // pending in mutedColor, sent in textColor; with privacy on every tone draws as "•". An
    // entry whose key is not a tone is left out.
    Q_INVOKABLE static QString historyHtml(const QVariantList &history, bool privacy, const QString &textColor,
                                           const QString &mutedColor, const QString &failedColor);
};
