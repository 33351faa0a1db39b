// The demo therapist's practice, laid out around the server clock's current
// week in the clinic's zone: patients, a week of sessions either side with
// fixed weekly, two-weekly and monthly series, three booking requests, the
// weekly schedule, two blocks and the booking rules.
#include "dev_store.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <iterator>

namespace {

QString seedId(int group, int index)
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c%1%2")
        .arg(group, 2, 10, QLatin1Char('0'))
        .arg(index, 2, 10, QLatin1Char('0'));
}

struct SeedPatient {
    const char *nombre;
    const char *apellido;
    const char *telefono;
    int modalidad;
    bool cuenta = false;
    int estilo = 0;
    const char *plantilla = nullptr;
    const char *marco = nullptr;
    int enfoque = -1; // -1: the profile's approach
    int previas = 0;
};

// The demo's men, by first name: its texts about a patient take his gender.
bool seedIsMan(const char *nombre)
{
    static const QSet<QString> men{QStringLiteral("Martín"),  QStringLiteral("Federico"), QStringLiteral("Santiago"),
                                   QStringLiteral("Matías"),  QStringLiteral("Nicolás"),  QStringLiteral("Bruno"),
                                   QStringLiteral("Joaquín"), QStringLiteral("Diego"),    QStringLiteral("Rodrigo"),
                                   QStringLiteral("Emiliano"), QStringLiteral("Germán"),  QStringLiteral("Ignacio"),
                                   QStringLiteral("Lucas"),   QStringLiteral("Tomás"),    QStringLiteral("Facundo"),
                                   QStringLiteral("Franco"),  QStringLiteral("Gonzalo"),  QStringLiteral("Mauricio")};
    return men.contains(QString::fromUtf8(nombre));
}

} // namespace

