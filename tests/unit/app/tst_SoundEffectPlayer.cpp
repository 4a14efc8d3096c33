#include "TestSupport.h"
#include "app/SoundEffectPlayer.h"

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
};

QTEST_GUILESS_MAIN(tst_SoundEffectPlayer)
#include "tst_SoundEffectPlayer.moc"
