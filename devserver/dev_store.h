#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class DevSessions;

// The demo accounts every fresh stand-in back-end starts with. The password is a
// setting of this development server only (see devserver/README.md); the real
// back-end never sees it.
namespace devdemo {
inline constexpr char password[] = "Halvora.demo-2026";

inline constexpr char therapistId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001";
inline constexpr char therapistEmail[] = "demo@halvora.app";
inline constexpr char therapistUserName[] = "demo";

inline constexpr char patientId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2001";
inline constexpr char patientEmail[] = "paciente@halvora.app";
inline constexpr char patientUserName[] = "martin.pereira";

// One account for every way the first screen after sign-in can go (same password).
inline constexpr char reviewTherapistEmail[] = "revision@halvora.app";     // therapist, application in review
inline constexpr char rejectedTherapistEmail[] = "rechazada@halvora.app";  // therapist, application rejected
inline constexpr char newAccountEmail[] = "nueva@halvora.app";             // patient by default, role not chosen yet
inline constexpr char unassignedPatientEmail[] = "sin.terapeuta@halvora.app"; // patient without a therapist
inline constexpr char pendingIntakePatientEmail[] = "pendiente@halvora.app";  // patient whose intake is not sent

// The demo therapist's public page and intake form.
inline constexpr char professionalId[] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b4001";
inline constexpr char professionalSlug[] = "lucia-fernandez";
inline constexpr char intakeFormId[] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b5001";

// Three patients of the practice who write to the therapist in the chat
// (their accounts sign in elsewhere): their accounts and the sessions their
// conversations are about.
inline constexpr char anaUserId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2101";
inline constexpr char federicoUserId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2102";
inline constexpr char carolinaUserId[] = "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2103";
inline constexpr char anaReservationId[] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7102";
inline constexpr char federicoReservationId[] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7103";
inline constexpr char carolinaReservationId[] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7104";

// The demo therapist's own note template and framework, as her templates and
// frameworks list them; the patients who use them name them the same way.
inline constexpr char followUpTemplateId[] = "pl-seguimiento-breve";
inline constexpr char followUpTemplateName[] = "Seguimiento breve";
inline constexpr char anxietyFrameworkId[] = "mc-tcc-ansiedad";
inline constexpr char anxietyFrameworkName[] = "TCC para ansiedad";

inline constexpr char therapistRole[] = "terapeuta";
inline constexpr char patientRole[] = "paciente";
} // namespace devdemo

// An account of the stand-in back-end. `roles` holds "terapeuta" and/or "paciente".
struct DevUser
{
    QString id;
    QString userName;
    QString name;
    QString surname;
    QString email;
    QString password;
    QString phoneNumber;
    QStringList roles;
    // The therapist application: "" (none), "pending", "approved" or "rejected".
    QString reviewStatus;
    // A new account starts as a patient's but has not said yet whether it is
    // one or a professional.
    bool needsRoleChoice = false;
};

// A therapist's public profile as booking links show it.
struct DevProfessional
{
    QString id;
    QString userId;
    QString practiceId;
    QString slug;
    QString name;
    QString timeZoneId;
    QString specialty;
    // The intake form of the therapist's public link.
    QString intakeFormId;
    // "UY" or "AR", as the directory reports it.
    QString country = QStringLiteral("UY");
};

// One typed question of an intake form; `tipo` is the wire integer 0 to 7
// (short text, paragraph, single choice, ticks, list, date, number, scale).
struct DevIntakeQuestion
{
    QString id;
    QString pregunta;
    QString descripcion;
    int tipo = 0;
    bool obligatoria = false;
    QStringList opciones;
    std::optional<int> minimo;
    std::optional<int> maximo;
    std::optional<QString> etiquetaMinimo;
    std::optional<QString> etiquetaMaximo;
};

// An intake form of a therapist. The form of the public link is the one its
// professional's `intakeFormId` names.
struct DevIntakeForm
{
    QString id;
    QString professionalId;
    QString nombre;
    QString descripcion;
    QList<DevIntakeQuestion> preguntas;
    bool esInfantojuvenil = false;
};

// One answer of a completed intake: `texto` for single values, `valores` for ticks.
struct DevIntakeAnswerItem
{
    QString preguntaId;
    std::optional<QString> texto;
    QStringList valores;
};

// A completed intake, sent with a booking request; the patient record and the
// reservation it belongs to.
struct DevIntakeAnswer
{
    QString id;
    QString formularioId;
    QString pacienteId;
    QString reservationId;
    qint64 createdUtcMs = 0;
    QList<DevIntakeAnswerItem> respuestas;
};

