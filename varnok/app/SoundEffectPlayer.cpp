/*
 * Both methods read the setting at each call rather than keeping it, so turning sound effects off
 * silences the very next cue.
 */
#include "SoundEffectPlayer.h"

#include "platform/SoundOutput.h"
#include "settings/AppSettings.h"

SoundEffectPlayer::SoundEffectPlayer(SoundOutput& output, AppSettings& settings)
    : m_output(output)
    , m_settings(settings)
{
}

void SoundEffectPlayer::playCopySound()
{
    if (m_settings.soundEffectsEnabled()) {
        m_output.play(QStringLiteral("Pop"));
    }
}

void SoundEffectPlayer::playPasteSound()
{
    if (m_settings.soundEffectsEnabled()) {
        m_output.play(QStringLiteral("Tink"));
    }
}
