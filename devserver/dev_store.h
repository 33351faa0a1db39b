#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
};

// An intake form of a therapist: its questions as texts (free-text answers).
struct DevIntakeForm
{
    QString id;
    QString professionalId;
    QString nombre;
    QString descripcion;
    QStringList preguntas;
};

// A patient's place in a practice: the therapist and whether the intake was sent.
struct DevPatientCare
{
    QString patientUserId;
    QString professionalId;
    bool intakeCompleted = false;
};

// An appointment as the patient portal lists it.
struct DevPortalAppointment
{
    QString id;
    QString patientUserId;
    QString professionalId;
    qint64 startUtcMs = 0;
    int minutes = 50;
    int status = 2; // confirmed
    int modality = 0;
    int number = 1;
};

// The stand-in back-end's data, in memory. Every table starts seeded with the demo
// practice so the application has something to show; tests add what they need.
// Readers hand out copies, so a handler never holds a reference that a later
// insertion could move.
class DevStore
{
public:
    DevStore();

    // Drops everything and seeds the demo data again.
    void reset();

    QList<DevUser> users() const { return _users; }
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
    QList<DevProfessional> professionals() const { return _professionals; }
    std::optional<DevProfessional> professionalById(const QString &id) const;
    std::optional<DevProfessional> professionalBySlug(const QString &slug) const;
    DevProfessional addProfessional(DevProfessional professional);
    std::optional<DevIntakeForm> intakeFormById(const QString &id) const;
    DevIntakeForm addIntakeForm(DevIntakeForm form);
    std::optional<DevPatientCare> careOf(const QString &patientUserId) const;
    // Replaces the patient's care (one therapist per patient).
    void setCare(const DevPatientCare &care);
    QList<DevPortalAppointment> appointmentsOf(const QString &patientUserId) const;
    DevPortalAppointment addAppointment(DevPortalAppointment appointment);

private:
    void seedDemoData();
    void seedPatientSide();

    QList<DevUser> _users;
    QList<DevProfessional> _professionals;
    QList<DevIntakeForm> _intakeForms;
    QList<DevPatientCare> _care;
    QList<DevPortalAppointment> _appointments;
};
