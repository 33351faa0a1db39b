/*
 * Checks that the initials of a name are made of whole characters as a reader sees them, whatever
 * number of UTF-16 units they take. Each row gives a name and two expected results, one taking the
 * first character of a word whatever it is and one taking letters alone. The helpers that find a
 * text's first character or first letter are checked directly at the end.
 */
#include "text/initials.h"

#include <QTest>

using ui::InitialsFrom;

class TestInitials : public QObject
{
    Q_OBJECT

private slots:
    void initialsTakeWholeCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("letters");
        // The emoji takes two UTF-16 units, so cutting by QChar would leave half of it.
        QTest::newRow("emoji outside the basic plane") << QStringLiteral("Martín 😀") << QStringLiteral("M😀") << QStringLiteral("M");
        QTest::newRow("ñ and accents, lower case") << QStringLiteral("ñandú ávila") << QStringLiteral("ÑÁ") << QStringLiteral("ÑÁ");
        QTest::newRow("one word") << QStringLiteral("Ñandú") << QStringLiteral("Ñ") << QStringLiteral("Ñ");
        // "É" typed as E plus a combining acute accent stays one character.
        QTest::newRow("combining accent") << QStringLiteral("E\u0301lida Sosa") << QStringLiteral("E\u0301S") << QStringLiteral("E\u0301S");
        // The letter is put in upper case and its combining mark stays with it.
        QTest::newRow("combining accents on both") << QStringLiteral("a\u0308na o\u0301scar") << QStringLiteral("A\u0308O\u0301")
                                                   << QStringLiteral("A\u0308O\u0301");
        // Two regional letters form one flag, four UTF-16 units in all. They do not count as
        // letters, so the last column has just the U.
        QTest::newRow("flag of two regional letters") << QStringLiteral("🇺🇾 Uruguay") << QStringLiteral("🇺🇾U") << QStringLiteral("U");
        QTest::newRow("skin tone") << QStringLiteral("👍🏽 Ana") << QStringLiteral("👍🏽A") << QStringLiteral("A");
        QTest::newRow("joined family") << QStringLiteral("👩‍👩‍👧 Sosa") << QStringLiteral("👩‍👩‍👧S") << QStringLiteral("S");
        // Leading, doubled and trailing blanks make no empty words, and the third word is beyond
        // the limit of two.
        QTest::newRow("three words, blanks of every kind") << QStringLiteral("\tana  maría\nlópez ") << QStringLiteral("AM") << QStringLiteral("AM");
        // Only the ASCII blanks part words: a non-breaking space keeps a name together.
        QTest::newRow("non-breaking space") << QStringLiteral("Ana\u00A0María Sosa") << QStringLiteral("AS") << QStringLiteral("AS");
        // Taking any character gives "(" and "4" from the first two words. Taking letters looks
        // inside "(Ana)" for its A, and passes over "42" to reach Sosa.
        QTest::newRow("punctuation and digits") << QStringLiteral("(Ana) 42 Sosa") << QStringLiteral("(4") << QStringLiteral("AS");
        QTest::newRow("emoji first") << QStringLiteral("🌸 Valentina Rodríguez") << QStringLiteral("🌸V") << QStringLiteral("VR");
        // Without a blank this is one word, so it gives one initial either way.
        QTest::newRow("emoji stuck before the name") << QStringLiteral("🌸Valentina") << QStringLiteral("🌸") << QStringLiteral("V");
        QTest::newRow("symbols first") << QStringLiteral("★ · Ana") << QStringLiteral("★·") << QStringLiteral("A");
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString() << QString();
    }

    void initialsTakeWholeCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QFETCH(QString, letters);
        QCOMPARE(ui::initialsOf(name, 2, InitialsFrom::anyCharacter), initials);
        // A name's initials are its letters unless asked otherwise.
        QCOMPARE(ui::initialsOf(name), letters);
        QCOMPARE(ui::initialsOf(name, 2, InitialsFrom::letters), letters);
        // Never half a surrogate pair.
        const QString made = ui::initialsOf(name, 2, InitialsFrom::anyCharacter);
        for (qsizetype i = 0; i < made.size(); ++i) {
            // The index is tested before the neighbour is read, so a half at either end fails the
            // check instead of reading outside the string.
            if (made[i].isHighSurrogate())
                QVERIFY(i + 1 < made.size() && made[i + 1].isLowSurrogate());
            if (made[i].isLowSurrogate())
                QVERIFY(i > 0 && made[i - 1].isHighSurrogate());
        }
    }

    void firstCharacterOfAText()
    {
        QCOMPARE(ui::firstCharacter(QStringLiteral("😀 hola")), QStringLiteral("😀"));
        QCOMPARE(ui::firstCharacter(QStringLiteral("🇦🇷")), QStringLiteral("🇦🇷"));
        QCOMPARE(ui::firstCharacter(QString()), QString());
        // The letter comes back in its own case; upper case appears in the results of initialsOf.
        QCOMPARE(ui::firstLetter(QStringLiteral("🌸 ¡valentina!")), QStringLiteral("v"));
        QCOMPARE(ui::firstLetter(QStringLiteral("👍🏽e\u0301lida")), QStringLiteral("e\u0301"));
        // A text with no letter gives an empty string.
        QCOMPARE(ui::firstLetter(QStringLiteral("🌸 42 ★")), QString());
        QCOMPARE(ui::initialsOf(QStringLiteral("Ana María Sosa"), 3), QStringLiteral("AMS"));
    }
};

QTEST_GUILESS_MAIN(TestInitials)
#include "test_initials.moc"
