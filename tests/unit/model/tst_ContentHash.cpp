/*
 * Checks ContentHash's SHA-256 helpers against fixed expected digests, given as lowercase
 * hexadecimal. It also checks that text is hashed through its UTF-8 bytes, yielding 64 characters.
 */
#include "model/ContentHash.h"

#include <QtTest>

class tst_ContentHash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownDigests_data()
    {
        // Each row pairs an input with its expected digest. The rows include an empty input and a
        // 56-byte input whose padding needs a second block.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QStringLiteral(
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QStringLiteral(
                                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, digest);
        QCOMPARE(ContentHash::sha256Data(input), digest);
        // The string overload must give the same digest, since these inputs are ASCII and their
        // UTF-8 bytes are unchanged.
        QCOMPARE(ContentHash::sha256(QString::fromUtf8(input)), digest);
    }

    void textIsHashedAsUtf8()
    {
        const QString text = QStringLiteral("é👍🏽");
        // Non-ASCII text, including a surrogate pair and a modifier, hashes exactly like its UTF-8
        // bytes.
        QCOMPARE(ContentHash::sha256(text), ContentHash::sha256Data(text.toUtf8()));
        QCOMPARE(ContentHash::sha256(text).size(), 64);
        // No trimming is applied: a leading space changes the digest.
        QVERIFY(ContentHash::sha256(QStringLiteral(" a")) != ContentHash::sha256(QStringLiteral("a")));
    }
};

QTEST_GUILESS_MAIN(tst_ContentHash)
#include "tst_ContentHash.moc"
