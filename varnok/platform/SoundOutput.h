#pragma once

#include <QString>

// Plays one of our named event sounds; failures stay silent.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void play(const QString& name) = 0;
};
