// Every page that loads from the server, against the stand-in over loopback:
// a failed load (an error status, a reply that cannot be read, the server
// away) shows what failed and "Reintentar", never an empty state, a count, a
// switch or a placeholder name; a failed reload says the page could not be
// updated, once, over what the page received, which stays where it stood and
// states nothing else (of a record gone from the server, nothing); a retry
// that fails again says when it tried; F5 reloads it in both layouts, once; a page that failed for want
// of a connection loads again by itself when the server is back; and Hoy
// follows the notes hub when a draft is finished.
#include "core/connection_watch.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_share_service.h"
#include "notes_hub.h"
#include "services/account/colleague_invite_service.h"
#include "services/account/cuenta_api_service.h"
#include "services/account/notification_preferences_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/patient_side/mis_sesion_api_service.h"
#include "services/recording/session_launch_service.h"
#include "services/shell/connectivity_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/dev_access.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "support/today_rig.h"
#include "ui/dialogs/dialog_type.h"
#include "support/patient_record_rig.h"
#include "ui/views/account/configuraciones/configuraciones_view.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view.h"
#include "ui/views/account/notificaciones/notificaciones_view.h"
#include "ui/views/account/more/more_view.h"
#include "ui/views/agenda/agenda/agenda_view.h"
#include "ui/views/agenda/booking_request/booking_request_view.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view.h"
#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patient_side/client_home/client_home_view.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view.h"
#include "ui/views/patients/patients/patients_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_view.h"
#include "ui/views/today/today/today_view.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/account/settings_switch.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testing_support::spinUntil;
using testing_support::TodayRig;

