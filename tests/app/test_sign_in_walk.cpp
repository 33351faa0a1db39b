#include "support/person_walk.h"
#include "support/running_program.h"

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
};

QTEST_MAIN(TestSignInWalk)
#include "test_sign_in_walk.moc"