// The form as the API writes it ("enLink" told by the caller, the answer count
// from the store's completed intakes).
nlohmann::ordered_json intakeFormJson(const DevIntakeForm &form, bool enLink, int respuestas);

// A patient's place in a practice: the therapist and whether the intake was sent.
struct DevPatientCare
{
    QString patientUserId;
    QString professionalId;
    bool intakeCompleted = false;
};

// One reservation of a practice, for both sides: the therapist's agenda and
// booking requests (staff routes), the reservation list, and the patient's
// portal. Times are instants; the clinic's calendar day and times of day are
// worked out in the professional's zone when a reply is written.
struct DevReservation
{
    QString id;
    QString professionalId;
    // The patient's account, when the patient has one (the portal lists it).
    QString patientUserId;
    // The patient record of the practice.
    QString pacienteId;
    QString clientName;
    qint64 startUtcMs = 0;
    int minutes = 50;
    // 0 request with unpaid deposit, 1 request, 2 confirmed, 3 rejected, 5 cancelled.
    int status = 2;
    int modality = 0;
    int number = 1;
    double price = 0;
    double depositAmount = 0;
    bool isManual = false;
    std::optional<QString> patientNote;
    std::optional<QString> statusMessage;
    int paymentMethod = 0;
    int cadence = 0;
    std::optional<int> seriesWeekday;
    std::optional<QString> seriesId;
    // The staff shape carries "localDate", "localStart" and "localEnd" only when set.
    bool withLocalFields = true;
    // The patient's own list leaves "modalidad" out, as older records do.
    bool listsModality = true;
    qint64 createdUtcMs = 0;

    bool isRequest() const { return status == 0 || status == 1; }
    bool isConfirmed() const { return status == 2 || status == 4; }
    qint64 endUtcMs() const { return startUtcMs + qint64(minutes) * 60'000; }
};

// A patient record of a therapist's practice.
struct DevPaciente
{
    QString id;
    QString professionalId;
    QString nombre;
    QString apellido;
    std::optional<QString> telefono;
    std::optional<QString> email;
    // The patient's own account, when there is one.
    std::optional<QString> userId;
    int modalidadHabitual = 0;
    bool consentimientoNotas = true;
    // The therapist's general note about the patient (markdown) and when it last changed.
    std::optional<QString> notaGeneral;
    qint64 notaGeneralActualizadaMs = 0;
    std::optional<qint64> consentimientoNotasEnMs;
    std::optional<int> duracionSesionMinutos;
    std::optional<double> precioSesion;
    bool whatsAppRecordatoriosOptOut = false;
    // The demo's texts about the patient take his gender (dev_patient_notes.h).
    bool masculino = false;
    int estiloNota = 0;
    std::optional<QString> plantillaNotaId;
    std::optional<QString> plantillaNombre;
    std::optional<QString> marcoTerapeuticoId;
    std::optional<QString> marcoNombre;
    // None: the approach of the therapist's profile.
    std::optional<int> enfoqueTerapeutico;
    // Sessions held before the patient was registered here.
    int sesionesPrevias = 0;
    // The month therapy began, as sent ("2023-04-01"), for a patient without sessions here.
    std::optional<QString> enTerapiaDesde;

    QString nombreCompleto() const { return QStringList({nombre, apellido}).join(QLatin1Char(' ')).trimmed(); }
};

// One weekday of a professional's weekly schedule: 0 Sunday … 6 Saturday,
// ranges as "HH:MM" pairs.
struct DevWeekDay
{
    int dayOfWeek = 0;
    bool enabled = false;
    QList<QPair<QString, QString>> ranges;
};

// The hours of one date set in the availability editor. With `repeatWeekly`
// they also hold for the same weekday of later weeks, until a later date of
// that weekday has hours of its own.
struct DevDayHours
{
    QDate date;
    bool enabled = false;
    bool repeatWeekly = false;
    QStringList hours;
};

// A block of dates without bookings: whole days or a span of each day.
struct DevBlock
{
    QString groupId;
    QString professionalId;
    QDate startDate;
    QDate endDate;
    bool fullDay = true;
    std::optional<QString> fromHHMM;
    std::optional<QString> toHHMM;
    std::optional<QString> reason;
};

// The stand-in back-end's data, in memory. Every table starts seeded with the demo
// practice so the application has something to show; tests add what they need.
// Readers hand out copies, so a handler never holds a reference that a later
// insertion could move.
class DevStore
{
public:
    // Empty until reset() lays the demo data out around `nowUtcMs`.
    explicit DevStore(std::function<qint64()> nowUtcMs);

