// Every road out of a page, walked in the whole program with keys and clicks
// against the stand-in over loopback: a page whose create is on the wire
// stays, uncovered, until the server answers, and then the answer's page
// takes its place; a person who asked to leave meanwhile is told why they
// wait, and what they asked is done once the answer is in (the window
// closes, the session ends, the record opens, the section shows); the
// patient record's "Datos" typed and not saved asks
// before any road drops it; a covered page's question never outlives its
// page when several pages go at once.
#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/page_hold.h"
#include "core/snackbar_service.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "dev_request.h"
#include "dev_store.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "services/session/auth_service.h"
#include "services/session/sign_out_flow.h"
#include "services/shell/current_route_service.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kWizard = QString::fromLatin1(Routes::nuevoPacienteView);
const QString kReady = QString::fromLatin1(Routes::nuevoPacienteListoView);
const QString kRecord = QStringLiteral("/patient-detail-view");
const QString kToday = QString::fromLatin1(Routes::todayView);
const QString kGeneralNote = QStringLiteral("/nota-general-view");

QString dialogTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title ? title->text() : QString();
}

QList<DevPaciente> patientsOfTheDemoTherapist(RunningProgram &program)
{
    return program.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId));
}

int patientsNamed(RunningProgram &program, const QString &nombre, const QString &apellido)
{
    int count = 0;
    for (const DevPaciente &paciente : patientsOfTheDemoTherapist(program))
        count += paciente.nombre == nombre && paciente.apellido == apellido ? 1 : 0;
    return count;
}

// The roads out of a page. Keys and clicks are the person's; the program's
// own roads (a link, a notice that opens a page, the recording's return,
// the session's end) call the navigation as they do.
enum class Road {
    escape,
    altLeft,
    backKey,
    section,
    gear,
    palette,
    link,
    replace,
    popUntil,
    clear,
    leaveAll,
    windowClose,
    signOut,
};

// Roads a person takes (keys, clicks, the window's close, "Cerrar sesión"),
// as opposed to the program's own.
bool asksAPerson(Road road)
{
    return road != Road::link && road != Road::replace && road != Road::popUntil && road != Road::clear;
}

// Roads that cover the page with another one rather than take it away.
bool covers(Road road)
{
    return road == Road::palette || road == Road::link;
}

QList<QPair<const char *, Road>> roadRows()
{
    return {{"Escape", Road::escape},
            {"Alt+Left", Road::altLeft},
            {"the back key", Road::backKey},
            {"a sidebar section", Road::section},
            {"the gear", Road::gear},
            {"Ctrl+K", Road::palette},
            {"a link that opens a page", Road::link},
            {"a page put in its place", Road::replace},
            {"popUntil", Road::popUntil},
            {"clearStackAndShow", Road::clear},
            {"the window closing", Road::leaveAll}};
}

// The roads out of a page whose change is on the wire: every road, plus
// the two that end more than the page.
QList<QPair<const char *, Road>> heldRoadRows()
{
    return roadRows() + QList<QPair<const char *, Road>>{{"the window's close", Road::windowClose},
                                                         {"Cerrar sesión", Road::signOut}};
}

void addRoadRows()
{
    QTest::addColumn<int>("road");
    for (const auto &[name, road] : roadRows())
        QTest::newRow(name) << int(road);
}

// The answer of the last confirmLeave a road asked.
std::shared_ptr<testing_support::Outcome<bool>> leaving;

// The notice on screen, if any.
QString notice()
{
    return core::locator().isRegistered<core::SnackbarService>()
        ? core::locator().get<core::SnackbarService>().currentMessage()
        : QString();
}