void DevStore::seedPractice()
{
    const auto lucia = professionalById(QString::fromLatin1(devdemo::professionalId));
    if (!lucia)
        return;
    const QTimeZone zone(lucia->timeZoneId.toLatin1());
    const QDate today = QDateTime::fromMSecsSinceEpoch(_nowUtcMs(), zone).date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const auto at = [&](int week, int weekday, int hour, int minute = 0) {
        return QDateTime(monday.addDays(7 * week + weekday - 1), QTime(hour, minute), zone).toMSecsSinceEpoch();
    };

    // Monday to Friday 09:00–13:00 and 15:00–19:00, Saturday 09:00–12:00.
    QList<DevWeekDay> week;
    week.append({0, false, {}});
    for (int day = 1; day <= 5; ++day)
        week.append({day, true, {{QStringLiteral("09:00"), QStringLiteral("13:00")},
                                 {QStringLiteral("15:00"), QStringLiteral("19:00")}}});
    week.append({6, true, {{QStringLiteral("09:00"), QStringLiteral("12:00")}}});
    setWeeklySchedule(lucia->id, week);

    setBookingSettings(lucia->id, nlohmann::ordered_json{{"maxFutureReservationsPerConsumer", 2},
                                                         {"bookingWindowDays", 60},
                                                         {"minAdvanceHours", 24},
                                                         {"cancellationCutoffHours", 24},
                                                         {"sessionPrice", 2500.0},
                                                         {"depositPercent", 60},
                                                         {"requirePayment", false},
                                                         {"autoApproveBookings", false},
                                                         {"whatsAppRemindersEnabled", true},
                                                         {"whatsAppReminderLeadHours", 24},
                                                         {"sessionDurationMinutes", 50}});

    // Do-not-disturb on, on a week of her own: weekdays around the lunch
    // break, the weekend silent.
    {
        nlohmann::ordered_json custom = nlohmann::ordered_json::array();
        for (int day = 1; day <= 5; ++day)
            custom.push_back({{"dayOfWeek", day},
                              {"ranges", {{{"start", "09:00"}, {"end", "13:00"}}, {{"start", "15:00"}, {"end", "19:00"}}}}});
        setNotificationPreferences(QString::fromLatin1(devdemo::therapistId),
                                   nlohmann::ordered_json{{"disabledCategories", {256}},
                                                          {"dndEnabled", true},
                                                          {"dndMode", 1},
                                                          {"dndAllowSessionReminder", true},
                                                          {"dndAllowNewRequests", false},
                                                          {"customSchedule", custom}});
    }

    // The last field is the sessions each one held before Lucía registered
    // them: session numbers go on from there.
    const SeedPatient people[] = {
        {"Martín", "Pereira", "+598 98 765 432", 0, true, 0, nullptr, nullptr, 1, 3},
        {"Ana", "Sosa", "+598 99 214 873", 1, false, 1, nullptr, nullptr, 0, 13},
        {"Federico", "Giménez", "+598 94 330 152", 0, true, 0, devdemo::followUpTemplateName, nullptr, 1, 5},
        {"Carolina", "Benítez", "+598 91 877 409", 1, false, 2, nullptr, devdemo::anxietyFrameworkName, -1, 3},
        {"Santiago", "Olivera", "+598 95 602 318", 0, false, 0, nullptr, nullptr, -1, 1},
        {"Florencia", "Acosta", "+598 93 145 776", 1, false, 0, nullptr, nullptr, 3},
        {"Matías", "Cabrera", "+598 92 509 664", 0, false, 3, nullptr, nullptr, 4, 5},
        {"Gimena", "Torres", "+598 97 881 230", 0, true, 0, nullptr, nullptr, 2, 10},
        {"Nicolás", "Fagúndez", "+598 98 034 517", 0, false, 0, nullptr, nullptr, -1, 2},
        {"Agustina", "Ferreira", "+598 99 672 041", 1},
        {"Bruno", "Castro", "+598 94 218 905", 0, false, 1, nullptr, nullptr, 5, 8},
        {"Paula", "Techera", "+598 91 360 582", 0, false, 0, nullptr, nullptr, -1, 1},
        {"Valentina", "Rodríguez", "+598 99 118 204", 1, true, 0, nullptr, nullptr, 1, 4},
        {"Joaquín", "Méndez", "+598 95 771 390", 0},
        {"Sofía", "Larrosa", "+598 93 502 617", 1, false, 1, nullptr, nullptr, 0, 2},
        {"Diego", "Martínez", "+598 92 640 155", 0, false, 0, devdemo::followUpTemplateName, nullptr, -1, 8},
        {"Lorena", "Silva", "+598 98 297 463", 0, false, 2, nullptr, nullptr, 2, 1},
        {"Rodrigo", "Píriz", "+598 94 813 072", 0, false, 0, nullptr, nullptr, -1, 6},
        {"Micaela", "Duarte", "+598 91 466 928", 1},
        {"Emiliano", "Suárez", "+598 97 305 841", 0, false, 3, nullptr, nullptr, 1, 13},
        {"Victoria", "Cardozo", "+598 99 580 316", 1, true, 0, nullptr, devdemo::anxietyFrameworkName, -1, 6},
        {"Germán", "Rocha", "+598 95 124 679", 0, false, 0, nullptr, nullptr, 4, 12},
        {"Natalia", "Viera", "+598 93 877 521", 0, true, 1, nullptr, nullptr, 1, 3},
        {"Ignacio", "Bentancor", "+598 92 019 384", 0, false, 0, nullptr, nullptr, -1, 1},
    };
    QList<DevPaciente> pacientes;
    int index = 0;
    for (const SeedPatient &person : people) {
        DevPaciente paciente;
        paciente.id = seedId(10, ++index);
        paciente.professionalId = lucia->id;
        paciente.nombre = QString::fromUtf8(person.nombre);
        paciente.apellido = QString::fromUtf8(person.apellido);
        paciente.masculino = seedIsMan(person.nombre);
        paciente.telefono = QString::fromUtf8(person.telefono);
        paciente.modalidadHabitual = person.modalidad;
        paciente.estiloNota = person.estilo;
        // Her own template and framework, by the ids her lists give them.
        if (person.plantilla) {
            paciente.plantillaNotaId = QString::fromLatin1(devdemo::followUpTemplateId);
            paciente.plantillaNombre = QString::fromUtf8(person.plantilla);
        }
        if (person.marco) {
            paciente.marcoTerapeuticoId = QString::fromLatin1(devdemo::anxietyFrameworkId);
            paciente.marcoNombre = QString::fromUtf8(person.marco);
        }
        if (person.enfoque >= 0)
            paciente.enfoqueTerapeutico = person.enfoque;
        paciente.sesionesPrevias = person.previas;
        if (index == 1) {
            paciente.userId = QString::fromLatin1(devdemo::patientId);
            paciente.email = QString::fromLatin1(devdemo::patientEmail);
            // A general note with bold headings and lists, as therapists write them.
            paciente.notaGeneral = QStringLiteral(
                "**Motivo de consulta**\n\nAnsiedad en el trabajo desde el cambio de puesto; "
                "dificultad para dormir entre semana.\n\n"
                "**Antecedentes**\n\n- Tratamiento breve en 2021 por un duelo\n- Sin internaciones\n\n"
                "**Medicación**\n\nNinguna por ahora.\n\n"
                "**Acuerdos**\n\n1. Sesiones semanales los lunes\n2. Registro de sueño entre sesiones");
            paciente.notaGeneralActualizadaMs = at(-2, 2, 18);
            // Three sessions before Lucía registered him, then his weekly Monday.
            paciente.enTerapiaDesde = QDate(today.year(), today.month(), 1).addMonths(-2).toString(Qt::ISODate);
        } else if (person.cuenta) {
            // Accounts of their own that sign in elsewhere; the demo has no password for them.
            paciente.userId = seedId(90, index);
            paciente.email = QString::fromUtf8(person.nombre).toLower().left(1)
                             + QString::fromUtf8(person.apellido).toLower() + QStringLiteral("@correo.com.uy");
        }
        if (index == 1) {
            paciente.duracionSesionMinutos = 50;
            paciente.precioSesion = 2500;
        }
        // Santiago, and the last one (added by hand), never signed the recording consent.
        if (index == 5 || index == int(std::size(people)))
            paciente.consentimientoNotas = false;
        if (index == 2) {
            paciente.notaGeneral = QStringLiteral("Consulta por duelo reciente. Vive con su hermana.");
            paciente.notaGeneralActualizadaMs = at(-1, 4, 19);
        }
        pacientes.append(addPaciente(paciente));
    }

    // One confirmed session of 50 minutes (numbered with the patient's other
    // sessions once everything is laid out). Every third one is written
    // without the clinic's local fields, as older reservations are.
    int sessionIndex = 0;
    const auto session = [&](int patient, int week, int weekday, int hour, int modality, int payment,
                             int cadence = 0, std::optional<int> seriesWeekday = {},
                             std::optional<QString> seriesId = {}) {
        const DevPaciente &paciente = pacientes.at(patient);
        DevReservation reservation;
        reservation.id = seedId(20, ++sessionIndex);
        reservation.professionalId = lucia->id;
        reservation.patientUserId = paciente.userId.value_or(QString());
        reservation.pacienteId = paciente.id;
        reservation.clientName = paciente.nombreCompleto();
        reservation.startUtcMs = at(week, weekday, hour);
        reservation.status = 2;
        reservation.modality = modality;
        reservation.price = 2500;
        reservation.paymentMethod = payment;
        reservation.isManual = cadence != 0;
        reservation.cadence = cadence;
        reservation.seriesWeekday = seriesWeekday;
        reservation.seriesId = seriesId;
        reservation.withLocalFields = sessionIndex % 3 != 0;
        reservation.createdUtcMs = reservation.startUtcMs - 21LL * 86'400'000;
        addReservation(reservation);
    };
    const QString martinSeries = seedId(30, 1);
    const QString anaSeries = seedId(30, 2);
    const QString federicoSeries = seedId(30, 3);
    const QString carolinaSeries = seedId(30, 4);
    for (int w = -1; w <= 2; ++w)
        session(0, w, 1, 10, 0, 2, 1, 1, martinSeries);
    for (int w = -1; w <= 2; ++w)
        session(1, w, 3, 16, 1, 1, 1, 3, anaSeries);
    for (int w = -1; w <= 3; w += 2)
        session(2, w, 2, 11, 0, 0, 2, 2, federicoSeries);
    session(3, 0, 4, 17, 1, 1, 3, 4, carolinaSeries);
    session(3, 4, 4, 17, 1, 0, 3, 4, carolinaSeries);
    session(4, -1, 5, 9, 0, 2);
    session(4, 0, 5, 15, 0, 0);
    session(5, 0, 2, 9, 1, 1);
    session(5, 1, 4, 10, 1, 0);
    session(6, 0, 1, 15, 0, 2);
    session(6, 1, 1, 18, 0, 0);
    session(7, -1, 4, 12, 0, 2);
    session(7, 0, 4, 12, 0, 0);
    session(8, 0, 6, 9, 0, 2);
    session(9, 1, 3, 9, 1, 0);
    session(10, -1, 2, 16, 0, 1);
    session(10, 0, 3, 11, 0, 0);
    session(11, 1, 2, 16, 0, 0);

    // Three requests waiting for the therapist's answer.
    const qint64 now = _nowUtcMs();
    const auto request = [&](int n, const QString &name, int week, int weekday, int hour, int status, int modality,
                             double deposit, std::optional<QString> note, const QString &userId) {
        DevReservation reservation;
        reservation.id = seedId(40, n);
        reservation.professionalId = lucia->id;
        reservation.patientUserId = userId;
        reservation.clientName = name;
        reservation.startUtcMs = at(week, weekday, hour);
        reservation.status = status;
        reservation.modality = modality;
        reservation.number = 1;
        reservation.price = 2500;
        reservation.depositAmount = deposit;
        reservation.patientNote = std::move(note);
        reservation.createdUtcMs = now - qint64(n) * 3'600'000;
        addReservation(reservation);
    };
    const std::optional<DevUser> camila = userBySignInName(QString::fromLatin1(devdemo::pendingIntakePatientEmail));
    request(1, QStringLiteral("Tomás Silveira"), 1, 1, 11, 0, 0, 1500, std::nullopt, QString());
    request(2, QStringLiteral("Camila Núñez"), 1, 2, 17, 1, 0, 0,
            QStringLiteral("Prefiero la tarde si es posible. Es mi primera consulta."),
            camila ? camila->id : QString());
    request(3, QStringLiteral("Julieta Martínez"), 1, 3, 18, 1, 1, 0, std::nullopt, QString());

    // A congress on next week's Friday and Saturday, supervision this Friday afternoon.
    DevBlock congreso;
    congreso.groupId = seedId(50, 1);
    congreso.professionalId = lucia->id;
    congreso.startDate = monday.addDays(7 + 4);
    congreso.endDate = monday.addDays(7 + 5);
    congreso.reason = QStringLiteral("Congreso");
    addBlock(congreso);
    DevBlock supervision;
    supervision.groupId = seedId(50, 2);
    supervision.professionalId = lucia->id;
    supervision.startDate = monday.addDays(4);
    supervision.endDate = supervision.startDate;
    supervision.fullDay = false;
    supervision.fromHHMM = QStringLiteral("17:00");
    supervision.toHHMM = QStringLiteral("19:00");
    supervision.reason = QStringLiteral("Supervisión");
    addBlock(supervision);

    // Sessions counted from today: one later today (so the list has a "Hoy"
    // on every day the practice opens), tomorrow, and last sessions 1, 3, 10 and 40 days ago.
    const QDateTime nowLocal = QDateTime::fromMSecsSinceEpoch(_nowUtcMs(), zone);
    const auto daysFrom = [&](int days, int hour, int minute = 0) {
        return QDateTime(today.addDays(days), QTime(hour, minute), zone).toMSecsSinceEpoch();
    };
    const auto onDay = [&](int patient, qint64 startUtcMs, int modality) {
        const DevPaciente &paciente = pacientes.at(patient);
        DevReservation reservation;
        reservation.id = seedId(21, ++sessionIndex);
        reservation.professionalId = lucia->id;
        reservation.patientUserId = paciente.userId.value_or(QString());
        reservation.pacienteId = paciente.id;
        reservation.clientName = paciente.nombreCompleto();
        reservation.startUtcMs = startUtcMs;
        reservation.modality = modality;
        reservation.price = 2500;
        reservation.createdUtcMs = startUtcMs - 14LL * 86'400'000;
        addReservation(reservation);
    };
    // A session counted from today keeps to the practice's hours and to its
    // own side of now: one in the past moves earlier, one ahead later, until
    // it takes nobody's time.
    const auto held = [&](int patient, qint64 wantedUtcMs, int modality) {
        const bool past = wantedUtcMs < _nowUtcMs();
        onDay(patient, freeStart(lucia->id, wantedUtcMs, 50, past, true), modality);
    };
    // Later today: on the next quarter hour at least half an hour away, not
    // before the practice opens at 09:00 and at 23:00 at the latest (so Hoy
    // always has one). The first consultation follows an hour later while it
    // still ends before midnight; later in the evening it is tomorrow's first
    // appointment instead of one at midnight.
    const QTime soon = nowLocal.time().addSecs(30 * 60);
    const bool pastMidnight = soon < nowLocal.time();
    const int quarter =
        pastMidnight ? 23 * 4 : std::clamp((soon.hour() * 60 + soon.minute() + 14) / 15, 9 * 4, 23 * 4);
    // Both on a day the practice opens and at an hour nobody else has: on a
    // closed day, or with the hour taken, they move on to the next free one.
    const qint64 wantedLater = QDateTime(today, QTime(quarter / 4, (quarter % 4) * 15), zone).toMSecsSinceEpoch();
    const qint64 laterToday = freeStart(lucia->id, wantedLater, 50, false, false);
    const QTime laterTime = QDateTime::fromMSecsSinceEpoch(laterToday, zone).time();
    const bool endsToday = QDateTime::fromMSecsSinceEpoch(laterToday, zone).date() == today
                           && laterTime.msecsSinceStartOfDay() / 60'000 + 60 + 50 <= 24 * 60;
    if (_sessionsCountedFromToday) {
        held(12, daysFrom(-3, 10), 1);
        onDay(12, laterToday, 1);
        // Asked after hers is booked, so it never takes her hour.
        onDay(13, freeStart(lucia->id, endsToday ? laterToday + 3'600'000 : daysFrom(1, 9), 50, false, false), 0);
        held(14, daysFrom(-1, 9), 1);
        held(14, daysFrom(20, 15), 1);
        held(15, daysFrom(-10, 17), 0);
        held(16, daysFrom(-40, 11), 0);
        held(18, daysFrom(12, 10), 1);
        held(19, daysFrom(-3, 18), 0);
        held(19, daysFrom(4, 18), 0);
        held(20, daysFrom(-10, 9), 1);
        held(20, daysFrom(9, 9), 1);
        held(21, daysFrom(-1, 16), 0);
        held(22, daysFrom(1, 12), 0);
        held(23, daysFrom(-3, 12), 0);
    }

    seedChatPatients(pacientes.size());
}

