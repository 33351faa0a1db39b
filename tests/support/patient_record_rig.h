#pragma once

// The patient record against the stand-in back-end over loopback: the
// signed-in demo therapist, the clients the record reads, a scripted upload
// queue, the consent dialog answered as the test says, snackbars written
// down, and a page stack of plain pages named by their path (so the routes a
// record opens can be read and answered).

#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/pending_uploads_source.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"

#include <QTimer>

namespace testing_support {

// The upload queue as a test scripts it.
class ScriptedUploads : public QObject, public PendingUploadsSource
{
    Q_OBJECT

public:
    // Assigning here directly changes the answers without telling subscribers; set() does both.
    QList<models::PendingSessionUpload> queue;

    QList<models::PendingSessionUpload> pendingSessions() const override { return queue; }
    std::optional<models::PendingSessionUpload> pendingForSesion(const QString &sesionId) const override
    {
        // The first match in queue order wins, so with two uploads for one session the earlier
        // entry is the one reported.
        for (const auto &upload : queue)
            if (upload.sesionId == sesionId)
                return upload;
        return std::nullopt;
    }
    std::optional<models::PendingSessionUpload> pendingForPaciente(const QString &pacienteId) const override
    {
        for (const auto &upload : queue)
            if (upload.pacienteId == pacienteId)
                return upload;
        return std::nullopt;
    }
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) override
    {
        // The connection is bound to `context`, so Qt drops the callback when that object is
        // destroyed.
        return connect(this, &ScriptedUploads::changed, context, std::move(onChange));
    }
    void set(QList<models::PendingSessionUpload> uploads)
    {
        // The list is replaced before the signal goes out, because a subscriber that reads the
        // queue from its callback must see the new state.
        queue = std::move(uploads);
        emit changed();
    }

signals:
    void changed();
};

// The defaults describe an upload caught midway, with 1 of 3 parts sent.
inline models::PendingSessionUpload pendingUpload(QString sesionId, QString pacienteId,
                                                  models::PendingUploadStatus status, int sent = 1, int total = 3)
{
    models::PendingSessionUpload upload;
    upload.sesionId = std::move(sesionId);
    upload.pacienteId = std::move(pacienteId);
    upload.pacienteNombre = QStringLiteral("Paciente");
    upload.tramosEnviados = sent;
    upload.totalTramos = total;
    upload.status = status;
    return upload;
}

