// The pre-session page offscreen, driven by object name: both layouts at every
// screen size and theme over a seeded patient with a recap, the compact page
// built from the patient's own data, an appointment without a patient, the
// back link, Ctrl+R through the consent dialog and the WAV button's busy state.
#include "dev_reply.h"
#include "fakes/fake_pickers.h"
#include "services/shell/current_route_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/geometry_check.h"
#include "support/today_rig.h"
#include "ui/views/today/session_prep/session_prep_desktop_layout.h"
#include "ui/views/today/session_prep/session_prep_view.h"
#include "ui/views/today/session_prep/session_prep_view_model.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <string_view>

using models::ReservationDto;
using testing_support::spinUntil;
using testing_support::TodayRig;

namespace {

// Builds a confirmed appointment whose name is always present and whose patient id may be missing.
// Without the id the page has a name to show but no record to read.
ReservationDto appointmentFor(const QString &name, std::optional<QString> pacienteId)
{
    ReservationDto::Fields f;
    f.id = QStringLiteral("r-prep");
    // 10:30 in Montevideo on the rig's Wednesday.
    f.startDate = QDateTime::fromMSecsSinceEpoch(TodayRig::kWednesdayMorningMs + 30 * 60'000LL, QTimeZone::utc());
    // Fifty minutes, so the appointment runs from 10:30 to 11:20 in Montevideo.
    f.endDate = f.startDate.addSecs(50 * 60);
    f.status = models::ReservationStatus::confirmed;
    f.ownerName = name;
    f.pacienteId = std::move(pacienteId);
    return ReservationDto(f);
}

// The page inside a shell area, with or without its sidebar, over the demo
// therapist's patient with the most summarised sessions.
struct PrepScreen {
    // With none, the appointment has no patient id, the patient member keeps its default value and
    // the consent argument is ignored.
    enum class Patient { seeded, none };

    // Sets up services, navigation, patient and page, in that order, because each step uses the
    // one before. The prepare hook runs once the patient is chosen and stored but before the view
    // model exists: the patient's path is known by then, and no request of the page has been sent
    // yet, so faults placed there catch the first read.
    explicit PrepScreen(Patient which = Patient::seeded, bool consent = true,
                        std::function<void(PrepScreen &)> prepare = {})
    {
        // These replacements have to come before Services::fromLocator() further down, which
        // collects the services the view model will use.
        core::ServiceLocator &locator = core::locator();
        ApiService &api = locator.get<ApiService>();
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(api));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(api));
        locator.replace<CurrentRouteService>(routes = new CurrentRouteService);
        // The route service has to watch the navigation before the two moves below; otherwise it
        // would not have seen the home page that the back link is named after.
        routes->observe(*rig.app.navigation);
        // Notes each route asked for and builds no page for it, so a test can check where a tap
        // leads without the target page and its services.
        rig.app.pages = [this](const QString &path, const QVariant &) -> QWidget * {
            opened.append(path);
            return nullptr;
        };
        // Opened from the home page.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        // Started without being awaited: the constructor goes on at once to build the page by hand
        // inside the root widget.
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/session-prep-view")));

        std::optional<ReservationDto> reservation;
        if (which == Patient::seeded) {
            patient = mostSummarised();
            // The patient here is a copy, so the changed consent has to be written back to the
            // store; otherwise the server would answer with the old value.
            patient.consentimientoNotas = consent;
            rig.server().store().updatePaciente(patient);
            reservation = appointmentFor(patient.nombreCompleto(), patient.id);
        } else {
            reservation = appointmentFor(QStringLiteral("Turno sin ficha"), std::nullopt);
        }
        if (prepare)
            prepare(*this);
        SessionPrepViewModel::Services services = SessionPrepViewModel::Services::fromLocator();
        // The fake stands in for the system's file dialog, which a test could not answer.
        services.filePicker = &picker;
        // Reads pickerAnswer when the question is asked, not now, so a test can set or change the
        // answer after the page is open. It holds this pointer, so a PrepScreen must stay where it
        // was built.
        services.pickNoteStyle = [this](models::PlantillaNotaPickerRequest) { return answerPicker(pickerAnswer); };
        auto *vm = new SessionPrepViewModel(reservation, services);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SessionPrepView(reservation, vm);
        layout->addWidget(view);
    }

