// The roads out of the forms with typed text, walked in the whole program
// with real keys and clicks against the stand-in: the manual booking with a
// new patient typed in "Crear paciente", "Tus datos profesionales", a date
// block's reason, and a booking request's reason for rejecting it, written and
// left in its dialog (Escape closes the dialog and keeps what was written).
// Every road asks "¿Descartar los cambios?" first; "Seguir editando" keeps
// the page and what was typed, "Descartar" takes the road. An empty form
// leaves unasked.
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/routes.h"
#include "services/shell/current_route_service.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/widgets/common/app_text_area.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kToday = QString::fromLatin1(Routes::todayView);
const QString kBooking = QString::fromLatin1(Routes::turnoManualView);
const QString kApply = QString::fromLatin1(Routes::professionalApplyView);
const QString kBlock = QString::fromLatin1(Routes::bloqueosView);
const QString kRequest = QString::fromLatin1(Routes::bookingRequestView);

enum class Road { escape, altLeft, backKey, section, gear, leaveAll };

// Roads through the sidebar, which the professional data's page has not.
bool bySidebar(Road road)
{
    return road == Road::section || road == Road::gear;
}

QString dialogTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title && title->isVisible() ? title->text() : QString();
}

bool take(Road road, PersonWalk &walk)
{
    switch (road) {
    case Road::escape:
        return walk.key(Qt::Key_Escape);
    case Road::altLeft:
        return walk.key(Qt::Key_Left, Qt::AltModifier);
    case Road::backKey:
        return walk.key(Qt::Key_Back);
    case Road::section:
        return walk.click(QStringLiteral("desktop-nav-agenda"));
    case Road::gear:
        return walk.click(QStringLiteral("desktop-nav-cuenta"));
    case Road::leaveAll: {
        // The window closing and the sign-out ask every page first.
        auto answer = testing_support::start(core::locator().get<CurrentRouteService>().confirmLeave());
        return walk.waitFor([&] { return answer->done || !dialogTitle(walk).isEmpty(); },
                            QStringLiteral("the leaving's answer"));
    }
    }
    return false;
}

// Opens `page` over Hoy and types into its field: the name of a new patient
// (after a search that finds nobody), the professional's full name or the
// block's reason.
QPointer<QLineEdit> openAndType(RunningProgram &program, PersonWalk &walk, const QString &page, const QString &typed)
{
    testing_support::start(program.navigation().navigateTo(page));
    if (!walk.waitFor([&] { return program.currentRoute() == page; }, page) || !program.waitForQuiet())
        return nullptr;
    if (page == kRequest) {
        // Written in the reject dialog, which Escape then closes.
        if (!walk.click(QStringLiteral("booking-reject")) || !walk.waitFor(QStringLiteral("reject-request-dialog"))
            || !walk.waitFor([&] { return walk.focusInside(QStringLiteral("reject-request-reason")); },
                             QStringLiteral("the caret in the reason"))
            || !walk.type(typed) || !walk.key(Qt::Key_Escape) || !walk.waitGone(QStringLiteral("reject-request-dialog")))
            return nullptr;
        // The page's own field stands for what is kept: none; the caller
        // reads the kept reason from the dialog opened again.
        return new QLineEdit(program.window());
    }
    QString field = QStringLiteral("professional-apply-full-name");
    if (page == kBooking) {
        if (!walk.click(QStringLiteral("turno-manual-buscar")) || !walk.type(QStringLiteral("Zzyzx Quimera"))
            || !walk.waitFor(QStringLiteral("turno-manual-nombre")))
            return nullptr;
        field = QStringLiteral("turno-manual-nombre");
    }
    if (page == kBlock)
        field = QStringLiteral("bloqueos-reason");
    auto *line = walk.find<QLineEdit>(field);
    // The reason's name is on its frame; the line is inside.
    if (!line)
        if (auto *frame = walk.find<QWidget>(field))
            line = frame->findChild<QLineEdit *>();
    if (!line || !walk.waitFor([&] { return line->isVisible(); }, field) || !walk.click(line))
        return nullptr;
    line->selectAll();
    if (!walk.type(typed) || line->text() != typed)
        return nullptr;
    return line;
}

} // namespace

