#pragma once

#include "platform/SoundOutput.h"

#include <QString>

struct ca_context;

// Plays varnok's own sound files through the desktop's event-sound service (libcanberra). Without a sound
// device, or without the file, nothing is heard and nothing fails.
class CanberraSoundOutput : public SoundOutput {
public:
    // `folder` holds <name>.wav; by default share/varnok/sounds next to the program's bin folder.
    explicit CanberraSoundOutput(QString folder = defaultFolder());
    ~CanberraSoundOutput() override;
    CanberraSoundOutput(const CanberraSoundOutput&) = delete;
    CanberraSoundOutput& operator=(const CanberraSoundOutput&) = delete;

    static QString defaultFolder();
    void play(const QString& name) override;

    // Whether anything can play a sound: a sound server (`pulseServer` named, or a PulseAudio or PipeWire
    // socket in the runtime folder) or a sound card that ALSA lists in `cardsFile`. Without one, the sound
    // library would only fill standard error with the sound system's complaints.
    static bool hasSoundOutput(const QString& runtimeDir, const QString& cardsFile,
                               const QString& pulseServer);

private:
    QString m_folder;
    ca_context* m_context = nullptr;
};
