#include "support/person_walk.h"
#include "support/running_program.h"

#include <QLineEdit>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

// A therapist signs in with her e-mail as a person does, by mouse and
// keyboard, in the whole program against the stand-in's demo practice.
class TestSignInWalk : public QObject
{
    Q_OBJECT

private slots:
    void theTherapistSignsInWithHerEmail()
    {
        RunningProgram program;
        PersonWalk walk(program.window());
        QVERIFY2(walk.click(QStringLiteral("login-email")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("login-email-field")), qPrintable(walk.why()));
        QCOMPARE(walk.focusName(), QStringLiteral("login-email-field"));
        QVERIFY(walk.type(QString::fromLatin1(devdemo::therapistEmail)));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("login-password-field"));
        QVERIFY(walk.type(QString::fromLatin1(devdemo::password)));
        QVERIFY2(walk.click(QStringLiteral("login-submit")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/today-view"); },
                              QStringLiteral("the home page")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("desktop-sidebar")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("Hoy")), qPrintable(walk.describe()));
        QVERIFY2(!walk.shows(QString::fromLatin1(devdemo::password)), qPrintable(walk.describe()));
    }

    // By keyboard alone, wide and narrow: Tab reaches "Continuar con email",
    // Enter opens the form with the caret in the e-mail (the button that had
    // the focus is gone; the focus must not fall on the legal links), and the
    // address and password typed at once sign her in.
    void theTherapistSignsInByKeyboardAlone_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("narrowedTo");
        QTest::newRow("desktop") << QSize(1280, 800) << QSize();
        QTest::newRow("compact") << QSize(420, 800) << QSize();
        QTest::newRow("narrowed after it opened") << QSize(1280, 800) << QSize(420, 800);
    }

    void theTherapistSignsInByKeyboardAlone()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, narrowedTo);
        RunningProgram program(window);
        PersonWalk walk(program.window());
        QVERIFY2(walk.waitFor(QStringLiteral("login-email")), qPrintable(walk.why()));
        if (narrowedTo.isValid()) {
            program.window()->resize(narrowedTo);
            QVERIFY2(walk.waitFor(QStringLiteral("login-compact")), qPrintable(walk.why()));
        }
        for (int i = 0; i < 10 && walk.focusName() != QStringLiteral("login-email"); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("login-email"));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("login-email-field"); },
                              QStringLiteral("the caret in the e-mail")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QVERIFY(walk.type(QString::fromLatin1(devdemo::therapistEmail)));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("login-password-field"));
        QVERIFY(walk.type(QString::fromLatin1(devdemo::password)));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/today-view"); },
                              QStringLiteral("the home page")),
                 qPrintable(walk.why()));
    }
    // A mistyped password is refused; the field has the keys back with the
    // refused password selected, so what she types next replaces it (it was
    // added to it before, and refused again). Wide and narrow, submitted with
    // Enter or with "Ingresar"; the second time the same way.
    void aRefusedPasswordIsReplacedByTheNextOne_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("byButton");
        for (const QSize window : {QSize(1280, 800), QSize(420, 800)})
            for (const bool byButton : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 by %2")
                                             .arg(window.width() > 800 ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                  byButton ? QStringLiteral("Ingresar") : QStringLiteral("Enter"))))
                    << window << byButton;
    }

    void aRefusedPasswordIsReplacedByTheNextOne()
    {
        QFETCH(QSize, window);
        QFETCH(bool, byButton);
        RunningProgram program(window);
        PersonWalk walk(program.window());
        const auto submit = [&] { return byButton ? walk.click(QStringLiteral("login-submit")) : walk.key(Qt::Key_Return); };
        QVERIFY2(walk.click(QStringLiteral("login-email")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("login-email-field")), qPrintable(walk.why()));
        QVERIFY(walk.type(QString::fromLatin1(devdemo::therapistEmail)));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("login-password-field"));
        QVERIFY(walk.type(QStringLiteral("clave-equivocada")));
        QVERIFY2(submit(), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("login-error")), qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("login-password-field"); },
                              QStringLiteral("the password's focus after the refusal")),
                 qPrintable(walk.describe()));
        auto *password = walk.find<QLineEdit>(QStringLiteral("login-password-field"));
        QVERIFY(password);
        QCOMPARE(password->selectedText(), QStringLiteral("clave-equivocada"));

        QVERIFY(walk.type(QString::fromLatin1(devdemo::password)));
        QCOMPARE(password->text(), QString::fromLatin1(devdemo::password));
        QVERIFY2(submit(), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/today-view"); },
                              QStringLiteral("the home page")),
                 qPrintable(walk.why()));
    }
};

QTEST_MAIN(TestSignInWalk)
#include "test_sign_in_walk.moc"