// The three patients who write to Lucía in the chat: the chat's seed
// (DevChat::seed) reads their sessions from here, so a conversation names a
// session of the agenda. Ana's is tomorrow morning, Federico's first
// consultation in three days, Carolina's six days ago; each at the first
// start from the wanted one, inside the practice's hours, that no other
// session or block takes (earlier for the one past, later for those ahead).
void DevStore::seedChatPatients(qsizetype before)
{
    const auto lucia = professionalById(QString::fromLatin1(devdemo::professionalId));
    if (!lucia)
        return;
    const QTimeZone zone(lucia->timeZoneId.toLatin1());
    const QDate today = QDateTime::fromMSecsSinceEpoch(_nowUtcMs(), zone).date();
    struct Writer {
        const char *nombre;
        const char *apellido;
        const char *telefono;
        const char *userId;
        const char *reservationId;
        int days;
        int hour;
        int minute;
        int previas;
    };
    const Writer writers[] = {
        {"Ana", "Gómez", "+598 99 406 218", devdemo::anaUserId, devdemo::anaReservationId, 1, 10, 0, 6},
        {"Federico", "Rossi", "+598 94 152 907", devdemo::federicoUserId, devdemo::federicoReservationId, 3, 18, 0, 0},
        {"Carolina", "Méndez", "+598 91 730 466", devdemo::carolinaUserId, devdemo::carolinaReservationId, -6, 16, 0, 2},
    };
    int index = int(before);
    for (const Writer &writer : writers) {
        DevPaciente paciente;
        paciente.id = seedId(11, ++index);
        paciente.professionalId = lucia->id;
        paciente.nombre = QString::fromUtf8(writer.nombre);
        paciente.apellido = QString::fromUtf8(writer.apellido);
        paciente.masculino = seedIsMan(writer.nombre);
        paciente.telefono = QString::fromUtf8(writer.telefono);
        paciente.userId = QString::fromLatin1(writer.userId);
        paciente.email = paciente.nombre.toLower().left(1) + paciente.apellido.toLower()
                         + QStringLiteral("@correo.com.uy");
        paciente.sesionesPrevias = writer.previas;
        const DevPaciente added = addPaciente(paciente);
        if (!_sessionsCountedFromToday)
            continue;
        const qint64 wanted =
            QDateTime(today.addDays(writer.days), QTime(writer.hour, writer.minute), zone).toMSecsSinceEpoch();
        DevReservation reservation;
        reservation.id = QString::fromLatin1(writer.reservationId);
        reservation.professionalId = lucia->id;
        reservation.patientUserId = *added.userId;
        reservation.pacienteId = added.id;
        reservation.clientName = added.nombreCompleto();
        reservation.startUtcMs = freeStart(lucia->id, wanted, 50, writer.days < 0, true);
        reservation.status = 2;
        reservation.modality = 0;
        reservation.price = 2500;
        reservation.createdUtcMs = _nowUtcMs() - 20LL * 3'600'000;
        addReservation(reservation);
    }
}