// Takes `road` from the page on top; `other` is a patient the palette finds.
bool take(Road road, PersonWalk &walk, RunningProgram &program, const DevPaciente &other)
{
    core::NavigationService &navigation = program.navigation();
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
    case Road::palette: {
        if (!walk.key(Qt::Key_K, Qt::ControlModifier) || !walk.waitFor(QStringLiteral("search-palette-field"))
            || !walk.type(other.nombre))
            return false;
        const QString row = QStringLiteral("search-palette-") + other.id;
        return walk.waitFor(row) && walk.click(row) && walk.waitGone(QStringLiteral("search-palette-field"));
    }
    case Road::link:
        testing_support::start(navigation.navigateTo(QString::fromLatin1(Routes::agendaView)));
        return true;
    case Road::replace:
        testing_support::start(navigation.replaceWith(QString::fromLatin1(Routes::agendaView)));
        return true;
    case Road::popUntil:
        navigation.popUntil([](const QString &route) { return route == kToday; });
        return true;
    case Road::clear:
        navigation.clearStackAndShow(QString::fromLatin1(Routes::agendaView));
        return true;
    case Road::leaveAll:
        // The window closing and the sign-out ask every page first.
        leaving = testing_support::start(core::locator().get<CurrentRouteService>().confirmLeave());
        return true;
    case Road::windowClose:
        // The title bar's close and Alt+F4 alike: the window is asked to close.
        return program.window()->close() || true;
    case Road::signOut:
        // What "Cerrar sesión" of "Tu cuenta" runs.
        testing_support::start(SignOutFlow::signOut(core::locator().get<core::DialogService>()));
        return true;
    }
    return false;
}

// The text field named `name` (or the one inside the control of that name).
QLineEdit *lineNamed(PersonWalk &walk, const QString &name)
{
    if (!walk.waitFor(name))
        return nullptr;
    if (auto *line = walk.find<QLineEdit>(name))
        return line;
    QWidget *box = walk.find(name);
    return box ? box->findChild<QLineEdit *>() : nullptr;
}

// Clicks into the field named `name` and types `text` in place of what it holds.
bool typeInto(PersonWalk &walk, const QString &name, const QString &text)
{
    QLineEdit *line = lineNamed(walk, name);
    if (!line || !walk.click(line))
        return false;
    line->selectAll();
    return walk.type(text) && line->text() == text;
}

} // namespace

