#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;
class ScanFeedback;
struct ScanToneSettings;

/// Plays the good and the bad scan tone (built into the program) as the scan feedback says, at the
/// settings' volume, not at all when they are off. A machine without a sound output stays silent:
/// nothing is loaded, nothing is reported, nothing waits.
class ScanTonePlayer : public QObject
{
    Q_OBJECT
public:
    ScanTonePlayer(ScanFeedback &feedback, const ScanToneSettings &settings, QObject *parent = nullptr);
    ~ScanTonePlayer() override;

    /// "good" or "bad": the last tone the feedback asked for while tones were on ("" before any),
    /// whether or not there was an output to play it on.
    QString lastTone() const { return m_lastTone; }
    /// Whether the machine has a sound output at the moment.
    static bool hasOutput();

    static inline const QString kGoodSource = QStringLiteral("qrc:/sounds/scan_good.wav");
    static inline const QString kBadSource = QStringLiteral("qrc:/sounds/scan_bad.wav");

private:
    void play(bool good);
    /// `hasOutput`; the first look goes without the sound backend's own complaint about a machine
    /// that has no sound server.
    bool lookForOutput();
    QSoundEffect *effect(bool good);

    const ScanToneSettings &m_settings;
    QSoundEffect *m_good = nullptr;
    QSoundEffect *m_bad = nullptr;
    QString m_lastTone;
    bool m_lookedForOutput = false;
};
