/*
 * Tests sound effects at three levels. SoundEffectPlayer picks a sound name per action and plays
 * it only while the setting is on. CanberraSoundOutput plays named files from a folder and stays
 * silent, also on standard error, when the device or the file is missing. hasSoundOutput decides
 * from a runtime directory, an ALSA cards listing and a server name whether any output exists. A
 * fake output and temporary files replace the system's devices, so no audio hardware is needed.
 */
#include "TestSupport.h"
#include "app/SoundEffectPlayer.h"
#include "platform/xdg/CanberraSoundOutput.h"

#include <QtTest>

#include <cstdio>
#include <unistd.h>

class tst_SoundEffectPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playsOnlyWhenEnabled()
    {
        TestEnvironment env;
        FakeSoundOutput output;
        SoundEffectPlayer player(output, env.settings());
        // Copy maps to Pop and paste to Tink; the copy after sounds are disabled must add nothing
        // to the list.
        player.playCopySound();
        player.playPasteSound();
        env.settings().setSoundEffectsEnabled(false);
        player.playCopySound();
        QCOMPARE(output.played, (QStringList{QStringLiteral("Pop"), QStringLiteral("Tink")}));
    }

    // Without a sound device (as here) or without the file, playing is silent and harmless: nothing on
    // standard error either.
    void desktopSoundsNeverFail()
    {
        TestEnvironment env;
        QTemporaryFile errors;
        QVERIFY(errors.open());
        // Flushing first keeps earlier buffered output out of the file. dup saves descriptor 2 and
        // dup2 points it at the temporary file, so anything the sound library writes to stderr,
        // even from C code, lands there until it is restored below.
        fflush(stderr);
        const int savedStderr = dup(STDERR_FILENO);
        dup2(errors.handle(), STDERR_FILENO);
        {
            CanberraSoundOutput missing(env.folder.filePath(QStringLiteral("no-sounds")));
            missing.play(QStringLiteral("Pop"));
            CanberraSoundOutput installed(QStringLiteral(VARNOK_SOUNDS));
            installed.play(QStringLiteral("Pop"));
            installed.play(QStringLiteral("Tink"));
            installed.play(QStringLiteral("Nonexistent"));
            QTest::qWait(200); // the sound library plays on a thread of its own
        }
        fflush(stderr);
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
        // These make sure the installed case really had files to play, so the silence is not just
        // an empty folder.
        QVERIFY(QFileInfo::exists(QStringLiteral(VARNOK_SOUNDS "/Pop.wav")));
        QVERIFY(QFileInfo::exists(QStringLiteral(VARNOK_SOUNDS "/Tink.wav")));
        // The file was written through the descriptor, so it is read from the start; any text
        // found becomes the failure message.
        errors.seek(0);
        const QByteArray printed = errors.readAll();
        QVERIFY2(printed.isEmpty(), printed.constData());
    }

    void soundOutputIsLookedFor_data()
    {
        QTest::addColumn<QStringList>("runtimeFiles");
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QString>("pulseServer");
        QTest::addColumn<bool>("found");
        // Output is found when the cards listing names a card, when the runtime directory holds
        // pulse/native or pipewire-0, or when a server name is given; the placeholder line for no
        // cards counts as none.
        QTest::newRow("nothing") << QStringList() << QByteArray() << QString() << false;
        QTest::newRow("ALSA without cards")
            << QStringList() << QByteArray("--- no soundcards ---\n") << QString() << false;
        QTest::newRow("an ALSA card")
            << QStringList()
            << QByteArray(" 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                          "                      HDA Intel PCH at 0xf7f10000 irq 32\n")
            << QString() << true;
        QTest::newRow("PulseAudio") << QStringList{"pulse/native"} << QByteArray() << QString() << true;
        QTest::newRow("PipeWire") << QStringList{"pipewire-0"} << QByteArray() << QString() << true;
        QTest::newRow("a named server")
            << QStringList() << QByteArray() << QStringLiteral("tcp:host") << true;
    }
    void soundOutputIsLookedFor()
    {
        QFETCH(QStringList, runtimeFiles);
        QFETCH(QByteArray, cards);
        QFETCH(QString, pulseServer);
        QFETCH(bool, found);
        QTemporaryDir runtime;
        for (const QString& name : runtimeFiles) {
            // mkpath creates parent folders such as pulse for pulse/native; opening for writing
            // creates an empty file, since only its presence matters.
            QDir(runtime.path()).mkpath(QFileInfo(name).path());
            QFile file(runtime.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Without cards text the path names a file that is never created, which covers a missing
        // cards listing.
        QString cardsFile = runtime.filePath(QStringLiteral("no-cards-file"));
        if (!cards.isEmpty()) {
            cardsFile = runtime.filePath(QStringLiteral("cards"));
            QFile file(cardsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cards);
        }
        QCOMPARE(CanberraSoundOutput::hasSoundOutput(runtime.path(), cardsFile, pulseServer), found);
    }
};

QTEST_GUILESS_MAIN(tst_SoundEffectPlayer)
#include "tst_SoundEffectPlayer.moc"