struct PatientRecordRig {
    PatientRecordRig()
    {
        app.signIn(devdemo::therapistEmail);
        // The record's idea of "now" has to come from the same clock that addIntake and addSession
        // subtract from, or the seeded ages would drift with the real date.
        ClinicTime::setClock(&app.backend.time);
        core::ServiceLocator &locator = core::locator();
        // The clients below share this one ApiService, so their calls end up in the same server's
        // request log.
        ApiService &api = locator.get<ApiService>();
        locator.replace<PacientesApiService>(pacientes = new PacientesApiService(api));
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(api));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(api));
        locator.replace<SesionesApiService>(sesiones = new SesionesApiService(api));
        locator.replace<FormulariosAdmisionService>(new FormulariosAdmisionService(api));
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);
        desktopDialogs->attach(app.overlay, app.navigation);
        // The consent reminder answers as scripted, after the current event.
        app.dialogs->registerCustomDialogBuilders(
            {{int(DialogType::consentWarning),
              [this](const core::DialogRequest &request, core::DialogCompleter complete) -> QWidget * {
                  consentRequests.append(request);
                  auto *widget = new QWidget;
                  widget->setObjectName(QStringLiteral("consent-warning-stand-in"));
                  // An empty consentAnswer leaves the dialog open, since nothing here completes
                  // it.
                  if (consentAnswer) {
                      const core::DialogResponse response{*consentAnswer, {}};
                      // The answer is copied now, so changing consentAnswer later does not affect
                      // a dialog already built. The zero timer keeps the completer from running
                      // before the builder has returned its widget, and with the widget as context
                      // the answer is dropped if the widget goes first.
                      QTimer::singleShot(0, widget, [complete, response] { complete(response); });
                  }
                  return widget;
              }}});
        app.navigation->clearStackAndShow(QStringLiteral("/patients-view"));
        app.show();
        // Failures in the words the program shows them in, as the program's
        // own request service sets them up.
        core::BaseViewModel::setErrorFormatter(&ApiService::userText);
    }

    ~PatientRecordRig()
    {
        // Both settings are process-wide. The clock points into `app`, which is destroyed right
        // after this body, so leaving it set would give the next test a dangling pointer.
        core::BaseViewModel::setErrorFormatter(nullptr);
        ClinicTime::setClock(nullptr);
    }

    PatientDetailViewModel::Services services()
    {
        PatientDetailViewModel::Services s = PatientDetailViewModel::Services::fromLocator();
        // This pointer and the lambda below refer to the rig itself, so the returned services must
        // not be used once it is gone.
        s.uploads = &uploads;
        s.snackbar = [this](const QString &text) { snackbars.append(text); };
        return s;
    }

    PatientDetailViewModel *model(std::optional<QString> pacienteId, int seccion = 0)
    {
        return new PatientDetailViewModel(std::move(pacienteId), seccion, services(), &app.window);
    }

    // A patient of the therapist's own, made for the test.
    // The first word is the first name, the rest the surname.
    QString newPatient(const QString &nombre = QStringLiteral("Lucía Test"))
    {
        const QString id = runSync(pacientes->create(nombre)).id();
        // The client's create call takes one name, so the stored copy is read back, split and
        // written again. "Lucía Test" becomes "Lucía" and "Test", "Ana María Paz" becomes "Ana"
        // and "María Paz", and a name without a blank gets an empty surname.
        DevPaciente stored = *server().store().pacienteById(id);
        const qsizetype blank = nombre.indexOf(QLatin1Char(' '));
        stored.nombre = blank < 0 ? nombre : nombre.left(blank);
        stored.apellido = blank < 0 ? QString() : nombre.mid(blank + 1);
        server().store().updatePaciente(stored);
        return id;
    }

    // An intake of four questions answered by the patient `daysAgo`: a text,
    // two ticks, blanks and one left out.
    QString addIntake(const QString &pacienteId, int daysAgo = 40)
    {
        DevIntakeForm form;
        // The form gets the same professional as the patient, who must already exist: the lookup
        // is dereferenced unchecked.
        form.professionalId = server().store().pacienteById(pacienteId)->professionalId;
        form.nombre = QStringLiteral("Primera consulta");
        for (int i = 1; i <= 4; ++i) {
            DevIntakeQuestion q;
            q.id = QStringLiteral("q%1").arg(i);
            q.pregunta = QStringLiteral("Pregunta %1").arg(i);
            form.preguntas.append(q);
        }
        // The stored form is taken back because its id is what links the answer to it and what the
        // caller receives.
        form = server().store().addIntakeForm(form);
        DevIntakeAnswer answer;
        answer.formularioId = form.id;
        answer.pacienteId = pacienteId;
        // The LL suffix keeps the product in 64 bits: 40 days are 3,456,000,000 ms, more than a
        // 32-bit int holds.
        answer.createdUtcMs = app.backend.time.nowUtcMs() - 86'400'000LL * daysAgo;
        // q1 has text, q2 has two ticked options and no text, q3 has only blanks, and q4 has no
        // entry at all.
        answer.respuestas = {{QStringLiteral("q1"), QStringLiteral("Duermo poco."), {}},
                             {QStringLiteral("q2"), std::nullopt, {QStringLiteral("Ansiedad"), QStringLiteral("Trabajo")}},
                             {QStringLiteral("q3"), QStringLiteral("   "), {}}};
        server().store().addIntakeAnswer(answer);
        return form.id;
    }

    // A recorded session of `pacienteId` on the stand-in, `hoursAgo` before now.
    DevSesion &addSession(const QString &pacienteId, int numero, int hoursAgo, QString resumen = QString(),
                          QStringList hitos = {})
    {
        DevSesion sesion;
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.pacienteId = pacienteId;
        sesion.pacienteNombre = QStringLiteral("Paciente");
        sesion.titulo = QStringLiteral("Sesión");
        // Without a summary the field keeps its default instead of being set to an empty string.
        if (!resumen.isEmpty())
            sesion.resumen = resumen;
        sesion.hitos = std::move(hitos);
        sesion.estadoTranscripcion = 4;
        const qint64 now = app.backend.time.nowUtcMs();
        // The cast comes before the multiplication, as a 32-bit product would overflow from 597
        // hours on. With hoursAgo = 2 the session starts 120 minutes ago and, lasting 50, ends 70
        // minutes ago.
        sesion.creadaMs = now - qint64(hoursAgo) * 3'600'000;
        sesion.iniciadaMs = sesion.creadaMs;
        sesion.finalizadaMs = sesion.creadaMs + 50 * 60'000;
        sesion.numeroSesion = numero;
        return server().sessions().add(sesion);
    }

    void addNote(const QString &sesionId, int estado)
    {
        nlohmann::ordered_json nota = nlohmann::ordered_json::object();
        // The note's id derives from the session's, so "s1" gets "s1-nota" and a second call for
        // that session uses the same id again.
        nota["id"] = (sesionId + QStringLiteral("-nota")).toStdString();
        nota["sesionId"] = sesionId.toStdString();
        nota["estado"] = estado;
        nota["estiloNota"] = 0;
        nota["enfoqueTerapeutico"] = 0;
        nota["contenido"] = nullptr;
        server().sessions().setNota(sesionId, nota, QString::fromLatin1(devdemo::therapistId));
    }

    DevServer &server() { return app.backend.server; }
    DevFaults &faults() { return app.backend.server.faults(); }
    // Matching is by prefix, so "/x/1" also counts requests to "/x/10"; pass a path long enough to
    // tell them apart.
    int count(const QByteArray &method, const QByteArray &pathPrefix)
    {
        int n = 0;
        for (const DevRequest &request : server().requests())
            if (request.method == method && request.path.startsWith(pathPrefix))
                ++n;
        return n;
    }
    QByteArray lastBody(const QByteArray &method, const QByteArray &pathPrefix)
    {
        QByteArray body("<none>");
        for (const DevRequest &request : server().requests())
            if (request.method == method && request.path.startsWith(pathPrefix))
                body = request.body;
        return body;
    }
    static void settle()
    {
        // Several passes let work posted by one pass run in the next. This does not wait for
        // replies or timers that are not yet due.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    AppServices app;
    PacientesApiService *pacientes = nullptr;
    SesionesApiService *sesiones = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    ScriptedUploads uploads;
    // Read each time a consent dialog is built, so a test sets it before the action that opens the
    // dialog.
    std::optional<bool> consentAnswer = true;
    QList<core::DialogRequest> consentRequests;
    QStringList snackbars;
};

} // namespace testing_support