    // The predicate is never true, so the event loop simply runs for the full time. Work still
    // queued gets its turn while the members are alive, before they are destroyed.
    ~PrepScreen() { spinUntil([] { return false; }, 30); }

    // Counts the sessions with a summary for each patient and returns a copy of the patient with
    // most. Sessions without a patient, or with a missing or blank summary, do not count.
    DevPaciente mostSummarised()
    {
        QHash<QString, int> summaries;
        for (const DevSesion &sesion : rig.server().sessions().all())
            if (sesion.pacienteId && sesion.resumen && !sesion.resumen->trimmed().isEmpty())
                ++summaries[*sesion.pacienteId];
        const QList<DevPaciente> all = rig.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId));
        // Starting from the first patient requires the demo therapist to have at least one. It is
        // also the result when nobody has a summary.
        DevPaciente best = all.first();
        // Only a strictly higher count replaces the best so far, so a tie goes to the earlier
        // patient: with counts 2, 5, 5 the second one wins. A patient missing from the table
        // counts as zero.
        for (const DevPaciente &p : all)
            if (summaries.value(p.id) > summaries.value(best.id))
                best = p;
        return best;
    }

    // The sidebar is there from 840 wide, the same width at which the tests expect the desktop
    // layout, and it is set before the root is shown. It can be called again with another size to
    // move an open page to the other layout.
    void open(QSize size)
    {
        root.setHasSidebar(size.width() >= 840);
        testing_support::showScreen(&root, size);
    }

    // Says only that the content is no longer busy. A read that failed ends the busy state as
    // well, so the failure tests wait on this too.
    bool loaded()
    {
        return spinUntil([this] { return !view->viewModel()->busy(SessionPrepViewModel::contentKey()); });
    }

    // Searches only the layout the host shows now and passes over hidden widgets, so a null result
    // means "not on the page" and not "never created". The result belongs to that layout: look it
    // up again after a change of size.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        QWidget *current = view->host()->currentView();
        for (T *widget : current->findChildren<T *>(name))
            if (widget->isVisibleTo(current))
                return widget;
        return nullptr;
    }

    // Collects the text of each visible TextLine in the current layout, so a test can also assert
    // that something is not said anywhere, whatever the widget's name.
    QStringList visibleTexts() const
    {
        QStringList texts;
        QWidget *current = view->host()->currentView();
        for (TextLine *line : current->findChildren<TextLine *>())
            if (line->isVisibleTo(current))
                texts.append(line->text());
        return texts;
    }

    // The pattern takes only names that end in a number, such as "session-prep-source-0". Each
    // visible chip adds one, as the bool converts to 1 or 0.
    int chips() const
    {
        int count = 0;
        QWidget *current = view->host()->currentView();
        for (SourceChip *chip : current->findChildren<SourceChip *>(QRegularExpression(QStringLiteral("^session-prep-source-\\d+$"))))
            count += chip->isVisibleTo(current);
        return count;
    }

    // Takes the answer by value so that it lives in the coroutine's own frame; a later change of
    // pickerAnswer does not reach a question already asked.
    static core::Task<std::optional<models::PlantillaNotaPickerResult>>
    answerPicker(std::optional<models::PlantillaNotaPickerResult> answer)
    {
        co_return answer;
    }

    // Declared first and so destroyed last. The root, declared after it, takes the page down while
    // the server, the navigation and the picker still exist.
    TodayRig rig;
    CurrentRouteService *routes = nullptr;
    FakeFilePicker picker;
    // Empty means that the picker was closed without a choice.
    std::optional<models::PlantillaNotaPickerResult> pickerAnswer;
    DevPaciente patient;
    // Routes requested from the page hook, in order. The tests only ask whether a route is among
    // them.
    QStringList opened;
    DesktopShellScope root;
    // Sits in the root's layout, which makes it a child of the root; it is not deleted here.
    SessionPrepView *view = nullptr;
};

} // namespace

