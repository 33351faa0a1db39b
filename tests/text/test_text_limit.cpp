/*
 * Checks that text is counted, cut and reported by the characters a reader sees, not by UTF-16
 * units or code points. One table drives the count, the plain cut and the cut that also tells
 * whether anything was lost.
 */
#include "text/text_limit.h"

#include <QTest>

using namespace ui;

// Limits count what a reader sees as one character.
class TestTextLimit : public QObject
{
    Q_OBJECT

private slots:
    void countsAndCutsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << QString() << 0 << 3 << QString();
        QTest::newRow("plain, under the limit") << "abc" << 3 << 3 << "abc";
        QTest::newRow("plain, over the limit") << "abcd" << 4 << 3 << "abc";
        QTest::newRow("an emoji is one") << "ab😀" << 3 << 3 << "ab😀";
        QTest::newRow("an emoji is never halved") << "abc😀" << 4 << 3 << "abc";
        QTest::newRow("emoji with a skin tone") << "a👍🏽b" << 3 << 2 << "a👍🏽";
        // Three emoji held together by zero-width joiners count as one, so a limit of 1 keeps the
        // whole family and drops the "x".
        QTest::newRow("a family of joined emoji") << "👩‍👩‍👧x" << 2 << 1 << "👩‍👩‍👧";
        QTest::newRow("a flag of two regional letters") << "🇦🇷🇺🇾" << 2 << 1 << "🇦🇷";
        QTest::newRow("a combining accent stays with its letter") << "e\u0301x" << 2 << 1 << "e\u0301";
        QTest::newRow("Hangul jamo") << "\u1100\u1161\u11A8a" << 2 << 1 << "\u1100\u1161\u11A8";
        QTest::newRow("no limit keeps nothing") << "abc" << 3 << 0 << "";
    }

    void countsAndCutsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QCOMPARE(wholeCharacterCount(text), count);
        QCOMPARE(firstWholeCharacters(text, limit), kept);
        const LimitedText limited = limitWholeCharacters(text, limit);
        QCOMPARE(limited.text, kept);
        // The flag must be set exactly when text was lost: "abc" at limit 3 is not cut, "abcd" is.
        QCOMPARE(limited.cut, kept != text);
        // An emoji here takes two UTF-16 units, and a cut between them would leave half a pair,
        // which isValidUtf16 refuses.
        QVERIFY(limited.text.isValidUtf16());
    }

    void theNoticeIsOneShortLine()
    {
        QCOMPARE(textCutNotice(2000), QStringLiteral("Se recortó el texto: el máximo es 2000 caracteres."));
        QVERIFY(!textCutNotice(1000).contains(u'\n'));
    }
};

QTEST_GUILESS_MAIN(TestTextLimit)
#include "test_text_limit.moc"