    // Drops everything and seeds the demo data again.
    void reset();
    // Adds `count` generated patients to the demo therapist's practice, with
    // and without accounts and with assorted note settings.
    void seedCaseload(int count);
    // Off: the practice's seed keeps only its fixed week around the clock, without
    // the sessions laid out relative to today (for tests that pin the week).
    void setSessionsCountedFromToday(bool on) { _sessionsCountedFromToday = on; }
    // On: the demo patient's portal gets its own appointments (one upcoming
    // request, past ones of several states) and an older completed intake;
    // off (the default) for tests that count the practice's requests.
    void setPatientPortalDemo(bool on) { _patientPortalDemo = on; }
    bool patientPortalDemo() const { return _patientPortalDemo; }

    // The store's own lists, read in place: a route that walks one copies
    // nothing (a by-value list detached into a full copy on every walk).
    const QList<DevUser> &users() const { return _users; }
    std::optional<DevUser> userById(const QString &id) const;
    // Sign-in names are the e-mail or the user name, compared without regard to case.
    std::optional<DevUser> userBySignInName(const QString &name) const;
    // Adds an account; an empty id is filled with a new one. Gives the stored account.
    DevUser addUser(DevUser user);
    // Replaces the account with the same id; false when there is none.
    bool updateUser(const DevUser &user);
    bool removeUser(const QString &id);

    static QString newId();

    // The patient side: therapists' public pages, intake forms, patients' care and appointments.
    const QList<DevProfessional> &professionals() const { return _professionals; }
    std::optional<DevProfessional> professionalById(const QString &id) const;
    std::optional<DevProfessional> professionalBySlug(const QString &slug) const;
    // Appends, or inserts at `position` (the directory lists professionals in this order).
    DevProfessional addProfessional(DevProfessional professional, int position = -1);
    bool removeProfessional(const QString &id);
    // Test switch: the country the directory reports for the professional.
    void setProfessionalCountry(const QString &id, const QString &country);
    std::optional<DevIntakeForm> intakeFormById(const QString &id) const;
    // Fills an empty form id and empty question ids.
    DevIntakeForm addIntakeForm(DevIntakeForm form);
    QList<DevIntakeForm> intakeFormsOf(const QString &professionalId) const;
    // Replaces the form with the same id (new questions get ids); false when there is none.
    bool updateIntakeForm(DevIntakeForm &form);
    bool removeIntakeForm(const QString &id);
    // Makes the form the one of its professional's public link.
    void setIntakeFormInLink(const QString &professionalId, const QString &formId);
    const QList<DevIntakeAnswer> &intakeAnswers() const { return _intakeAnswers; }
    DevIntakeAnswer addIntakeAnswer(DevIntakeAnswer answer);
    int intakeAnswerCount(const QString &formId) const;
    std::optional<DevPatientCare> careOf(const QString &patientUserId) const;
    // Replaces the patient's care (one therapist per patient).
    void setCare(const DevPatientCare &care);
    // The reservations of a patient's account.
    QList<DevReservation> appointmentsOf(const QString &patientUserId) const;

    // The server clock the demo week is laid out around (the server sets it).
    void setClock(std::function<qint64()> nowUtcMs) { _nowUtcMs = std::move(nowUtcMs); }
    qint64 nowUtcMs() const { return _nowUtcMs(); }
    // Called after every seeding (the server lays out its recorded sessions).
    void setSeedListener(std::function<void()> listener) { _seedListener = std::move(listener); }
    // Called with the id of each reservation updateReservation changed.
    void setReservationListener(std::function<void(const QString &)> listener)
    {
        _reservationListener = std::move(listener);
    }
    // The recorded sessions the store's long histories are written into (the server's).
    void setRecordings(DevSessions *recordings) { _recordings = recordings; }
    // Adds `patient` (to the demo practice when it names no professional) with
    // a long history for timing runs: `sessions` weekly recorded sessions up
    // to last week, each with its summary, three milestones and a finished
    // note of about 3 KB. Gives the stored patient.
    DevPaciente seedLongHistory(DevPaciente patient, int sessions);
    // Numbers the sessions of a patient (every patient when empty) in the
    // order they happen, after the sessions held before the patient was
    // registered: each confirmed appointment, the recorded sessions of that
    // appointment with it, and each session recorded without an appointment.
    void numberSessions(const QString &pacienteId = {});
    // Sessions the patient has held: those before registering and those
    // recorded here (test recordings aside). The next session is one more.
    int sessionsHeld(const DevPaciente &paciente) const;

