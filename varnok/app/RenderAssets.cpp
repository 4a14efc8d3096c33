// Writes varnok's own image and sound files: render-assets <folder>.
// <folder>/icons/logo-<size>.png and <folder>/sounds/Pop.wav, Tink.wav.
#include "LogoArt.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Samples per second. With 2 bytes per mono sample, the byte rate written into the header is
// 88200.
constexpr int sampleRate = 44100;

// A 16-bit mono WAV file of `seconds` of the sample function (values from -1 to 1).
bool writeWav(const QString& path, double seconds, const std::function<double(double)>& sample)
{
    // Truncates toward zero. 0.09 s gives 3969 samples, and 0.18 s gives 7938.
    const int count = int(seconds * sampleRate);
    QByteArray data;
    QDataStream pcm(&data, QIODevice::WriteOnly);
    pcm.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < count; ++i) {
        const double value = std::clamp(sample(double(i) / sampleRate), -1.0, 1.0);
        // Scaling by 32000 keeps even a clamped 1.0 below the 16-bit limit of 32767.
        pcm << qint16(std::lround(value * 32000));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the sample bytes. For
    // Pop that is 36 + 7938 = 7974.
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    // PCM format chunk: 16 bytes long, format 1, one channel, the sample rate, a byte rate of rate
    // times 2, a block of 2 bytes and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return out.status() == QDataStream::Ok;
}

constexpr double pi = 3.14159265358979323846;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Exactly one argument besides the program name is accepted; otherwise the program exits with
    // 2 before creating anything.
    if (application.arguments().size() != 2) {
        std::fputs("usage: render-assets <folder>\n", stderr);
        return 2;
    }
    const QDir folder(application.arguments()[1]);
    QDir().mkpath(folder.filePath(QStringLiteral("icons")));
    QDir().mkpath(folder.filePath(QStringLiteral("sounds")));
    bool ok = true;
    // With ok &=, a failed file does not stop the loop, so every other file is still written and
    // the exit status reports any failure.
    for (int size : {16, 18, 22, 24, 32, 48, 64, 128, 256, 512}) {
        ok &= LogoArt::render(size).save(folder.filePath(QStringLiteral("icons/logo-%1.png").arg(size)));
    }
    // "Pop": a short, falling bubble.
    ok &= writeWav(folder.filePath(QStringLiteral("sounds/Pop.wav")), 0.09, [](double t) {
        const double frequency = 900 - 3500 * t;
        // The phase is the integral of the frequency: 2π times the integral of (900 − 3500t) is
        // 2π(900t − 1750t²). The pitch therefore falls from 900 Hz to 585 Hz over the 0.09 s.
        const double phase = 2 * pi * (900 * t - 1750 * t * t);
        // min(1, t·400) ramps the start up over the first 2.5 ms, and exp(−45t) makes it fade.
        return 0.55 * std::sin(phase) * std::exp(-t * 45) * std::min(1.0, t * 400) * (frequency > 0 ? 1 : 0);
    });
    // "Tink": a small, bright bell.
    ok &= writeWav(folder.filePath(QStringLiteral("sounds/Tink.wav")), 0.18, [](double t) {
        const double envelope = std::exp(-t * 28) * std::min(1.0, t * 800);
        // Two partials at 2093 Hz and 5274 Hz. Their peak sum of 1.35 times 0.4 is at most 0.54,
        // which stays inside −1 to 1 before clamping.
        return 0.4 * envelope * (std::sin(2 * pi * 2093 * t) + 0.35 * std::sin(2 * pi * 5274 * t));
    });
    if (!ok) {
        std::fputs("render-assets: could not write every file\n", stderr);
        return 1;
    }
    return 0;
}
