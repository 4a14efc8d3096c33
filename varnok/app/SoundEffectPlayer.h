#pragma once

class AppSettings;
class SoundOutput;

// The two sound cues: "Pop" when a copy was stored, "Tink" when a clip is pasted. Silent while the user has
// turned sound effects off.
class SoundEffectPlayer {
public:
    SoundEffectPlayer(SoundOutput& output, AppSettings& settings);

    void playCopySound();
    void playPasteSound();

private:
    SoundOutput& m_output;
    AppSettings& m_settings;
};
