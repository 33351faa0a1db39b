/*
 * Checks the page that tells a patient an intake form is waiting, first through
 * ClientPendingIntakeViewModel alone and then through the drawn ClientPendingIntakeView. The cases
 * share no data: a PortalRig built inside the test supplies the flow state, the server and the
 * navigation. The view model takes no arguments, yet its texts follow what the test puts in
 * rig.flow, even when that changes after construction. Loading is judged by counting requests at
 * the server, and leaving the page by the current route. The layout case swaps in its own draft
 * store before it builds the view, then measures real widget boxes.
 */
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"

#include "routing/routes.h"
#include "support/portal_rig.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"

#include "core/service_locator.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/geometry_check.h"
#include "support/screenshots.h"

#include <QTemporaryDir>
#include <QTest>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The number of requests to this path tells whether load() went to the server or was content with
// what the flow held.
const QByteArray kPortalPath = "/api/app/public-booking/patient-portal";

// Question ids run from q0. With 0 questions the result is still a form, with an empty list, which
// the page treats differently from having no form.
models::FormularioAdmision formWith(int questions, const QString &name = QStringLiteral("Admisión"))
{
    models::FormularioAdmision::Fields f;
    f.id = QStringLiteral("form");
    f.nombre = name;
    for (int i = 0; i < questions; ++i) {
        models::PreguntaAdmision::Fields q;
        q.id = QStringLiteral("q%1").arg(i);
        q.pregunta = QStringLiteral("Pregunta %1").arg(i);
        f.preguntas.append(models::PreguntaAdmision(q));
    }
    return models::FormularioAdmision(f);
}

} // namespace