class TestPageRoadsWalk : public QObject
{
    Q_OBJECT

private slots:
    // A change held on the wire (the new patient's create, the patient's
    // data saved from "Datos", the general note saved): no road leaves the
    // page or covers it, nothing asks about its text (nothing will be
    // lost), and once the server answers the answer acts on that page: the
    // ready page takes the wizard's place with no wizard left beneath it,
    // the record shows what was saved, the general note closes onto the
    // record. A person who took a road meanwhile (a key, a click, Ctrl+K,
    // the window's close, "Cerrar sesión") reads "Esperando la respuesta
    // del servidor…" while it waits, and the road is taken once the answer
    // is in, from where the answer left things: the window closes, the
    // session ends, the chosen record opens, the section shows, back leaves
    // the page that is still there. The program's own roads stay refused.
    // The server gets the change once.
    void aChangeOnTheWireKeepsItsPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("road");
        const QList<QPair<const char *, Road>> roads = heldRoadRows();
        for (const char *page : {"new patient", "patient data", "general note"})
            for (const auto &[name, road] : roads)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(page), QLatin1String(name))))
                    << QString::fromLatin1(page) << int(road);
    }

    void aChangeOnTheWireKeepsItsPage()
    {
        QFETCH(QString, page);
        QFETCH(int, road);
        RunningProgram program;
        QVERIFY(program.signIn());
        QVERIFY(program.open(kToday));
        PersonWalk walk(program.window(), 15'000);
        const QList<DevPaciente> patients = patientsOfTheDemoTherapist(program);
        QVERIFY(patients.size() >= 2);
        const DevPaciente ana = patients.first();
        const QByteArray anasPath = "/api/app/pacientes/" + ana.id.toUtf8();
        const QString typed = page == u"patient data" ? QStringLiteral("nueva.direccion@example.com")
                                                      : QStringLiteral("Objetivos del mes: dormir mejor.");
        QString route;
        if (page == u"new patient") {
            route = kWizard;
            testing_support::start(program.navigation().navigateTo(kWizard));
            QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kWizard; }, kWizard), qPrintable(walk.why()));
            QVERIFY(program.waitForQuiet());
            QVERIFY2(typeInto(walk, QStringLiteral("nuevo-paciente-nombre"), QStringLiteral("Sofia")), qPrintable(walk.why()));
            QVERIFY2(typeInto(walk, QStringLiteral("nuevo-paciente-apellido"), QStringLiteral("Paz")), qPrintable(walk.why()));
        } else {
            testing_support::start(program.navigation().navigateTo(
                kRecord, QVariant::fromValue(PatientDetailViewArguments({.pacienteId = ana.id}))));
            QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kRecord; }, kRecord), qPrintable(walk.why()));
            QVERIFY(program.waitForQuiet());
            if (page == u"patient data") {
                route = kRecord;
                QVERIFY2(walk.click(QStringLiteral("patient-tab-config")), qPrintable(walk.why()));
                QVERIFY2(typeInto(walk, QStringLiteral("patient-email"), typed), qPrintable(walk.why()));
            } else {
                route = kGeneralNote;
                testing_support::start(program.navigation().navigateTo(
                    kGeneralNote, QVariant::fromValue(NotaGeneralViewArguments(ana.id, ana.nombre, QString()))));
                QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kGeneralNote; }, kGeneralNote),
                         qPrintable(walk.why()));
                QVERIFY2(walk.waitFor([&] { return qobject_cast<QTextEdit *>(walk.focusWidget()) != nullptr; },
                                      QStringLiteral("the note's editor")),
                         qPrintable(walk.why()));
                QVERIFY2(walk.type(typed), qPrintable(walk.why()));
            }
        }
        const QStringList below = program.navigation().pageStack().mid(0, program.navigation().pageStack().size() - 1);
        const QString send = page == u"new patient"    ? QStringLiteral("nuevo-paciente-crear")
                             : page == u"patient data" ? QStringLiteral("patient-save")
                                                       : QStringLiteral("nota-general-guardar");
        program.server().faults().hold(page == u"new patient" ? QByteArray("/api/app/pacientes") : anasPath);
        QVERIFY2(walk.click(send), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.server().heldCount() == 1; }, QStringLiteral("the change")),
                 qPrintable(walk.why()));

        leaving.reset();
        QVERIFY2(take(Road(road), walk, program, patients.at(1)),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(program.waitForQuiet());
        QCOMPARE(program.currentRoute(), route);
        QCOMPARE(program.navigation().pageStack(), below + QStringList{route});
        QVERIFY2(dialogTitle(walk).isEmpty(), qPrintable(dialogTitle(walk)));
        QCOMPARE(program.server().heldCount(), 1);
        QVERIFY(program.window()->isVisible());
        QVERIFY(core::locator().get<AuthService>().heldRefreshToken());
        if (leaving)
            QVERIFY(!leaving->done);
        // Told why nothing happens yet; the program's own roads say nothing.
        if (asksAPerson(Road(road)))
            QVERIFY2(walk.waitFor([&] { return notice() == core::PageHold::waitingText(); }, QStringLiteral("the notice")),
                     qPrintable(notice()));
        else
            QVERIFY(notice() != core::PageHold::waitingText());

        program.server().releaseHeld();
        // The answer has acted on its page: the server has the change.
        if (page == u"new patient") {
            QVERIFY2(walk.waitFor([&] { return patientsNamed(program, QStringLiteral("Sofia"), QStringLiteral("Paz")) == 1; },
                                  QStringLiteral("the patient created")),
                     qPrintable(walk.why()));
        } else if (page == u"patient data") {
            QVERIFY2(walk.waitFor([&] {
                const std::optional<DevPaciente> stored = program.server().store().pacienteById(ana.id);
                return stored && stored->email == typed;
            }, QStringLiteral("the e-mail saved")),
                     qPrintable(walk.why()));
        } else {
            QVERIFY2(walk.waitFor([&] {
                const std::optional<DevPaciente> stored = program.server().store().pacienteById(ana.id);
                return stored && stored->notaGeneral && stored->notaGeneral->contains(typed);
            }, QStringLiteral("the note saved")),
                     qPrintable(walk.why()));
        }
        // Where the answer leaves the program: the ready page in the
        // wizard's place (nothing under it leads back into the wizard), the
        // record with what was saved, the record under the closed note.
        const QStringList answered = page == u"new patient"    ? below + QStringList{kReady}
                                     : page == u"patient data" ? below + QStringList{kRecord}
                                                               : below;
        // Then the road the person took, from there.
        QStringList expected = answered;
        switch (Road(road)) {
        case Road::escape:
        case Road::altLeft:
        case Road::backKey:
            // Back leaves the page it was asked from, when the answer left it there.
            if (page == u"patient data")
                expected = below;
            break;
        case Road::section:
            expected = QStringList{QString::fromLatin1(Routes::agendaView)};
            break;
        case Road::gear:
            expected = QStringList{QStringLiteral("/more-view")};
            break;
        case Road::palette:
            expected = answered + QStringList{kRecord};
            break;
        case Road::signOut:
            expected = QStringList{QString::fromLatin1(Routes::loginView)};
            break;
        default:
            break;
        }
        QVERIFY2(walk.waitFor([&] { return program.navigation().pageStack() == expected; }, expected.join(QLatin1Char(' '))),
                 qPrintable(program.navigation().pageStack().join(QLatin1Char(' '))));
        QVERIFY(program.waitForQuiet());
        QCOMPARE(program.navigation().pageStack(), expected);
        if (Road(road) == Road::palette) {
            // The record chosen in the palette, the other patient's.
            auto *model = program.navigation().currentPage()->findChild<PatientDetailViewModel *>();
            QVERIFY(model && model->pacienteId() == std::optional<QString>(patients.at(1).id));
        }
        if (leaving) {
            QVERIFY(walk.waitFor([&] { return leaving->done; }, QStringLiteral("the leaving's answer")));
            QVERIFY(*leaving->value);
        }
        if (Road(road) == Road::windowClose)
            QVERIFY2(walk.waitFor([&] { return !program.window()->isVisible(); }, QStringLiteral("the window closed")),
                     qPrintable(walk.why()));
        else
            QVERIFY(program.window()->isVisible());
        QCOMPARE(!core::locator().get<AuthService>().heldRefreshToken(), Road(road) == Road::signOut);
        QVERIFY(notice() != core::PageHold::waitingText());
        QVERIFY2(dialogTitle(walk).isEmpty(), qPrintable(dialogTitle(walk)));
        // One change sent, whatever was pressed meanwhile.
        int changes = 0;
        for (const DevRequest &request :
             program.server().requestsTo(page == u"new patient" ? QByteArray("/api/app/pacientes") : anasPath))
            changes += request.method == "POST" || request.method == "PUT" ? 1 : 0;
        QCOMPARE(changes, 1);
    }

    // "Datos" of Ana's record with an e-mail typed and not saved: every
    // road out asks "¿Descartar los cambios?"; "Seguir editando" keeps the
    // record and the e-mail, "Descartar" takes the road. Ctrl+K and a link
    // only cover the record: nothing is asked, and back on it the e-mail is
    // there.
    void datosTypedAsksOnEveryRoad_data() { addRoadRows(); }
    void datosTypedAsksOnEveryRoad()
    {
        QFETCH(int, road);
        RunningProgram program;
        QVERIFY(program.signIn());
        QVERIFY(program.open(kToday));
        PersonWalk walk(program.window(), 15'000);
        const QList<DevPaciente> patients = patientsOfTheDemoTherapist(program);
        QVERIFY(patients.size() >= 2);
        const DevPaciente ana = patients.first();
        const DevPaciente other = patients.at(1);
        testing_support::start(program.navigation().navigateTo(
            kRecord, QVariant::fromValue(PatientDetailViewArguments({.pacienteId = ana.id}))));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kRecord; }, kRecord), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        QVERIFY2(walk.click(QStringLiteral("patient-tab-config")), qPrintable(walk.why()));
        const QString typed = QStringLiteral("nueva.direccion@example.com");
        QVERIFY2(typeInto(walk, QStringLiteral("patient-email"), typed), qPrintable(walk.why()));
        const QPointer<QLineEdit> email = lineNamed(walk, QStringLiteral("patient-email"));
        QVERIFY(email);
        const QStringList stack = program.navigation().pageStack();

        if (covers(Road(road))) {
            QVERIFY2(take(Road(road), walk, program, other), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return program.navigation().pageStack().size() == stack.size() + 1; },
                                  QStringLiteral("a page over Ana's record")),
                     qPrintable(walk.why()));
            QVERIFY2(dialogTitle(walk).isEmpty(), qPrintable(dialogTitle(walk)));
            QVERIFY(program.waitForQuiet());
            QVERIFY(walk.key(Qt::Key_Escape));
            QVERIFY2(walk.waitFor([&] { return program.navigation().pageStack() == stack; }, QStringLiteral("Ana's record")),
                     qPrintable(walk.why()));
            QVERIFY(email);
            QCOMPARE(email->text(), typed);
            return;
        }
        for (const bool discard : {false, true}) {
            QVERIFY2(take(Road(road), walk, program, other), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("¿Descartar los cambios?"); },
                                  QStringLiteral("the question")),
                     qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
            QCOMPARE(program.currentRoute(), kRecord);
            QVERIFY2(walk.click(discard ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary")),
                     qPrintable(walk.why()));
            QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            if (!discard) {
                QVERIFY(program.waitForQuiet());
                QCOMPARE(program.navigation().pageStack(), stack);
                QVERIFY(email);
                QCOMPARE(email->text(), typed);
            }
        }
        if (Road(road) == Road::leaveAll)
            return;
        QVERIFY2(walk.waitFor([&] { return !program.navigation().pageStack().contains(kRecord); },
                              QStringLiteral("the record gone")),
                 qPrintable(program.navigation().pageStack().join(QLatin1Char(' '))));
        // Nothing was saved on the way.
        const std::optional<DevPaciente> stored = program.server().store().pacienteById(ana.id);
        QVERIFY(stored);
        QCOMPARE(stored->email, ana.email);
    }

    // A record covered by another page asks a question that waits for it;
    // popUntil takes both pages at once: the question never shows, on the
    // way down or after, and its caller hears no answer.
    void aCoveredQuestionGoesWithItsPageAcrossPopUntil()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        QVERIFY(program.open(kToday));
        PersonWalk walk(program.window(), 15'000);
        const QList<DevPaciente> patients = patientsOfTheDemoTherapist(program);
        QVERIFY(patients.size() >= 2);
        testing_support::start(program.navigation().navigateTo(
            kRecord, QVariant::fromValue(PatientDetailViewArguments({.pacienteId = patients.first().id}))));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kRecord; }, kRecord), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        QWidget *page = program.navigation().currentPage();
        const QPointer<core::BaseViewModel> model =
            page->findChild<core::BaseViewModel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(model);
        QVERIFY2(take(Road::palette, walk, program, patients.at(1)), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.navigation().pageStack().size() == 3; },
                              QStringLiteral("the other record over the first")),
                 qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());

        core::DialogRequest request;
        request.title = QStringLiteral("¿Pregunta del legajo tapado?");
        request.mainButtonTitle = QStringLiteral("Entendido");
        auto answer = testing_support::start(model->askOnPage(core::locator().get<core::DialogService>(), request));
        QVERIFY(!answer->done);
        QStringList shownOnTheWay;
        connect(&program.navigation(), &core::NavigationService::shownPageChanged, this, [&] {
            shownOnTheWay << program.navigation().currentRoute();
        });
        program.navigation().popUntil([](const QString &route) { return route == kToday; });
        QVERIFY2(walk.waitFor([&] { return answer->done; }, QStringLiteral("the question dropped")), qPrintable(walk.why()));
        QVERIFY(!answer->value->has_value());
        QVERIFY(program.waitForQuiet());
        QCOMPARE(program.navigation().pageStack(), QStringList{kToday});
        QCOMPARE(shownOnTheWay, QStringList{kToday});
        QVERIFY2(dialogTitle(walk).isEmpty(), qPrintable(dialogTitle(walk)));
    }
};

QTEST_MAIN(TestPageRoadsWalk)
#include "test_page_roads_walk.moc"