namespace {

// One page that loads from the server: the request whose failure fails it,
// its notice, what it must never show while it does not know it (counts,
// states, empty texts), how it is made, the control that loads it anew when
// F5 does not (a page that holds what it loaded), and whose page it is.
struct PageCase {
    QByteArray path;
    QString notice;
    QStringList neverShown;
    std::function<QWidget *(TodayRig &)> make;
    QString reloadControl = {};
    const char *account = devdemo::therapistEmail;
};

const QMap<QString, PageCase> &pages()
{
    static const QMap<QString, PageCase> all{
        {QStringLiteral("plantillas"),
         {"/api/app/plantillas-nota", QStringLiteral("plantillas-load-error"),
          {QStringLiteral("Todavía no tenés plantillas propias."), QStringLiteral("Tus plantillas"),
           QStringLiteral("TUS PLANTILLAS")},
          [](TodayRig &) { return new PlantillasNotaView; }}},
        {QStringLiteral("marcos"),
         {"/api/app/marcos-terapeuticos", QStringLiteral("marcos-load-error"),
          {QStringLiteral("Todavía no tenés marcos propios."), QStringLiteral("Tus marcos"),
           QStringLiteral("TUS MARCOS")},
          [](TodayRig &) { return new MarcosTerapeuticosView; }}},
        {QStringLiteral("pacientes"),
         {"/api/app/pacientes", QStringLiteral("patients-load-error"),
          {QStringLiteral("0 pacientes"), QStringLiteral("0 PACIENTES"), QStringLiteral("Todavía no hay pacientes.")},
          [](TodayRig &) { return new PatientsView; }}},
        {QStringLiteral("cuenta"),
         {"/api/account/my-profile", QStringLiteral("more-load-error"),
          {QStringLiteral("Nombre del terapeuta"), QStringLiteral("0 disponibles")},
          [](TodayRig &) { return new MoreView; }}},
        {QStringLiteral("hoy"),
         {"/api/app/reservation", QStringLiteral("today-error"),
          {QStringLiteral("Nombre del terapeuta"), QStringLiteral("Nombre del paciente"),
           QStringLiteral("Sin sesiones hoy"), QStringLiteral("Sin solicitudes de turno pendientes")},
          [](TodayRig &) { return new TodayView; }}},
        {QStringLiteral("formularios"),
         {"/api/app/formulario-admision", QStringLiteral("formularios-load-error"),
          {QStringLiteral("Todavía no tienes formularios.")},
          [](TodayRig &) { return new FormulariosAdmisionView; }}},
        {QStringLiteral("creditos"),
         {"/api/app/creditos/mios", QStringLiteral("mi-suscripcion-load-error"),
          {QStringLiteral("Todavía no hay consumos"), QStringLiteral("CRÉDITOS DISPONIBLES")},
          [](TodayRig &) { return new MiSuscripcionView; }}},
        {QStringLiteral("solicitud"),
         {"/api/app/staff/pending-requests", QStringLiteral("booking-request-load-error"),
          {QStringLiteral("0 pendientes"), QStringLiteral("Pendientes · 0"), QStringLiteral("Nombre del paciente"),
           QStringLiteral("Todavía no hay respuestas del formulario")},
          [](TodayRig &) { return new BookingRequestView; }}},
        // The recorded sessions the appointments are joined with (one request
        // a load): the profile and the availability take only what depends on them.
        {QStringLiteral("agenda"),
         {"/api/app/sesiones", QStringLiteral("agenda-load-failed"), {QStringLiteral("0 sesiones")},
          [](TodayRig &) { return new AgendaView; }}},
        // Loaded weeks are kept: another week is what loads anew.
        {QStringLiteral("disponibilidad"),
         {"/api/app/staff/daily-availability", QStringLiteral("disponibilidad-load-error"),
          {QStringLiteral("disponibles esta semana"), QStringLiteral("ya reservado"), QStringLiteral("horario libre"),
           QStringLiteral("horarios libres"), QStringLiteral(" reservado"), QStringLiteral("Cerrado")},
          [](TodayRig &) { return new DisponibilidadView; }, QStringLiteral("disponibilidad-next-week")}},
        {QStringLiteral("configuraciones"),
         {"/api/app/staff/booking-settings", QStringLiteral("configuraciones-load-error"),
          {QStringLiteral("Sin aviso"), QStringLiteral("Sin recordatorio"), QStringLiteral(" días"), QStringLiteral("$")},
          [](TodayRig &) { return new ConfiguracionesView; }}},
        {QStringLiteral("notificaciones"),
         {"/api/app/notification-preferences", QStringLiteral("notif-load-failed"),
          {QStringLiteral("Desactivado"), QStringLiteral("Activo"), QStringLiteral("ACTIVO"),
           QStringLiteral("Horario personalizado"), QStringLiteral("Según tu horario de atención")},
          [](TodayRig &) { return new NotificacionesView; }}},
        {QStringLiteral("sesiones-paciente"),
         {"/api/app/mis-sesion", QStringLiteral("client-sessions-load-error"),
          {QStringLiteral("Todavía no tenés turnos próximos."), QStringLiteral("Todavía no tenés sesiones anteriores.")},
          [](TodayRig &) { return new ClientSessionsView; }, QString(), devdemo::patientEmail}},
        {QStringLiteral("inicio-paciente"),
         {"/api/app/public-booking/patient-portal", QStringLiteral("client-home-load-error"),
          {QStringLiteral("Todavía no tenés sesiones agendadas."), QStringLiteral("Agendar otra sesión"),
           QStringLiteral("Hola, Paciente")},
          [](TodayRig &) { return new ClientHomeView; }, QString(), devdemo::patientEmail}},
    };
    return all;
}

// The patient record of the practice's first patient, its uploads queue
// standing empty.
QWidget *patientRecord(TodayRig &rig)
{
    static testing_support::ScriptedUploads noUploads;
    const QList<DevPaciente> practice = rig.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId));
    PatientDetailViewModel::Services services = PatientDetailViewModel::Services::fromLocator();
    services.uploads = &noUploads;
    services.snackbar = [](const QString &) {};
    const QString id = practice.isEmpty() ? QStringLiteral("nadie") : practice.first().id;
    return new PatientDetailView(new PatientDetailViewModel(id, 0, services));
}

// Every page that must come back by itself with the connection: those above
// and the one whose failure reads differently (the patient record).
const QMap<QString, PageCase> &pagesBackWithTheConnection()
{
    static const QMap<QString, PageCase> all = [] {
        QMap<QString, PageCase> every = pages();
        every.insert(QStringLiteral("paciente"),
                     {"/api/app/sesiones", QStringLiteral("patient-load-error"), {QStringLiteral("Nombre del paciente")},
                      patientRecord});
        return every;
    }();
    return all;
}