// Each test builds its own PrepScreen and finds widgets by object name. Model notices reach the
// widgets through the event loop, so the first look at a changed text is usually a QTRY check and
// the ones after it are plain.
class TestSessionPrepView : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data()
    {
        // Called first because it also sets up the size and dark columns that the two extra
        // compact rows fill in.
        testing_support::addScreenRows();
        for (const bool dark : {false, true})
            QTest::newRow(dark ? "420x800-dark" : "420x800-light") << QSize(420, 800) << dark;
    }

    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // Without consent, so the pictures show the page with the consent still pending.
        PrepScreen s(PrepScreen::Patient::seeded, false);
        s.open(size);
        QVERIFY(s.loaded());
        QCOMPARE(s.view->host()->showsDesktop(), size.width() >= 840);
        QVERIFY(s.view->viewModel()->hasRecap());
        // One chip for each recap link: the model may have its links before the chips have been
        // built.
        QTRY_COMPARE(s.chips(), int(s.view->viewModel()->recapLinks().size()));
        // Gives the layout time to settle. The result is dropped on purpose, as the next line
        // checks again and prints the faults that remain.
        spinUntil([&] { return testing_support::checkGeometry(&s.root).isEmpty(); }, 10000);
        QVERIFY2(testing_support::checkGeometry(&s.root).isEmpty(), qPrintable(testing_support::checkGeometry(&s.root).join(u'\n')));
        QVERIFY_GEOMETRY(&s.root);
        QVERIFY(!testing_support::saveScreen(&s.root, testing_support::screenName(QStringLiteral("session_prep"), size, dark))
                     .isEmpty());
    }

    void theDesktopShowsThePatientsOwnData()
    {
        PrepScreen s;
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        SessionPrepViewModel *vm = s.view->viewModel();
        QTRY_VERIFY(s.find(QStringLiteral("session-prep-open-patient")) != nullptr);
        // The patient's record arrives after the agenda's turn: its texts follow on the next notice.
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-patient-line"))->text(), vm->patientMeta());
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-name"))->text(), vm->displayName());
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-recap-title"))->text(), vm->recapHeading());
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-consent"))->text(), vm->consentLabel());
        // The desktop puts the word "Plantilla" before the name, while the model returns the bare
        // name.
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-template"))->text(),
                 QStringLiteral("Plantilla ") + vm->noteTemplateName());
        QVERIFY(s.find(QStringLiteral("session-prep-ask")) != nullptr);
        QVERIFY(s.find(QStringLiteral("session-prep-general-note")) != nullptr);
        QVERIFY(s.find(QStringLiteral("session-prep-note-style")) != nullptr);
        // Columns 5 to 3, side by side from 460 + 24 + 300.
        auto *desktop = qobject_cast<SessionPrepDesktopLayout *>(s.view->host()->currentView());
        // The cast gives null if the host shows the compact layout, which has no columns to ask.
        QVERIFY(desktop);
        QVERIFY(!desktop->columns()->sideBySideAt(783));
        QVERIFY(desktop->columns()->sideBySideAt(784));
        // Opened from the home page: the back link names it.
        auto *back = s.find<TapSurface>(QStringLiteral("session-prep-back"));
        QVERIFY(back);
        // The name comes from the page below on the stack, the "/today-view" that PrepScreen opens
        // before this one.
        QCOMPARE(back->accessibleName(), QStringLiteral("Volver a Hoy"));

        // A chip opens its session's note.
        QTRY_VERIFY(s.find<SourceChip>(QStringLiteral("session-prep-source-0")) != nullptr);
        auto *chip = s.find<SourceChip>(QStringLiteral("session-prep-source-0"));
        QVERIFY(chip->tap());
        QTRY_VERIFY(s.opened.contains(QStringLiteral("/session-note-view")));
    }

    void ctrlRAsksForTheMissingConsentFirst()
    {
        PrepScreen s(PrepScreen::Patient::seeded, false);
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        QWidget *desktop = s.view->host()->currentView();
        // The shortcut is pressed as a user would press it, on whatever has the focus, so the page
        // has to hold the focus first without having been clicked.
        QTRY_VERIFY(desktop->hasFocus() || desktop->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : desktop, Qt::Key_R,
                        Qt::ControlModifier);
        // Declines the consent dialog that the shortcut must bring up before any recording.
        QVERIFY(s.rig.answerConsent(false));
        // That a page does not open cannot be polled for; the short wait gives a wrong navigation
        // the chance to show itself.
        QTest::qWait(50);
        QVERIFY(!s.opened.contains(QStringLiteral("/session-recording-view")));
        QVERIFY(!s.view->viewModel()->hasConsent());
        // Declining leaves the line as it was, still asking for the authorisation.
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-consent"))->text(),
                 QStringLiteral("Consentimiento pendiente: pedí autorización al iniciar."));
    }

    void anAppointmentWithoutAPatient_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(420, 800);
    }

    void anAppointmentWithoutAPatient()
    {
        QFETCH(QSize, size);
        PrepScreen s(PrepScreen::Patient::none);
        s.open(size);
        QVERIFY(s.loaded());
        // Waited for first, so that the checks for missing widgets below look at a page that has
        // been filled in and not at one still being built.
        QTRY_VERIFY(s.find(QStringLiteral("session-prep-no-recap")) != nullptr);
        QCOMPARE(s.find(QStringLiteral("session-prep-ask")), nullptr);
        QCOMPARE(s.find(QStringLiteral("session-prep-open-patient")), nullptr);
        QCOMPARE(s.find(QStringLiteral("session-prep-general-note")), nullptr);
        QCOMPARE(s.find(QStringLiteral("session-prep-note-style")), nullptr);
        // The consent line stays even without a patient record; only what depends on that record
        // is gone.
        QVERIFY(s.find(QStringLiteral("session-prep-consent")) != nullptr);
        // The sentence uses the first word of the appointment's name: "Turno sin ficha" becomes
        // "Turno".
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-no-recap"))->text(),
                 QStringLiteral("Es la primera sesión con Turno: todavía no hay sesiones para repasar."));
    }

    void theCompactPageIsThePatientsOwn()
    {
        PrepScreen s;
        s.open(QSize(420, 800));
        QVERIFY(s.loaded());
        SessionPrepViewModel *vm = s.view->viewModel();
        QVERIFY(!s.view->host()->showsDesktop());
        // The compact page joins in one line, with " · ", what the desktop shows in two: the
        // patient's details and the note template.
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-patient-line"))->text(),
                     vm->patientMeta() + QStringLiteral(" · ") + vm->noteTemplateName());
        auto *recap = s.find<AiBlock>(QStringLiteral("session-prep-recap"));
        QVERIFY(recap);
        QCOMPARE(recap->params().label, vm->recapHeading());
        // The recap follows on the model's next queued notice.
        for (const QString &point : vm->recapPoints())
            QTRY_VERIFY2(s.visibleTexts().contains(point), qPrintable(point));
        // Read only after every recap point has appeared, so the search for example phrases below
        // covers the filled page.
        const QStringList texts = s.visibleTexts();
        QCOMPARE(s.chips(), int(vm->recapLinks().size()));
        // No fixed example content.
        for (const QString &text : texts)
            for (const char *example : {"Sin retomar", "Tu nota para hoy", "Temas que se repiten", "Proponer registro de sueño"})
                QVERIFY2(!text.contains(QString::fromUtf8(example)), qPrintable(text));
        // The question goes to the assistant for this patient.
        auto *ask = s.find<AppCard>(QStringLiteral("session-prep-ask"));
        QVERIFY(ask);
        QVERIFY(ask->tap());
        QTRY_VERIFY(s.opened.contains(QStringLiteral("/ask-ai-view")));

        // The check box row and the box both set the choice.
        auto *box = s.find<QCheckBox>(QStringLiteral("session-prep-procesar"));
        QVERIFY(box);
        // The choice starts off, so the tap on the row turns it on and the click on the box turns
        // it off again. Each way is checked in the model, which both of them change.
        QVERIFY(!box->isChecked());
        QVERIFY(s.find<TapSurface>(QStringLiteral("session-prep-procesar-row"))->tap());
        QTRY_VERIFY(vm->procesarInmediato());
        QTRY_VERIFY(box->isChecked());
        box->click();
        QTRY_VERIFY(!vm->procesarInmediato());

        // The WAV button is off while the picker is open.
        auto *wav = s.find<AppButton>(QStringLiteral("session-prep-wav"));
        QVERIFY(wav);
        QVERIFY(wav->isEnabled());
        // Makes the fake picker hold its answer until answerPath() is called, so the time with the
        // picker open lasts as long as the checks need.
        s.picker.holdPaths = true;
        QTest::mouseClick(wav, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return s.picker.pathWaiting(); }));
        QTRY_VERIFY(!wav->isEnabled());
        // No path, as when the user cancels. The button must come back, and a cancelled choice is
        // not an error, so no message may appear.
        QVERIFY(s.picker.answerPath(std::nullopt));
        QTRY_VERIFY(wav->isEnabled());
        QCOMPARE(s.find(QStringLiteral("session-prep-error")), nullptr);
    }

    void whileThePatientLoadsOnlyTheBackLinkStays()
    {
        // Filled in by the hook, because the path needs the id of the patient that PrepScreen
        // chooses. It is declared before the screen so that it outlives it.
        QByteArray patientPath;
        PrepScreen s(PrepScreen::Patient::seeded, true, [&patientPath](PrepScreen &screen) {
            patientPath = "/api/app/pacientes/" + screen.patient.id.toUtf8();
            // Held from before the view model exists; placed any later, the read could already
            // have been answered.
            screen.rig.faults().hold(patientPath);
        });
        s.open(QSize(1280, 800));
        // One held request proves that the patient's read reached the server and is waiting, so
        // the page is truly loading here.
        QVERIFY(spinUntil([&] { return s.rig.server().heldCount() == 1; }));
        auto *skeleton = s.find<AppSkeleton>(QStringLiteral("session-prep-loading"));
        QVERIFY(skeleton);
        QTRY_VERIFY(skeleton->isLoading());
        QVERIFY(s.find(QStringLiteral("session-prep-back")) != nullptr);
        // The back link must lie outside the skeleton, or it would be covered along with the
        // content.
        QVERIFY(!skeleton->isAncestorOf(s.find(QStringLiteral("session-prep-back"))));
        s.rig.server().releaseHeld();
        QVERIFY(s.loaded());
        QTRY_VERIFY(!skeleton->isLoading());
        // After the release the page shows the name from the patient's record.
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-name"))->text(), s.patient.nombreCompleto());
    }

    void changeIsOffWhileTheStyleIsSavedAndBackAfterAFailure()
    {
        PrepScreen s;
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        models::PlantillaNotaPickerResult choice;
        // In this test style 2 ends as "Plantilla BIRP" and style 1 as "Plantilla DAP".
        choice.estiloNota = 2;
        s.pickerAnswer = choice;
        const QByteArray patientPath = "/api/app/pacientes/" + s.patient.id.toUtf8();
        // Placed after the page has loaded, so it catches the save and not the first read, which
        // uses the same path.
        s.rig.faults().hold(patientPath);
        QTRY_VERIFY(s.find<AppButton>(QStringLiteral("session-prep-change-style")) != nullptr);
        auto *change = s.find<AppButton>(QStringLiteral("session-prep-change-style"));
        QVERIFY(change->isEnabled());
        QVERIFY(change->tap());
        // The picker answers at once, so the next thing to wait for is the save standing at the
        // server. Only then is the disabled state stable enough to check.
        QVERIFY(spinUntil([&] { return s.rig.server().heldCount() == 1; }));
        QTRY_VERIFY(!change->isEnabled());
        s.rig.server().releaseHeld();
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-template"))->text(), QStringLiteral("Plantilla BIRP"));
        QTRY_VERIFY(change->isEnabled());

        // A failed save: the message under the header, "Cambiar" back on.
        choice.estiloNota = 1;
        s.pickerAnswer = choice;
        // The fault is used up by the failed save: the last tap in this test gets through without
        // anything being cleared.
        s.rig.faults().status(patientPath, 500);
        QVERIFY(change->tap());
        QTRY_VERIFY(s.find<TextLine>(QStringLiteral("session-prep-error")) != nullptr);
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-error"))->text(),
                 QStringLiteral("No se pudo cambiar cómo se escribe la nota."));
        QTRY_VERIFY(change->isEnabled());
        // The page keeps the style that was last saved; the choice that failed must not stay on
        // screen.
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-template"))->text(), QStringLiteral("Plantilla BIRP"));
        // The next save clears it.
        QVERIFY(change->tap());
        // The picker still answers with style 1, so the same choice is simply tried again.
        QTRY_COMPARE(s.find<TextLine>(QStringLiteral("session-prep-template"))->text(), QStringLiteral("Plantilla DAP"));
        QTRY_COMPARE(s.find(QStringLiteral("session-prep-error")), nullptr);
    }

    // Every road to the patient's read (the first load, F5, "Reintentar")
    // meeting an error status or an answer that cannot be read: the failure
    // under the patient's name with "Reintentar", and nothing of the patient
    // it did not receive (no consent state, recap, note style or general
    // note); a reload that failed keeps what the first one brought.
    void aPatientThatCannotBeReadShowsTheFailure_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        // The light theme takes every mix of two sizes, three roads and two kinds of failure,
        // twelve rows; dark adds only the first load with status 500, one for each size, fourteen
        // in all. The road is a char pointer, so it is compared through string_view, by its text
        // and not by its address.
        for (const QSize size : {QSize(1280, 800), QSize(420, 800)})
            for (const char *road : {"first load", "reload", "retry"})
                for (const bool unreadable : {false, true})
                    for (const bool dark : {false, true})
                        if (!dark || (road == std::string_view("first load") && !unreadable))
                            QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4")
                                                         .arg(size.width() >= 840 ? u"desktop" : u"compact")
                                                         .arg(QLatin1String(road))
                                                         .arg(unreadable ? u"unreadable" : u"500")
                                                         .arg(dark ? u" dark" : u"")))
                                << size << QString::fromLatin1(road) << unreadable << dark;
    }

    void aPatientThatCannotBeReadShowsTheFailure()
    {
        QFETCH(QSize, size);
        QFETCH(QString, road);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QByteArray patientPath;
        // Holds the path by reference because it is still empty here; the hook sets it before the
        // first call.
        const auto fail = [&patientPath, unreadable](DevFaults &faults) {
            constexpr int times = 20; // whatever the client tries again
            // The unreadable answer has status 200 but its JSON breaks off, so the request itself
            // succeeds and only the parsing fails.
            if (unreadable)
                faults.answerNext(patientPath, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
            else
                faults.status(patientPath, 500, times);
        };
        // A reload can only keep something if the first read worked, so that road starts without
        // faults.
        const bool firstFails = road != u"reload";
        PrepScreen s(PrepScreen::Patient::seeded, true, [&](PrepScreen &screen) {
            patientPath = "/api/app/pacientes/" + screen.patient.id.toUtf8();
            if (firstFails)
                fail(screen.rig.faults());
        });
        s.open(size);
        // True here as well when the read failed: the busy state ends either way.
        QVERIFY(s.loaded());
        SessionPrepViewModel *vm = s.view->viewModel();
        const QString notice = QStringLiteral("session-prep-load-error");
        if (road == u"reload") {
            QTRY_VERIFY(s.find(QStringLiteral("session-prep-consent")) != nullptr);
            // Armed only once the consent is on the page, which shows that the first read has
            // arrived; the reload is then the request that fails.
            fail(s.rig.faults());
            testing_support::start(vm->reload());
            QVERIFY(s.loaded());
            // What the first read brought stays, under a bar over the page
            // that says it could not be updated.
            QTRY_VERIFY(s.find(notice + QStringLiteral("-reload")) != nullptr);
            QCOMPARE(s.find<TextLine>(notice + QStringLiteral("-reload-message"))->text(),
                     QStringLiteral("No se pudo actualizar el paciente."));
            QVERIFY(s.find(notice + QStringLiteral("-reload-retry")) != nullptr);
            // The bar for a failed reload has names of its own. The notice that takes the place of
            // the content must not appear beside it.
            QVERIFY(s.find(notice) == nullptr);
            QVERIFY(s.find(QStringLiteral("session-prep-consent")) != nullptr);
            // Each layout words the consent its own way; both say it is in force.
            QTRY_VERIFY(s.find<TextLine>(QStringLiteral("session-prep-consent"))->text().contains(QStringLiteral("vigente")));
            QVERIFY(vm->hasConsent());
            return;
        }
        QTRY_VERIFY(s.find(notice) != nullptr);
        QCOMPARE(s.find<TextLine>(notice + QStringLiteral("-message"))->text(),
                 QStringLiteral("No se pudo cargar el paciente."));
        QVERIFY(s.find(notice + QStringLiteral("-retry")) != nullptr);
        // The appointment's own data stays; nothing of the patient is stated.
        QCOMPARE(s.find<TextLine>(QStringLiteral("session-prep-name"))->text(), s.patient.nombreCompleto());
        for (const char *unknown : {"session-prep-consent", "session-prep-recap", "session-prep-no-recap",
                                    "session-prep-note-style", "session-prep-general-note"})
            QVERIFY2(s.find(QString::fromLatin1(unknown)) == nullptr, unknown);
        // Looks at the words as well as at the widget names, in case the consent or the template
        // is mentioned in some other line.
        for (const QString &text : s.visibleTexts())
            QVERIFY2(!text.contains(QStringLiteral("Consentimiento")) && !text.contains(vm->noteTemplateName()),
                     qPrintable(text));
        if (road == u"first load") {
            QVERIFY_GEOMETRY(&s.root);
            // The picture's name holds only size and theme, so the unreadable case would write
            // over the one for status 500.
            if (!unreadable)
                QVERIFY(!testing_support::saveScreen(
                             &s.root, testing_support::screenName(QStringLiteral("session_prep_load_failed"), size, dark))
                             .isEmpty());
            return;
        }
        // The fault is set for twenty requests and most are still to be used; without clearing
        // them the retry would fail as well.
        s.rig.faults().clear();
        QVERIFY(s.find<AppButton>(notice + QStringLiteral("-retry"))->tap());
        // Waits for the patient itself, because loaded() could already be true from the failed
        // read before the retry has begun.
        QVERIFY(spinUntil([&] { return vm->patient().has_value(); }));
        QTRY_COMPARE(s.find(notice), nullptr);
        QTRY_VERIFY(s.find(QStringLiteral("session-prep-consent")) != nullptr);
        // Each layout words the consent its own way; both say it is in force.
        QTRY_VERIFY(s.find<TextLine>(QStringLiteral("session-prep-consent"))->text().contains(QStringLiteral("vigente")));
    }

    void openedFirstTheDesktopHasNoBackLink()
    {
        PrepScreen s;
        // Replaces the stack that PrepScreen built, home page included, so this page stands alone
        // with nothing to go back to.
        s.rig.app.navigation->clearStackAndShow(QStringLiteral("/session-prep-view"));
        s.open(QSize(1280, 800));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.find(QStringLiteral("session-prep-name")) != nullptr);
        QCOMPARE(s.find(QStringLiteral("session-prep-back")), nullptr);
        // The compact top bar keeps its back button.
        s.open(QSize(420, 800));
        // The same page is shown again at a compact width, and the host changes layout through the
        // event loop. The bar is looked up only after that, as find() searches the current layout.
        QTRY_VERIFY(!s.view->host()->showsDesktop());
        auto *bar = s.find<AppTopBar>(QStringLiteral("session-prep-top-bar"));
        QVERIFY(bar);
        // With nothing below, it goes home.
        QVERIFY(bar->leadingButton()->tap());
        // The whole stack is compared: home must replace this page and not be pushed on top of it.
        QTRY_COMPARE(s.rig.app.navigation->pageStack(), QStringList{QStringLiteral("/today-view")});
    }
};

// The application object comes first because the tests build widgets, and the exit code is the
// number of failed tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSessionPrepView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_prep_view.moc"
