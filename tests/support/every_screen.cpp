#include "support/every_screen.h"

#include "app/app_router.h"
#include "dev_agenda.h"
#include "dev_server.h"
#include "dev_store.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"
#include "routing/route_arguments.h"
#include "support/running_program.h"
#include "ui/widgets/common/layout_host.h"

#include <QWidget>

#include <optional>

namespace testing_support {

namespace {

const QStringList kNotOpenedAlone{QStringLiteral("/startup-view"), QStringLiteral("/login-view"),
                                  QStringLiteral("/session-recording-view")};

// The demo patient with an account, whose record has the most to show.
std::optional<DevPaciente> demoPaciente(DevServer &server)
{
    // Patients are listed by the professional's id, not by the account's, so the account is
    // resolved to its professional first.
    const std::optional<DevProfessional> professional =
        server.store().professionalOfUser(QString::fromLatin1(devdemo::therapistId));
    if (!professional)
        return std::nullopt;
    for (const DevPaciente &paciente : server.store().pacientesOf(professional->id))
        if (paciente.userId == QString::fromLatin1(devdemo::patientId))
            return paciente;
    return std::nullopt;
}

// A draft note of the demo therapist: the note a therapist reviews.
QString draftSessionId(DevServer &server)
{
    // The first match wins. A note without "estado" reads as 0 and is passed over, and a session
    // without a note is ruled out before the note is read. No match gives an empty id, which
    // demoArguments turns into no arguments.
    for (const DevSesion &sesion : server.sessions().all())
        if (sesion.terapeutaId == QString::fromLatin1(devdemo::therapistId) && sesion.nota
            && sesion.nota->value("estado", 0) == 3)
            return sesion.id;
    return {};
}

// The demo patient's next confirmed appointment, as the practice's list gives it.
std::optional<models::ReservationDto> nextAppointment(DevServer &server, const QString &pacienteId)
{
    const std::optional<DevProfessional> professional =
        server.store().professionalOfUser(QString::fromLatin1(devdemo::therapistId));
    if (!professional)
        return std::nullopt;
    // Keeps the earliest start that is not before the server's clock. With the clock at 100 and
    // starts at 300, 90 and 200, 300 is taken, 90 is skipped as past and 200 replaces 300. On
    // equal starts the first one stays.
    const DevReservation *next = nullptr;
    for (const DevReservation &reservation : server.store().reservations())
        if (reservation.pacienteId == pacienteId && reservation.status == 2
            && reservation.startUtcMs >= server.nowUtcMs() && (!next || reservation.startUtcMs < next->startUtcMs))
            next = &reservation;
    if (!next)
        return std::nullopt;
    return models::ReservationDto::fromJson(devagenda::generalJson(*next, *professional));
}

// Paths without a case of their own fall through to an invalid QVariant. The patient is looked up
// before any path is compared, so without that record no route gets arguments, not even the two
// editors that do not use it.
QVariant demoArguments(DevServer &server, const QString &path)
{
    const std::optional<DevPaciente> paciente = demoPaciente(server);
    if (!paciente)
        return {};
    if (path == QStringLiteral("/session-note-view")) {
        const QString sesionId = draftSessionId(server);
        return sesionId.isEmpty() ? QVariant() : QVariant::fromValue(SessionNoteViewArguments({.sesionId = sesionId}));
    }
    if (path == QStringLiteral("/patient-detail-view"))
        return QVariant::fromValue(PatientDetailViewArguments({.pacienteId = paciente->id}));
    if (path == QStringLiteral("/ask-ai-view"))
        return QVariant::fromValue(AskAiViewArguments({.pacienteId = paciente->id}));
    if (path == QStringLiteral("/session-prep-view")) {
        const std::optional<models::ReservationDto> next = nextAppointment(server, paciente->id);
        return next ? QVariant::fromValue(SessionPrepViewArguments({.reservation = next})) : QVariant();
    }
    if (path == QStringLiteral("/nuevo-paciente-listo-view")) {
        models::PacienteListaDto::Fields added;
        added.id = paciente->id;
        added.nombre = paciente->nombre;
        added.apellido = paciente->apellido;
        added.nombreCompleto = paciente->nombre + QLatin1Char(' ') + paciente->apellido;
        added.email = paciente->email;
        added.telefono = paciente->telefono;
        return QVariant::fromValue(NuevoPacienteListoViewArguments(
            models::PacienteListaDto(added), QStringLiteral("50 min · $ 2.500 · presencial"),
            QStringLiteral("WhatsApp 24 h antes"), QStringLiteral("SOAP"), QStringLiteral("Para completar después")));
    }
    // The stand-in's own template and framework of every therapist: the
    // editors open a stored one, which they read from the server.
    if (path == QStringLiteral("/plantilla-nota-editor-view"))
        return QVariant::fromValue(
            PlantillaNotaEditorViewArguments({.plantillaId = QStringLiteral("pl-primera-entrevista")}));
    if (path == QStringLiteral("/marco-terapeutico-editor-view"))
        return QVariant::fromValue(MarcoTerapeuticoEditorViewArguments({.marcoId = QStringLiteral("mc-tcc-ansiedad")}));
    if (path == QStringLiteral("/nota-general-view"))
        return QVariant::fromValue(NotaGeneralViewArguments(paciente->id, paciente->nombre + QLatin1Char(' ')
                                                                                + paciente->apellido,
                                                            paciente->notaGeneral.value_or(QString())));
    return {};
}

} // namespace

QList<ScreenToOpen> screensToOpen(RunningProgram &program, ScreenRecords records)
{
    QList<ScreenToOpen> screens;
    const AppRouter router;
    for (const RouteDefinition &route : router.routes()) {
        if (kNotOpenedAlone.contains(route.path))
            continue;
        QVariant arguments;
        if (records == ScreenRecords::demoPractice)
            arguments = demoArguments(program.server(), route.path);
        // With ScreenRecords::defaults the arguments are never valid, so each route that requires
        // them is left out here. With demoPractice this happens only when the route has no case in
        // demoArguments or its record was not found; a route with optional arguments stays in the
        // list either way.
        if (route.argumentsRequired && !arguments.isValid())
            continue;
        screens.append({route.path, arguments});
    }
    return screens;
}

QList<LayoutHost *> pageLayoutHosts(QWidget *page)
{
    if (auto *self = qobject_cast<LayoutHost *>(page))
        return {self};
    QList<LayoutHost *> hosts;
    for (LayoutHost *host : page->findChildren<LayoutHost *>()) {
        bool nested = false;
        // The walk stops below the page and looks for another host on the way up. For page > host
        // A > card > host B, B meets A and is dropped, while A meets none and is kept.
        for (QWidget *up = host->parentWidget(); up && up != page; up = up->parentWidget())
            nested = nested || qobject_cast<LayoutHost *>(up);
        if (!nested)
            hosts << host;
    }
    return hosts;
}

QString placeOf(const QWidget *widget)
{
    QStringList names;
    // The window's own name is never included, so a widget that is itself a window gives an empty
    // text, as does a null one. Unnamed widgets are skipped and do not count towards the three:
    // for a > b > (unnamed) > c > d below the window, d gives "b/c/d".
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty()) {
            names.prepend(w->objectName());
            if (names.size() == 3)
                break;
        }
    return names.join(QLatin1Char('/'));
}

} // namespace testing_support