// The signed-in therapist with every page's services, a page inside a shell
// area with or without its sidebar, on the stand-in.
struct Harness {
    explicit Harness(bool desktop, const char *account = devdemo::therapistEmail)
        : rig(TodayRig::kWednesdayMorningMs, account), desktop(desktop)
    {
        core::ServiceLocator &locator = core::locator();
        ApiService &api = locator.get<ApiService>();
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(api));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(api));
        locator.replace<FormulariosAdmisionService>(new FormulariosAdmisionService(api));
        locator.replace<CuentaApiService>(new CuentaApiService(api));
        locator.replace<NotificationPreferencesService>(new NotificationPreferencesService(api));
        locator.replace<MisSesionApiService>(new MisSesionApiService(api));
        locator.replace<DesktopDialogService>(new DesktopDialogService);
        locator.replace<core::SnackbarService>(new core::SnackbarService(rig.time()));
        locator.replace<Clipboard>(new FakeClipboard);
        auto *share = new FakeShareService;
        locator.replace<ShareService>(share);
        locator.replace<ColleagueInviteService>(new ColleagueInviteService(
            [share](QString text) { return share->shareText(text, QString()); }, [](QString) {}));
        locator.replace<SessionLaunchService>(
            new SessionLaunchService(int(DialogType::startSession), *rig.app.dialogs, *rig.app.navigation));
        // The connection's return, probed on the test's clock.
        const QUrl base = rig.server().baseUrl();
        FakeScheduler *time = &rig.time();
        locator.replace<core::ConnectionWatch>(
            watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, *time));
        new QVBoxLayout(&root);
        root.layout()->setContentsMargins(0, 0, 0, 0);
        // Failures in the words the program shows them in.
        core::BaseViewModel::setErrorFormatter(&ApiService::userText);
    }

    ~Harness()
    {
        spinUntil([] { return false; }, 30);
        core::BaseViewModel::setErrorFormatter(nullptr);
    }

    void open(const PageCase &page)
    {
        view = page.make(rig);
        root.layout()->addWidget(view);
        root.setHasSidebar(desktop);
        testing_support::showScreen(&root, desktop ? QSize(1280, 800) : QSize(420, 800));
        // Pages of the shell decide their layout from the shell's sidebar.
        for (LayoutHost *host : view->findChildren<LayoutHost *>())
            host->refresh();
    }

    core::BaseViewModel *viewModel() const { return view->findChild<core::BaseViewModel *>(); }

    QWidget *current() const
    {
        auto *host = view->findChild<LayoutHost *>();
        return host && host->currentView() ? host->currentView() : view;
    }

    // What the page shows at its next paint: a part just built or hidden is
    // laid out by calls posted to the event loop, delivered first.
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        QCoreApplication::sendPostedEvents();
        QWidget *scope = current();
        for (T *widget : scope->findChildren<T *>(name))
            if (widget->isVisibleTo(scope))
                return widget;
        return nullptr;
    }

    // Every text the page shows now, also those a widget paints itself
    // (read from what it tells a screen reader).
    QStringList shownTexts() const
    {
        QCoreApplication::sendPostedEvents();
        QStringList texts;
        QWidget *scope = current();
        for (TextLine *line : scope->findChildren<TextLine *>())
            if (line->isVisibleTo(scope))
                texts << line->displayText();
        for (QWidget *widget : scope->findChildren<QWidget *>())
            if (widget->isVisibleTo(scope) && !widget->accessibleName().isEmpty()
                && widget->findChildren<QWidget *>().isEmpty())
                texts << widget->accessibleName();
        return texts;
    }

    // Where each text the page shows stands in the window, outside the bar
    // of a failed reload (which floats over the page): text → its place.
    QMultiMap<QString, QRect> textPlaces() const
    {
        QCoreApplication::sendPostedEvents();
        QMultiMap<QString, QRect> places;
        QWidget *scope = current();
        for (TextLine *line : scope->findChildren<TextLine *>()) {
            if (!line->isVisibleTo(scope) || line->displayText().isEmpty())
                continue;
            bool inBar = false;
            for (const QWidget *up = line; up && up != scope; up = up->parentWidget())
                inBar = inBar || qobject_cast<const ReloadFailedBar *>(up) != nullptr;
            if (!inBar)
                places.insert(line->displayText(), QRect(line->mapTo(&root, QPoint(0, 0)), line->size()));
        }
        return places;
    }

    QString snackbar() const { return core::locator().get<core::SnackbarService>().currentMessage(); }

    // Every switch the page shows now, by name, with its position.
    QMap<QString, bool> shownSwitches() const
    {
        QCoreApplication::sendPostedEvents();
        QMap<QString, bool> switches;
        QWidget *scope = current();
        for (AppSwitch *toggle : scope->findChildren<AppSwitch *>())
            if (toggle->isVisibleTo(scope))
                switches.insert(toggle->objectName(), toggle->value());
        for (SettingsSwitch *toggle : scope->findChildren<SettingsSwitch *>())
            if (toggle->isVisibleTo(scope))
                switches.insert(toggle->objectName(), toggle->value());
        return switches;
    }

    // Loads the page anew the way a person does: F5, or its own control.
    bool reload(const PageCase &page)
    {
        testing_support::PersonWalk walk(&root);
        const bool done = page.reloadControl.isEmpty() ? walk.key(Qt::Key_F5) : walk.click(page.reloadControl);
        if (!done)
            qWarning().noquote() << walk.why();
        return done;
    }

    bool settled()
    {
        return spinUntil([this] {
            core::BaseViewModel *vm = viewModel();
            return vm && !vm->anyBusy();
        });
    }

    int gets(const QByteArray &path) const { return int(rig.gets(path).size()); }

    // Waits until no request to `path` came for 300 ms (an embedded editor
    // loads after its list), and answers how many came.
    int quietGets(const QByteArray &path)
    {
        int seen = gets(path);
        for (int still = 0; still < 3;) {
            spinUntil([] { return false; }, 100);
            const int now = gets(path);
            still = now == seen ? still + 1 : 0;
            seen = now;
        }
        return seen;
    }

    TodayRig rig;
    bool desktop;
    DesktopShellScope root;
    QWidget *view = nullptr;
    core::ConnectionWatch *watch = nullptr;
};