class TestClientPendingIntake : public QObject
{
    Q_OBJECT

private slots:
    // The expected minutes follow the question count one for one, but stop at 5 below and 15
    // above: 3 questions give 5 minutes, 12 give 12 and 20 give 15.
    void minutesFollowTheQuestions_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("3") << 3 << "Unas 3 preguntas, unos 5 minutos";
        QTest::newRow("8") << 8 << "Unas 8 preguntas, unos 8 minutos";
        QTest::newRow("12") << 12 << "Unas 12 preguntas, unos 12 minutos";
        QTest::newRow("20") << 20 << "Unas 20 preguntas, unos 15 minutos";
        // An empty form is taken at its word: the count shown is 0 and just the minutes are
        // raised, to 5.
        QTest::newRow("none") << 0 << "Unas 0 preguntas, unos 5 minutos";
        // -1 stands for a flow without a form. The subtitle then falls back to 8 questions, not to
        // 0 as in the row above.
        QTest::newRow("no form") << -1 << "Unas 8 preguntas, unos 8 minutos";
    }

    void minutesFollowTheQuestions()
    {
        QFETCH(int, questions);
        QFETCH(QString, subtitle);
        PortalRig rig;
        // For -1 the flow's form stays unset, which is what brings out the fallback texts.
        if (questions >= 0)
            rig.flow->form = formWith(questions);
        ClientPendingIntakeViewModel vm;
        QCOMPARE(vm.step1Subtitle(), subtitle);
        // cardTime() is static and sees no form, so it reads 8 minutes even in the rows where the
        // subtitle says 5 or 15.
        QCOMPARE(ClientPendingIntakeViewModel::cardTime(), QStringLiteral("Unos 8 min"));
        QCOMPARE(vm.formName(), questions >= 0 ? QStringLiteral("Admisión") : QStringLiteral("Formulario de admisión"));
    }

    // One view model is kept through the whole case while the professional and the form in the
    // flow are replaced under it, so a text remembered from an earlier read would fail here.
    void textsWithoutTherapistAndWithBlankSpecialty()
    {
        PortalRig rig;
        ClientPendingIntakeViewModel vm;
        QCOMPARE(vm.therapistName(), QStringLiteral("Terapeuta"));
        QCOMPARE(vm.specialty(), QStringLiteral("Consulta"));
        QCOMPARE(vm.therapistInitials(), QStringLiteral("T"));
        models::ProfessionalDto::Fields f;
        f.name = QStringLiteral("Lucía Fernández");
        f.specialty = QStringLiteral("   ");
        rig.flow->professional = models::ProfessionalDto(f);
        // Three spaces count as no specialty, so the fallback word is shown.
        QCOMPARE(vm.specialty(), QStringLiteral("Consulta"));
        f.specialty = QStringLiteral("  Psicología  ");
        rig.flow->professional = models::ProfessionalDto(f);
        // The blank check does not trim what is shown: a specialty with real text comes back with
        // its outer spaces.
        QCOMPARE(vm.specialty(), QStringLiteral("  Psicología  "));
        // The running texts use the first name alone, "Lucía" out of "Lucía Fernández".
        QCOMPARE(vm.step2Subtitle(), QStringLiteral("De la agenda de Lucía, en el mismo paso"));
        QCOMPARE(vm.step3Title(), QStringLiteral("Lucía confirma tu turno"));
        QVERIFY(vm.explanation().startsWith(QStringLiteral("Lucía solicitó que completes el formulario de admisión.")));
        QCOMPARE(vm.privacyText(),
                 QStringLiteral("Tus respuestas solo las ve Lucía. Nada de lo que escribas se comparte sin tu permiso."));
        rig.flow->form = formWith(3, QString());
        // The fallback form name belongs to a missing form. A form that is there with an empty
        // name gives an empty name.
        QCOMPARE(vm.formName(), QString());
    }

    // Three view models open the page in turn over one flow. The request count goes 1, 1, 2: the
    // first load fills the flow, the second finds everything there, and the third runs after the
    // form was dropped.
    void loadsThePortalOnlyWhenSomethingIsMissing()
    {
        PortalRig rig;
        rig.signIn(devdemo::pendingIntakePatientEmail);
        ClientPendingIntakeViewModel first;
        runSync(first.load());
        QCOMPARE(rig.server.requestsTo(kPortalPath).size(), 1);
        // One reply brings both parts, which is why a single request was enough.
        QVERIFY(rig.flow->professional && rig.flow->form);
        QCOMPARE(first.therapistName(), QStringLiteral("Lucía Fernández"));
        // Both now held: opening the page again asks nothing.
        ClientPendingIntakeViewModel second;
        runSync(second.load());
        QCOMPARE(rig.server.requestsTo(kPortalPath).size(), 1);
        // The form alone missing: one load.
        rig.flow->form.reset();
        ClientPendingIntakeViewModel third;
        // The professional is still held here; one missing part is enough to ask again.
        runSync(third.load());
        QCOMPARE(rig.server.requestsTo(kPortalPath).size(), 2);
    }

    // Leftovers of two other errands, booking another session and moving a reservation, are put in
    // the flow first. Starting the intake has to drop both, or the intake would carry on as one of
    // them.
    void completarFormularioStartsAFirstIntake()
    {
        PortalRig rig;
        rig.openLuciasIntake();
        rig.flow->bookingAnother = true;
        models::ReservationDto::Fields f;
        f.id = QStringLiteral("moving");
        rig.flow->rescheduleTarget = models::ReservationDto(f);
        ClientPendingIntakeViewModel vm;
        vm.completeForm();
        // Read straight after the call, without waiting: both marks must be gone by the time
        // completeForm() returns. The route below may arrive later, so it is waited for.
        QVERIFY(!rig.flow->bookingAnother);
        QVERIFY(!rig.flow->rescheduleTarget);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::intakeWelcomeView));
    }

    // On this page home is the tab already open, so choosing it leaves the route alone.
    void tabs()
    {
        PortalRig rig;
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientPendingIntakeView));
        ClientPendingIntakeViewModel vm;
        vm.selectTab(ClientTab::home);
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientPendingIntakeView));
        vm.selectTab(ClientTab::sessions);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientSessionsView));
        // Going back lands on the pending page, which shows that the sessions page was put on top
        // of it and did not replace it.
        rig.navigation->back();
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientPendingIntakeView));
        vm.selectTab(ClientTab::chat);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatView));
    }

    // Both layouts in both themes, on a computer that keeps the answers and
    // on one that cannot: the page promises to keep them only where they
    // outlive the window, and on the desktop that note stands at the end of
    // the "Pendiente" line when it fits there whole, else on lines of its own
    // under the chip, never squeezed into a column beside it.
    void bothLayoutsShowThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("dark");
        // Three sizes, two keyring states and two themes make 12 rows, with names such as
        // "420x860, no keyring, dark".
        for (const QSize size : {QSize(420, 860), QSize(840, 800), QSize(1280, 800)})
            for (const bool keyring : {true, false})
                for (const bool dark : {false, true})
                    QTest::addRow("%dx%d%s, %s", size.width(), size.height(), keyring ? "" : ", no keyring",
                                  dark ? "dark" : "light")
                        << size << keyring << dark;
    }

    void bothLayoutsShowThePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, keyring);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        PortalRig rig(size);
        QTemporaryDir drafts;
        // The store must be in place before the view is built, so that the page asks this one. A
        // null SecureStore is how a row plays a computer that cannot keep the answers.
        core::locator().replace<IntakeDraftStore>(new IntakeDraftStore(IntakeDraftStore::Options{
            drafts.path(), [&rig, keyring]() -> SecureStore * { return keyring ? &rig.storage : nullptr; }}));
        rig.openLuciasIntake();
        ClientPendingIntakeView view;
        view.resize(size);
        view.show();
        view.host()->refresh();
        // The content is loaded after the view is shown, so the texts are read once that work has
        // ended.
        QTRY_VERIFY(!view.viewModel()->busy(ClientPendingIntakeViewModel::contentKey()));
        auto *shell = view.findChild<TextLine *>(QStringLiteral("client-pending-intake-shell"));
        QVERIFY(shell);
        QTRY_COMPARE(shell->text(), QStringLiteral("Hola, Camila"));
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("pending-intake-start")));
        QCOMPARE(view.findChild<QWidget *>(QStringLiteral("client-pending-intake-card"))->accessibleName(),
                 QStringLiteral("Formulario pendiente"));
        auto *keeping = view.findChild<TextLine *>(QStringLiteral("client-pending-intake-keeping"));
        QVERIFY(keeping && keeping->isVisibleTo(&view));
        const QString kept = QStringLiteral("Se guarda solo: puedes dejarlo y seguir después");
        QTRY_COMPARE(keeping->text(), keyring ? kept
                                              : QStringLiteral("Esta computadora no puede guardar tus respuestas de "
                                                               "forma segura: se conservan solo mientras la ventana "
                                                               "esté abierta."));
        // text() gives the full string even if the label draws it cut, so this is checked apart.
        QVERIFY(!keeping->isElided());
        QVERIFY_GEOMETRY(&view);
        if (size.width() >= 840) {
            auto *line = view.findChild<QWidget *>(QStringLiteral("client-pending-intake-status-line"));
            QVERIFY(line && line->isVisible());
            auto *chip = line->findChild<QWidget *>(QStringLiteral("client-pending-intake-chip"));
            QVERIFY(chip && chip->isVisible());
            // Chip and note are both mapped into the line's coordinates, since their own positions
            // are relative to their parents and could not be compared.
            const QRect chipBox(chip->mapTo(line, QPoint(0, 0)), chip->size());
            // QRect::right() is left + width - 1, so a note that ends at the edge of a 600 px line
            // has 599 there.
            const QRect noteBox(keeping->mapTo(line, QPoint(0, 0)), keeping->size());
            // Works out from the widths which arrangement to expect. The note's natural width is
            // used, as its present width is already the layout's answer. A chip of 90 and a note
            // of 300 need 400 px: a line of 400 holds them, one of 399 does not.
            const bool fitsBeside = chipBox.width() + 10 + keeping->naturalWidth() <= line->width();
            if (fitsBeside) {
                // One line: the note at its end, on the chip's middle.
                QCOMPARE(noteBox.right(), line->width() - 1);
                // Centres are whole pixels, so boxes of odd and even height may differ by one.
                QVERIFY(qAbs(noteBox.center().y() - chipBox.center().y()) <= 1);
            } else {
                // Lines of its own under the chip, from the card's left edge.
                QVERIFY2(noteBox.top() > chipBox.bottom(),
                         qPrintable(QStringLiteral("note at %1, chip ends at %2").arg(noteBox.top()).arg(chipBox.bottom())));
                QCOMPARE(noteBox.left(), 0);
            }
            // The promise of a computer with a keyring fits beside the chip
            // on a wide window; the longer note never does at these widths.
            if (size.width() >= 1280)
                QCOMPARE(fitsBeside, keyring);
            if (!keyring)
                QVERIFY(!fitsBeside);
        }
        // An empty result means no picture was written. The keyring state is part of the name, so
        // the two variants do not overwrite each other.
        QVERIFY(!testing_support::saveScreen(&view, testing_support::screenName(
                                                         keyring ? QStringLiteral("client-pending-intake")
                                                                 : QStringLiteral("client-pending-intake-no-keyring"),
                                                         size, dark))
                     .isEmpty());
    }
};

QTEST_MAIN(TestClientPendingIntake)
#include "test_client_pending_intake.moc"