class TestTypedFormsRoadsWalk : public QObject
{
    Q_OBJECT

private slots:
    void typedTextAsksOnEveryRoad_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("road");
        const QList<QPair<const char *, Road>> roads = {{"Escape", Road::escape},
                                                        {"Alt+Left", Road::altLeft},
                                                        {"the back key", Road::backKey},
                                                        {"a sidebar section", Road::section},
                                                        {"the gear", Road::gear},
                                                        {"the window closing", Road::leaveAll}};
        for (const QString &page : {kBooking, kApply, kBlock, kRequest})
            for (const auto &[name, road] : roads) {
                // The professional data are asked for before the program's
                // sections exist: that page has no sidebar.
                if (page == kApply && bySidebar(road))
                    continue;
                QTest::addRow("%s, %s", qPrintable(page), name) << page << int(road);
            }
    }

    void typedTextAsksOnEveryRoad()
    {
        QFETCH(QString, page);
        QFETCH(int, road);
        RunningProgram program;
        QVERIFY(program.signIn());
        QVERIFY(program.open(kToday));
        PersonWalk walk(program.window(), 15'000);
        const QString typed = QStringLiteral("Sofía");
        const QPointer<QLineEdit> line = openAndType(program, walk, page, typed);
        QVERIFY2(line, qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        const QStringList stack = program.navigation().pageStack();

        for (const bool discard : {false, true}) {
            QVERIFY2(take(Road(road), walk), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("¿Descartar los cambios?"); },
                                  QStringLiteral("the question")),
                     qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
            QCOMPARE(program.currentRoute(), page);
            // The question opens on keeping the text: Enter there keeps it.
            QCOMPARE(walk.focusName(), QStringLiteral("dialog-secondary"));
            if (discard)
                QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            else
                QVERIFY(walk.key(Qt::Key_Return));
            QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            if (!discard) {
                QVERIFY(program.waitForQuiet());
                QCOMPARE(program.navigation().pageStack(), stack);
                QVERIFY(line);
                if (page == kRequest) {
                    // Opened again, the dialog holds it.
                    QVERIFY2(walk.click(QStringLiteral("booking-reject"))
                                 && walk.waitFor(QStringLiteral("reject-request-dialog")),
                             qPrintable(walk.why()));
                    auto *reason = walk.find<AppTextArea>(QStringLiteral("reject-request-reason"));
                    QVERIFY(reason);
                    QCOMPARE(reason->text(), typed);
                    QVERIFY(walk.key(Qt::Key_Escape));
                    QVERIFY2(walk.waitGone(QStringLiteral("reject-request-dialog")), qPrintable(walk.why()));
                } else {
                    QCOMPARE(line->text(), typed);
                    const Road taken = Road(road);
                    if (taken == Road::escape || taken == Road::altLeft || taken == Road::backKey) {
                        // Asked from the field, the keys go back to it and the
                        // typing goes on after what was written.
                        QVERIFY2(walk.waitFor([&] { return line->hasFocus(); }, QStringLiteral("the field again")),
                                 qPrintable(walk.describe()));
                        QVERIFY(walk.type(QStringLiteral(" Paz")));
                        QCOMPARE(line->text(), typed + QStringLiteral(" Paz"));
                        QVERIFY(walk.key(Qt::Key_Backspace) && walk.key(Qt::Key_Backspace)
                                && walk.key(Qt::Key_Backspace) && walk.key(Qt::Key_Backspace));
                        QCOMPARE(line->text(), typed);
                    }
                }
            }
        }
        if (Road(road) == Road::leaveAll)
            return;
        QVERIFY2(walk.waitFor([&] { return !program.navigation().pageStack().contains(page); },
                              QStringLiteral("the page gone")),
                 qPrintable(program.navigation().pageStack().join(QLatin1Char(' '))));
    }

    // Nothing typed, nothing asked: Escape leaves at once.
    void anEmptyFormLeavesUnasked_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("manual booking") << kBooking;
        QTest::newRow("professional data") << kApply;
        QTest::newRow("date block") << kBlock;
    }

    void anEmptyFormLeavesUnasked()
    {
        QFETCH(QString, page);
        RunningProgram program;
        QVERIFY(program.signIn());
        QVERIFY(program.open(kToday));
        PersonWalk walk(program.window(), 15'000);
        testing_support::start(program.navigation().navigateTo(page));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == page; }, page), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kToday; }, kToday),
                 qPrintable(walk.why() + QStringLiteral(": ") + dialogTitle(walk)));
        QVERIFY(dialogTitle(walk).isEmpty());
    }
};

QTEST_MAIN(TestTypedFormsRoadsWalk)
#include "test_typed_forms_roads_walk.moc"