void DevStore::seedCaseload(int count)
{
    static const char *const nombres[] = {"Lucas", "Martina", "Tomás", "Julieta", "Facundo", "Camila",
                                          "Franco", "Victoria", "Gonzalo", "Rocío", "Mauricio", "Belén"};
    static const char *const apellidos[] = {"González", "Rodríguez", "Fernández", "López", "García", "Pérez",
                                            "Martínez", "Sánchez", "Romero", "Álvarez", "Núñez", "Morales"};
    const int start = int(_pacientes.size());
    for (int i = 0; i < count; ++i) {
        const int n = start + i;
        DevPaciente paciente;
        paciente.professionalId = QString::fromLatin1(devdemo::professionalId);
        paciente.nombre = QString::fromUtf8(nombres[n % 12]);
        paciente.masculino = seedIsMan(nombres[n % 12]);
        paciente.apellido = QString::fromUtf8(apellidos[(n / 12) % 12]) + QStringLiteral(" ") + QString::number(n);
        paciente.telefono = QStringLiteral("+598 9%1").arg(1'000'000 + n, 7, 10, QLatin1Char('0'));
        paciente.modalidadHabitual = n % 2;
        paciente.estiloNota = n % 4;
        if (n % 3 == 0)
            paciente.enfoqueTerapeutico = n % 6;
        if (n % 4 == 0)
            paciente.userId = newId();
        paciente.sesionesPrevias = n % 5 == 0 ? 3 : 0;
        addPaciente(paciente);
    }
}