    // Whether a session of `minutes` from `startUtcMs` fits the practice: on a
    // day its week opens (inside its hours when `withinHours`, else from its
    // opening to midnight), outside its blocks, and clear of every other
    // appointment and request (`except` aside) and of every recording made
    // without an appointment.
    bool isFreeForSession(const QString &professionalId, qint64 startUtcMs, int minutes, bool withinHours,
                          const QString &except = {}) const;
    // The first start from `wantedUtcMs` on the quarter hours after it (before
    // it when `earlier`) where such a session fits; `wantedUtcMs` when none
    // does within three weeks.
    qint64 freeStart(const QString &professionalId, qint64 wantedUtcMs, int minutes, bool earlier,
                     bool withinHours) const;

    // Reservations of both sides. addReservation fills an empty id and creation time.
    const QList<DevReservation> &reservations() const { return _reservations; }
    std::optional<DevReservation> reservationById(const QString &id) const;
    DevReservation addReservation(DevReservation reservation);
    // Replaces the reservation with the same id and numbers its patient's
    // sessions again; false when there is none.
    bool updateReservation(const DevReservation &reservation);
    // The newest creation time of a booking request of the professional, or 0.
    qint64 lastRequestUtcMs(const QString &professionalId) const;

    // Patient records.
    QList<DevPaciente> pacientesOf(const QString &professionalId) const;
    std::optional<DevPaciente> pacienteById(const QString &id) const;
    DevPaciente addPaciente(DevPaciente paciente);
    // Replaces the record with the same id; false when there is none.
    bool updatePaciente(const DevPaciente &paciente);

    // Availability: weekly schedule, per-date hours, blocks, booking settings.
    const QList<DevWeekDay> &weeklySchedule(const QString &professionalId) const;
    void setWeeklySchedule(const QString &professionalId, QList<DevWeekDay> days);
    const QList<DevDayHours> &dayHours(const QString &professionalId) const;
    void setDayHours(const QString &professionalId, const DevDayHours &hours);
    QList<DevBlock> blocksOf(const QString &professionalId) const;
    DevBlock addBlock(DevBlock block);
    bool removeBlock(const QString &groupId);
    nlohmann::ordered_json bookingSettings(const QString &professionalId) const;
    void setBookingSettings(const QString &professionalId, const nlohmann::ordered_json &settings);
    // The Mercado Pago link of a professional (the reply object of "/api/mp/link").
    nlohmann::ordered_json mpLink(const QString &professionalId) const;
    // A user's notification preferences as last sent, or none before any.
    std::optional<nlohmann::ordered_json> notificationPreferences(const QString &userId) const;
    void setNotificationPreferences(const QString &userId, const nlohmann::ordered_json &preferences);
    void setMpLink(const QString &professionalId, const nlohmann::ordered_json &link);
    // The professional record of an account, or none.
    std::optional<DevProfessional> professionalOfUser(const QString &userId) const;

private:
    void seedDemoData();
    void seedPatientSide();
    void seedPractice();
    void seedChatPatients(qsizetype before);
    void seedIntakeForms();
    void seedPatientPortalDemo();

    bool _sessionsCountedFromToday = true;
    bool _patientPortalDemo = false;

    QList<DevUser> _users;
    QList<DevProfessional> _professionals;
    QList<DevIntakeForm> _intakeForms;
    QList<DevIntakeAnswer> _intakeAnswers;
    QList<DevPatientCare> _care;
    QList<DevReservation> _reservations;
    QList<DevPaciente> _pacientes;
    QHash<QString, QList<DevWeekDay>> _weekly;
    QHash<QString, QList<DevDayHours>> _dayHours;
    QList<DevBlock> _blocks;
    QHash<QString, nlohmann::ordered_json> _bookingSettings;
    QHash<QString, nlohmann::ordered_json> _mpLinks;
    QHash<QString, nlohmann::ordered_json> _notificationPreferences;
    std::function<qint64()> _nowUtcMs;
    std::function<void()> _seedListener;
    std::function<void(const QString &)> _reservationListener;
    DevSessions *_recordings = nullptr;
};