void addPageRows(const QStringList &names)
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("desktop");
    for (const QString &name : names)
        for (const bool desktop : {false, true})
            QTest::newRow(qPrintable(name + (desktop ? QStringLiteral(" desktop") : QStringLiteral(" compact"))))
                << name << desktop;
}

core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

} // namespace

class LoadFailedPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void aFailedLoadShowsItsErrorAndARetry_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("fault");
        for (const QString &name : pages().keys())
            for (const bool desktop : {false, true})
                for (const char *fault : {"500", "malformed"})
                    QTest::newRow(qPrintable(name + (desktop ? QStringLiteral(" desktop ") : QStringLiteral(" compact "))
                                             + QLatin1String(fault)))
                        << name << desktop << QString::fromLatin1(fault);
    }

    void aFailedLoadShowsItsErrorAndARetry()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktop);
        QFETCH(QString, fault);
        const PageCase &c = pages().value(page);
        Harness h(desktop, c.account);
        if (fault == QLatin1String("500"))
            h.rig.faults().status(c.path, 500, 1);
        else
            h.rig.faults().answerNext(c.path, DevReply::json(nlohmann::ordered_json::array({1, 2})), 1);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.shown(c.notice) != nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(h.shown(c.notice + QStringLiteral("-message")));
        QVERIFY(h.shown(c.notice + QStringLiteral("-retry")));
        const QStringList texts = h.shownTexts();
        for (const QString &unknown : c.neverShown)
            for (const QString &text : texts)
                QVERIFY2(!text.contains(unknown), qPrintable(text));
        // Nor a switch in a position nobody read from the server.
        QVERIFY2(h.shownSwitches().isEmpty(), qPrintable(h.shownSwitches().keys().join(QLatin1Char(' '))));
        // Nothing to edit: the list stands alone, with no empty editor card beside its error.
        QVERIFY(!h.shown(QStringLiteral("desktop-editor-placeholder")));
        if (auto *split = h.shown(QStringLiteral("desktop-list-detail"))) {
            QVERIFY(!h.shown(QStringLiteral("desktop-detail")));
            QCOMPARE(h.shown(QStringLiteral("desktop-list"))->width(), split->width());
        }
        // The server's own words, when it gave them, say why.
        if (fault == QLatin1String("500"))
            QVERIFY(h.shown(c.notice + QStringLiteral("-detail")));
        else
            QVERIFY(!h.shown(c.notice + QStringLiteral("-detail")));
        if (fault == QLatin1String("500")) {
            QVERIFY_GEOMETRY(&h.root);
            for (const bool dark : {false, true}) {
                testing_support::ScreenTheme theme(dark);
                h.root.update();
                QCoreApplication::processEvents();
                testing_support::saveScreenshot(&h.root, QStringLiteral("load-failed-") + page
                                                             + (desktop ? QStringLiteral("-desktop") : QStringLiteral("-compact"))
                                                             + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
            }
        }

        // "Reintentar" loads the page again; the notice goes with the failure.
        const int before = h.gets(c.path);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.click(c.notice + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before && h.shown(c.notice) == nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(!h.viewModel()->pageLoadFailed());
    }

    // Loaded once, then a reload that fails: the failure shows, and beside
    // it only what the page received: every count, state or empty text it
    // shows was there before, word for word, and so was every switch, in the
    // same position.
    void aFailedReloadStatesOnlyWhatThePageReceived_data() { addPageRows(pages().keys()); }

    void aFailedReloadStatesOnlyWhatThePageReceived()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktop);
        const PageCase &c = pages().value(page);
        Harness h(desktop, c.account);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.gets(c.path) > 0; }));
        QVERIFY(h.settled());
        const int before = h.quietGets(c.path);
        QVERIFY(h.settled());
        QVERIFY(!h.viewModel()->pageLoadFailed());
        const QStringList received = h.shownTexts();
        const QMap<QString, bool> switches = h.shownSwitches();
        const QMultiMap<QString, QRect> placesBefore = h.textPlaces();

        h.rig.faults().status(c.path, 500, 100);
        QVERIFY(h.reload(c));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before; }));
        QVERIFY(h.settled());
        // A reload that fails says so, with "Reintentar", on every page: one
        // a person asked for is never answered with silence (the credits'
        // poll alone stays silent, and tries again at its next tick).
        // (A page whose reload runs without its loading state has the answer
        // once it says so: wait for that, not for the request alone.)
        QVERIFY2(spinUntil([&] { return h.viewModel()->pageLoadFailed(); }), qPrintable(page));
        QVERIFY(h.settled());
        // Another week of the availability is a first load of that week: its
        // failure stands alone, with nothing of that week to keep.
        if (!c.reloadControl.isEmpty()) {
            QVERIFY(h.shown(c.notice + QStringLiteral("-retry")));
            return;
        }
        // Worded as an update, over the page: the notice of a first load
        // stays out of its column.
        // A page that builds its list anew places the notice first and its
        // bar once the notice is in the page (an event later): wait for it.
        const QString bar = c.notice + QStringLiteral("-reload");
        QVERIFY2(spinUntil([&] { return h.shown(bar + QStringLiteral("-retry")); }),
                 qPrintable(h.shownTexts().join(QStringLiteral(" | "))));
        QVERIFY(!h.shown(c.notice));
        const QString said = h.shown<TextLine>(bar + QStringLiteral("-message"))->text();
        QVERIFY2(said.startsWith(QStringLiteral("No se pud")) && said.contains(QStringLiteral(" actualizar ")),
                 qPrintable(said));
        for (const QString &text : h.shownTexts())
            QVERIFY2(!text.contains(QStringLiteral(" cargar ")) || received.contains(text), qPrintable(text));
        for (const QString &text : h.shownTexts())
            for (const QString &fact : c.neverShown)
                QVERIFY2(!text.contains(fact) || received.contains(text), qPrintable(text));
        const QMap<QString, bool> now = h.shownSwitches();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            QVERIFY2(switches.contains(it.key()) && switches.value(it.key()) == it.value(), qPrintable(it.key()));
        // What stood stays, and did not move, to the pixel.
        const QMultiMap<QString, QRect> placesAfter = h.textPlaces();
        for (auto it = placesBefore.cbegin(); it != placesBefore.cend(); ++it)
            QVERIFY2(placesAfter.contains(it.key()), qPrintable(QStringLiteral("«%1» went out of sight").arg(it.key())));
        for (auto it = placesBefore.cbegin(); it != placesBefore.cend(); ++it)
            if (placesAfter.contains(it.key()))
                QVERIFY2(placesAfter.values(it.key()).contains(it.value()),
                         qPrintable(QStringLiteral("«%1» moved from %2,%3 to %4,%5")
                                        .arg(it.key())
                                        .arg(it.value().x())
                                        .arg(it.value().y())
                                        .arg(placesAfter.value(it.key()).x())
                                        .arg(placesAfter.value(it.key()).y())));
        // Said once: no snackbar besides.
        QVERIFY2(!h.snackbar().startsWith(QStringLiteral("No se pud")), qPrintable(h.snackbar()));
        QVERIFY_GEOMETRY(&h.root);
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            h.root.update();
            QCoreApplication::processEvents();
            testing_support::saveScreenshot(&h.root, QStringLiteral("reload-failed-") + page
                                                         + (desktop ? QStringLiteral("-desktop") : QStringLiteral("-compact"))
                                                         + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }

        // "Reintentar" that fails again says it tried, and when.
        const int tried = h.gets(c.path);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.click(bar + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > tried && h.viewModel()->pageLoadFailuresInRow() >= 2; }));
        QVERIFY(h.settled());
        auto *detail = h.shown<TextLine>(bar + QStringLiteral("-detail"));
        QVERIFY2(detail && detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")),
                 qPrintable(detail ? detail->text() : QStringLiteral("no detail")));
        QVERIFY(!h.shown(c.notice));
    }

    // A first load that fails, then "Reintentar" that fails again: the
    // notice says it tried again and when; the next one that works takes it away.
    void aRetryThatFailsAgainSaysItTried_data() { addPageRows(pages().keys()); }

    void aRetryThatFailsAgainSaysItTried()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktop);
        const PageCase &c = pages().value(page);
        Harness h(desktop, c.account);
        h.rig.faults().status(c.path, 500, 100);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.shown(c.notice) != nullptr; }));
        QVERIFY(h.settled());
        auto *detail = h.shown<TextLine>(c.notice + QStringLiteral("-detail"));
        QVERIFY(!detail || !detail->text().contains(QStringLiteral("Lo intentamos de nuevo")));
        const int before = h.gets(c.path);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.click(c.notice + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before && h.viewModel()->pageLoadFailuresInRow() >= 2; }));
        QVERIFY(h.settled());
        QVERIFY(h.shown(c.notice));
        detail = h.shown<TextLine>(c.notice + QStringLiteral("-detail"));
        QVERIFY2(detail && detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")),
                 qPrintable(detail ? detail->text() : QStringLiteral("no detail")));
        QVERIFY2(!h.snackbar().startsWith(QStringLiteral("No se pud")), qPrintable(h.snackbar()));
        if (page == QLatin1String("sesiones-paciente") || page == QLatin1String("creditos")) {
            QVERIFY_GEOMETRY(&h.root);
            testing_support::saveScreenshot(&h.root, QStringLiteral("retry-failed-again-") + page
                                                         + (desktop ? QStringLiteral("-desktop") : QStringLiteral("-compact")));
        }
        h.rig.faults().clear();
        QVERIFY2(walk.click(c.notice + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return !h.viewModel()->pageLoadFailed() && h.shown(c.notice) == nullptr; }));
        QVERIFY(h.settled());
        QCOMPARE(h.viewModel()->pageLoadFailuresInRow(), 0);
    }

    // The patient record loaded once, then F5: a failure shows above the
    // record, which stays with its doors; a patient gone from the server
    // (404) leaves the failure alone, without "Reintentar" (loading again
    // cannot bring the patient back), without the name, the tabs, "Iniciar
    // sesión" or the assistant: nothing acts on a patient who is gone.
    void aFailedReloadOfThePatientRecordSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("desktop");
        for (const int status : {500, 404})
            for (const bool desktop : {false, true})
                QTest::addRow("%d %s", status, desktop ? "desktop" : "compact") << status << desktop;
    }

    void aFailedReloadOfThePatientRecordSaysSo()
    {
        QFETCH(int, status);
        QFETCH(bool, desktop);
        Harness h(desktop);
        const QList<DevPaciente> practice = h.rig.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId));
        QVERIFY(!practice.isEmpty());
        const QString notice = QStringLiteral("patient-load-error");
        h.open(PageCase{"/api/app/sesiones", notice, {}, patientRecord});
        auto *record = qobject_cast<PatientDetailViewModel *>(h.viewModel());
        QVERIFY(record);
        QVERIFY(spinUntil([&] { return record->recordLoaded(); }));
        QVERIFY(h.settled());
        const QString name = record->nombreCompleto();
        QVERIFY(!name.isEmpty());
        QVERIFY(h.shownTexts().join(QChar(1)).contains(name));
        QVERIFY(h.shown(QStringLiteral("patient-ask-ai")));
        QVERIFY(!h.shown(notice));

        const QByteArray path = "/api/app/pacientes/" + practice.first().id.toUtf8();
        const int before = h.gets(path);
        h.rig.faults().status(path, status, 1);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        const bool gone = status == 404;
        // Gone, the failure stands alone; else a bar over the record says it
        // could not be updated.
        const QString shownAs = gone ? notice : notice + QStringLiteral("-reload");
        QVERIFY(spinUntil([&] { return h.gets(path) > before && h.shown(shownAs) != nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(record->pageLoadFailed());
        QCOMPARE(record->recordUnreadable(), gone);
        QCOMPARE(h.shown(notice + QStringLiteral("-reload-retry")) != nullptr, !gone);
        QCOMPARE(h.shownTexts().join(QChar(1)).contains(name), !gone);
        QCOMPARE(h.shown(QStringLiteral("patient-ask-ai")) != nullptr, !gone);
        QCOMPARE(h.shown(QStringLiteral("patient-tab-timeline")) != nullptr, !gone);
        if (desktop)
            QCOMPARE(h.shown(QStringLiteral("patient-start-session")) != nullptr, !gone);
        QVERIFY_GEOMETRY(&h.root);
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            h.root.update();
            QCoreApplication::processEvents();
            testing_support::saveScreenshot(&h.root, QStringLiteral("patient-reload-%1-%2-%3")
                                                         .arg(QString::number(status),
                                                              desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                              dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        // Gone, the record starts nothing, whatever is pressed.
        if (gone) {
            const qsizetype requests = h.rig.server().requests().size();
            testing_support::runSync(record->startSession());
            QCOMPARE(h.rig.server().requests().size(), requests);
        }
    }

    // The note templates or the frameworks cannot be read: the record shows,
    // and its configuration says, under "Plantilla de nota" and "Marco
    // terapéutico", which could not be read, with a "Reintentar" that reads
    // them; nothing else of the record is withheld.
    void theRecordSaysItsTemplatesCouldNotBeRead_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("desktop");
        for (const bool desktop : {false, true}) {
            const char *layout = desktop ? "desktop" : "compact";
            QTest::addRow("templates %s", layout)
                << QByteArray("/api/app/plantillas-nota")
                << QStringLiteral("No se pudieron leer tus plantillas de nota ni tus marcos terapéuticos.")
                << desktop;
            QTest::addRow("frameworks %s", layout)
                << QByteArray("/api/app/marcos-terapeuticos")
                << QStringLiteral("No se pudieron leer tus marcos terapéuticos.") << desktop;
        }
    }

    void theRecordSaysItsTemplatesCouldNotBeRead()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, said);
        QFETCH(bool, desktop);
        Harness h(desktop);
        h.rig.faults().status(path, 500, 100);
        h.open(PageCase{"/api/app/sesiones", QStringLiteral("patient-load-error"), {}, patientRecord});
        auto *record = qobject_cast<PatientDetailViewModel *>(h.viewModel());
        QVERIFY(record);
        QVERIFY(spinUntil([&] { return record->recordLoaded() && h.gets(path) > 0; }));
        QVERIFY(h.settled());
        QVERIFY(!record->pageLoadFailed());
        QVERIFY(h.shown(QStringLiteral("patient-ask-ai")));
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.click(QStringLiteral("patient-tab-config")), qPrintable(walk.why()));
        const QString failure = QStringLiteral("patient-plantillas-unread");
        QVERIFY(spinUntil([&] { return h.shown(failure + QStringLiteral("-retry")) != nullptr; }));
        QCOMPARE(h.shown<TextLine>(failure + QStringLiteral("-message"))->text(), said);
        QVERIFY(h.shown(QStringLiteral("note-style-picker")));
        QVERIFY(h.shown(QStringLiteral("patient-marco-picker")));
        QVERIFY(h.shown(QStringLiteral("patient-save")));
        QVERIFY_GEOMETRY(h.shown(failure));
        testing_support::saveScreenshot(&h.root, QStringLiteral("patient-templates-unread-")
                                                     + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")));

        h.rig.faults().clear();
        const int before = h.gets(path);
        QVERIFY2(walk.click(failure + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(path) > before && h.shown(failure + QStringLiteral("-message")) == nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(!record->plantillasUnread() && !record->marcosUnread());
    }

    // F5 loads the page again in both layouts, once per press, wherever the
    // focus is on the page (where it is the page's way to load anew).
    void f5ReloadsThePage_data()
    {
        QStringList names;
        for (auto it = pages().cbegin(); it != pages().cend(); ++it)
            if (it->reloadControl.isEmpty())
                names << it.key();
        addPageRows(names);
    }

    void f5ReloadsThePage()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktop);
        const PageCase &c = pages().value(page);
        Harness h(desktop, c.account);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.gets(c.path) > 0; }));
        QVERIFY(h.settled());
        testing_support::PersonWalk walk(&h.root);
        const int before = h.quietGets(c.path);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before; }));
        QVERIFY(h.settled());
        QCOMPARE(h.quietGets(c.path), before + 1);
    }

    // The server goes away while the page loads: it says so, and loads again
    // by itself once the server can be reached.
    void aPageThatFailedOfflineReloadsWhenTheConnectionReturns_data()
    {
        addPageRows(pagesBackWithTheConnection().keys());
    }

    void aPageThatFailedOfflineReloadsWhenTheConnectionReturns()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktop);
        const PageCase &c = pagesBackWithTheConnection().value(page);
        Harness h(desktop, c.account);
        h.rig.server().goAway();
        h.open(c);
        QVERIFY(spinUntil([&] { return h.shown(c.notice) != nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(h.watch->isWatching());
        // Still away: a probe finds nobody and the page stays as it is.
        h.rig.time().advance(core::ConnectionWatch::probeIntervalMs);
        spinUntil([] { return false; }, 200);
        QVERIFY(h.shown(c.notice));
        QVERIFY(h.watch->isWatching());

        h.rig.server().comeBack();
        h.rig.time().advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] { return h.shown(c.notice) == nullptr && h.gets(c.path) > 0; }));
        QVERIFY(h.settled());
        QVERIFY(!h.viewModel()->pageLoadFailed());
        QVERIFY(!h.watch->isWatching());
    }

    // "Tu cuenta" loaded once, then a reload that fails: the error shows
    // beside the profile, link and credits that were right, which stay.
    void tuCuentaKeepsWhatItKnewWhenAReloadFails_data() { addPageRows({QStringLiteral("cuenta")}); }

    void tuCuentaKeepsWhatItKnewWhenAReloadFails()
    {
        QFETCH(bool, desktop);
        const PageCase &c = pages().value(QStringLiteral("cuenta"));
        Harness h(desktop);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.gets(c.path) > 0; }));
        // The profile arrives by a request of its own, after the page's.
        QVERIFY(spinUntil([&] { return h.shown<TextLine>(QStringLiteral("more-display-name")) != nullptr; }));
        QVERIFY(h.settled());
        auto *name = h.shown<TextLine>(QStringLiteral("more-display-name"));
        QVERIFY(name);
        const QString known = name->displayText();
        QVERIFY(!known.isEmpty());

        h.rig.faults().status(c.path, 500, 1);
        const int before = h.gets(c.path);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before && h.shown(c.notice + QStringLiteral("-reload")) != nullptr; }));
        QVERIFY(h.settled());
        QVERIFY(h.shown(c.notice + QStringLiteral("-reload-retry")));
        name = h.shown<TextLine>(QStringLiteral("more-display-name"));
        QVERIFY2(name, "the profile went out of sight with the failed reload");
        QCOMPARE(name->displayText(), known);
        QVERIFY(h.shown(QStringLiteral("more-admission-link")));
        QVERIFY_GEOMETRY(&h.root);
        testing_support::saveScreenshot(&h.root, QStringLiteral("more-reload-failed-")
                                                     + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")));
    }

    // The agenda loaded once, then an F5 whose first request fails: the
    // failure shows with "Reintentar" beside the week (or the day) it had
    // read, every text of it still in sight: a failed reload takes away
    // nothing the therapist was looking at.
    void theAgendaKeepsItsWeekWhenAReloadFails_data() { addPageRows({QStringLiteral("agenda")}); }

    void theAgendaKeepsItsWeekWhenAReloadFails()
    {
        QFETCH(bool, desktop);
        const PageCase &c = pages().value(QStringLiteral("agenda"));
        Harness h(desktop, c.account);
        h.open(c);
        QVERIFY(spinUntil([&] { return h.gets(c.path) > 0; }));
        QVERIFY(h.settled());
        const int before = h.quietGets(c.path);
        QVERIFY(h.settled());
        const QStringList received = h.shownTexts();
        QVERIFY(!received.isEmpty());

        h.rig.faults().status(c.path, 500, 1);
        testing_support::PersonWalk walk(&h.root);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return h.gets(c.path) > before && h.viewModel()->pageLoadFailed(); }));
        QVERIFY(h.settled());
        QVERIFY(h.shown(c.notice + QStringLiteral("-reload-retry")));
        const QStringList now = h.shownTexts();
        for (const QString &text : received)
            QVERIFY2(now.contains(text), qPrintable(QStringLiteral("«%1» went out of sight").arg(text)));
        QVERIFY_GEOMETRY(&h.root);
        testing_support::saveScreenshot(&h.root, QStringLiteral("agenda-reload-failed-")
                                                     + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")));
    }

    // A draft the server finishes while Hoy is open: its row stops reading
    // "Nota lista" and the note is among those to review, without a restart.
    void hoyFollowsTheNotesHub()
    {
        TodayRig rig;
        DevServer &server = rig.server();
        DevSesion fresh;
        fresh.terapeutaId = rig.app.auth->userId().value_or(QString());
        fresh.pacienteId = QStringLiteral("p-ana");
        fresh.pacienteNombre = QStringLiteral("Ana Sosa");
        fresh.estadoTranscripcion = 3;
        fresh.creadaMs = rig.time().nowUtcMs() - 60'000;
        fresh.iniciadaMs = fresh.creadaMs;
        fresh.finalizadaMs = rig.time().nowUtcMs() - 1000;
        const QString id = server.sessions().add(fresh).id;

        const QString token = testing_support::devAccessToken(server);
        auto *hub = new NotasHubService(server.baseUrl(), [token] { return tokenOf(token); }, rig.time());
        core::locator().replace<NotasHubService>(hub);
        TodayViewModel vm;
        vm.initialise();
        QVERIFY(spinUntil([&] { return !vm.anyBusy() && !vm.sessions().isEmpty(); }));
        const auto toReview = [&vm, id] {
            for (const models::TodayNoteToReview &note : vm.notesToReview())
                if (note.sesionId == id)
                    return true;
            return false;
        };
        QVERIFY(!toReview());

        // The background watcher follows the session's room; the server
        // writes the draft and says so there.
        QVERIFY(testing_support::runSync(hub->join(id, QStringLiteral("watcher"))));
        const int before = int(rig.gets("/api/app/sesiones").size());
        devnotes::scriptNoteGeneration(server, id);
        QVERIFY(spinUntil(toReview));
        // The hub's several messages of one note cost a refresh or two, not one each.
        spinUntil([] { return false; }, 200);
        QVERIFY(int(rig.gets("/api/app/sesiones").size()) - before <= 2);
    }
};

QTEST_MAIN(LoadFailedPagesTest)
#include "test_load_failed_pages.moc"
