#include "TestSupport.h"
#include "app/SoundEffectPlayer.h"
#include "platform/xdg/CanberraSoundOutput.h"

#include <QtTest>

class tst_SoundEffectPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playsOnlyWhenEnabled()
    {
        TestEnvironment env;
        FakeSoundOutput output;
        SoundEffectPlayer player(output, env.settings());
        player.playCopySound();
        player.playPasteSound();
        env.settings().setSoundEffectsEnabled(false);
        player.playCopySound();
        QCOMPARE(output.played, (QStringList{QStringLiteral("Pop"), QStringLiteral("Tink")}));
    }

    // Without a sound device (as here) or without the file, playing is silent and harmless.
    void desktopSoundsNeverFail()
    {
        TestEnvironment env;
        CanberraSoundOutput missing(env.folder.filePath(QStringLiteral("no-sounds")));
        missing.play(QStringLiteral("Pop"));
        CanberraSoundOutput installed(QStringLiteral(VARNOK_SOUNDS));
        QVERIFY(QFileInfo::exists(QStringLiteral(VARNOK_SOUNDS "/Pop.wav")));
        QVERIFY(QFileInfo::exists(QStringLiteral(VARNOK_SOUNDS "/Tink.wav")));
        installed.play(QStringLiteral("Pop"));
        installed.play(QStringLiteral("Tink"));
        installed.play(QStringLiteral("Nonexistent"));
    }
};

QTEST_GUILESS_MAIN(tst_SoundEffectPlayer)
#include "tst_SoundEffectPlayer.moc"
