#include "ui/journal/scan_tone_player.h"

#include "core/settings/station_preferences.h"
#include "core/platform/log_categories.h"
#include "core/station/scan_feedback.h"

#include <QAudio>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

ScanTonePlayer::ScanTonePlayer(ScanFeedback &feedback, const ScanToneSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    connect(&feedback, &ScanFeedback::good, this, [this] { play(true); });
    connect(&feedback, &ScanFeedback::bad, this, [this] { play(false); });
}

ScanTonePlayer::~ScanTonePlayer() = default;

namespace {

QtMessageHandler handlerBefore = nullptr;

/// Qt's sound backend says on its first look, as a warning, that it found no sound server: on a
/// station without speakers (and in CI) that is how things are, not a fault worth a line.
void withoutSoundServerComplaint(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (handlerBefore)
        handlerBefore(type, context, message);
}

} // namespace

bool ScanTonePlayer::hasOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool ScanTonePlayer::lookForOutput()
{
    if (!m_lookedForOutput) {
        m_lookedForOutput = true;
        handlerBefore = qInstallMessageHandler(withoutSoundServerComplaint);
        const bool found = hasOutput();
        qInstallMessageHandler(handlerBefore);
        handlerBefore = nullptr;
        qCDebug(lcScan) << (found ? "scan tones play on" : "no sound output: scan tones stay silent")
                        << (found ? QMediaDevices::defaultAudioOutput().description() : QString());
        return found;
    }
    return hasOutput();
}

QSoundEffect *ScanTonePlayer::effect(bool good)
{
    QSoundEffect *&effect = good ? m_good : m_bad;
    if (!effect) {
        // Made on first use, on a machine that has an output: loading decodes in the background,
        // and a tone asked for while it loads plays once it is loaded.
        effect = new QSoundEffect(this);
        effect->setSource(QUrl(good ? kGoodSource : kBadSource));
    }
    return effect;
}

void ScanTonePlayer::play(bool good)
{
    if (!m_settings.enabled || m_settings.volume <= 0)
        return;
    m_lastTone = good ? QStringLiteral("good") : QStringLiteral("bad");
    if (!lookForOutput())
        return;
    QSoundEffect *tone = effect(good);
    // The slider's steps are heard as even steps.
    tone->setVolume(float(QAudio::convertVolume(qBound(0, m_settings.volume, 100) / 100.0,
                                                QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)));
    // A new scan's tone cuts the last one short.
    if (QSoundEffect *other = good ? m_bad : m_good)
        other->stop();
    tone->play();
}
