#pragma once

#include "../SoundOutput.h"

// Until our sound files and the desktop's sound service are wired in, cues are silent.
class SilentSoundOutput : public SoundOutput {
public:
    void play(const QString&) override {}
};
