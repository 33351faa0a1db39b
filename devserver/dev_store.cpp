#include "dev_store.h"

#include <QDateTime>
#include <QUuid>

DevStore::DevStore()
{
    seedDemoData();
}

void DevStore::reset()
{
    _users.clear();
    _professionals.clear();
    _intakeForms.clear();
    _care.clear();
    _appointments.clear();
    seedDemoData();
}

void DevStore::seedDemoData()
{
    DevUser therapist;
    therapist.id = QString::fromLatin1(devdemo::therapistId);
    therapist.userName = QString::fromLatin1(devdemo::therapistUserName);
    therapist.name = QStringLiteral("Lucía");
    therapist.surname = QStringLiteral("Fernández");
    therapist.email = QString::fromLatin1(devdemo::therapistEmail);
    therapist.password = QString::fromLatin1(devdemo::password);
    therapist.phoneNumber = QStringLiteral("+598 99 123 456");
    therapist.roles = {QString::fromLatin1(devdemo::therapistRole)};
    therapist.reviewStatus = QStringLiteral("approved");
    _users.append(therapist);

    DevUser patient;
    patient.id = QString::fromLatin1(devdemo::patientId);
    patient.userName = QString::fromLatin1(devdemo::patientUserName);
    patient.name = QStringLiteral("Martín");
    patient.surname = QStringLiteral("Pereira");
    patient.email = QString::fromLatin1(devdemo::patientEmail);
    patient.password = QString::fromLatin1(devdemo::password);
    patient.phoneNumber = QStringLiteral("+598 98 765 432");
    patient.roles = {QString::fromLatin1(devdemo::patientRole)};
    _users.append(patient);

    seedPatientSide();
}

void DevStore::seedPatientSide()
{
    const QString therapistRole = QString::fromLatin1(devdemo::therapistRole);
    const QString patientRole = QString::fromLatin1(devdemo::patientRole);
    const auto account = [this](const char *email, const QString &name, const QString &surname, QStringList roles,
                                const QString &reviewStatus, bool needsRoleChoice = false) {
        DevUser user;
        user.email = QString::fromLatin1(email);
        user.userName = user.email.section(QLatin1Char('@'), 0, 0);
        user.name = name;
        user.surname = surname;
        user.password = QString::fromLatin1(devdemo::password);
        user.roles = std::move(roles);
        user.reviewStatus = reviewStatus;
        user.needsRoleChoice = needsRoleChoice;
        return addUser(user);
    };
    account(devdemo::reviewTherapistEmail, QStringLiteral("Sofía"), QStringLiteral("Álvarez"), {therapistRole},
            QStringLiteral("pending"));
    account(devdemo::rejectedTherapistEmail, QStringLiteral("Diego"), QStringLiteral("Suárez"), {therapistRole},
            QStringLiteral("rejected"));
    account(devdemo::newAccountEmail, QStringLiteral("Valentina"), QStringLiteral("Rodríguez"), {patientRole}, {},
            true);
    account(devdemo::unassignedPatientEmail, QStringLiteral("Joaquín"), QStringLiteral("Silva"), {patientRole}, {});
    const DevUser pending =
        account(devdemo::pendingIntakePatientEmail, QStringLiteral("Camila"), QStringLiteral("Núñez"), {patientRole}, {});

    DevProfessional lucia;
    lucia.id = QString::fromLatin1(devdemo::professionalId);
    lucia.userId = QString::fromLatin1(devdemo::therapistId);
    lucia.practiceId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b6001");
    lucia.slug = QString::fromLatin1(devdemo::professionalSlug);
    lucia.name = QStringLiteral("Lucía Fernández");
    lucia.timeZoneId = QStringLiteral("America/Montevideo");
    lucia.specialty = QStringLiteral("Psicología clínica");
    lucia.intakeFormId = QString::fromLatin1(devdemo::intakeFormId);
    addProfessional(lucia);

    DevIntakeForm form;
    form.id = lucia.intakeFormId;
    form.professionalId = lucia.id;
    form.nombre = QStringLiteral("Primera consulta");
    form.descripcion = QStringLiteral("Unas preguntas para conocerte antes de la primera sesión.");
    form.preguntas = {QStringLiteral("¿Qué te trae a consulta?"), QStringLiteral("¿Hiciste terapia antes?")};
    addIntakeForm(form);

    // Martín: intake sent, one appointment. Camila: the therapist is hers, the intake is not sent yet.
    setCare({QString::fromLatin1(devdemo::patientId), lucia.id, true});
    setCare({pending.id, lucia.id, false});
    DevPortalAppointment first;
    first.id = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7001");
    first.patientUserId = QString::fromLatin1(devdemo::patientId);
    first.professionalId = lucia.id;
    first.startUtcMs = QDateTime(QDate(2026, 1, 15), QTime(13, 0), Qt::UTC).toMSecsSinceEpoch();
    addAppointment(first);
}

std::optional<DevUser> DevStore::userById(const QString &id) const
{
    for (const DevUser &user : _users) {
        if (user.id == id)
            return user;
    }
    return std::nullopt;
}

std::optional<DevUser> DevStore::userBySignInName(const QString &name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const DevUser &user : _users) {
        if (user.email.compare(wanted, Qt::CaseInsensitive) == 0
            || user.userName.compare(wanted, Qt::CaseInsensitive) == 0)
            return user;
    }
    return std::nullopt;
}

DevUser DevStore::addUser(DevUser user)
{
    if (user.id.isEmpty())
        user.id = newId();
    _users.append(user);
    return user;
}

bool DevStore::updateUser(const DevUser &user)
{
    for (DevUser &stored : _users) {
        if (stored.id == user.id) {
            stored = user;
            return true;
        }
    }
    return false;
}

bool DevStore::removeUser(const QString &id)
{
    return _users.removeIf([&](const DevUser &user) { return user.id == id; }) > 0;
}

QString DevStore::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<DevProfessional> DevStore::professionalById(const QString &id) const
{
    for (const DevProfessional &professional : _professionals)
        if (professional.id == id)
            return professional;
    return std::nullopt;
}

std::optional<DevProfessional> DevStore::professionalBySlug(const QString &slug) const
{
    for (const DevProfessional &professional : _professionals)
        if (!slug.isEmpty() && professional.slug.compare(slug, Qt::CaseInsensitive) == 0)
            return professional;
    return std::nullopt;
}

DevProfessional DevStore::addProfessional(DevProfessional professional)
{
    if (professional.id.isEmpty())
        professional.id = newId();
    _professionals.append(professional);
    return professional;
}

std::optional<DevIntakeForm> DevStore::intakeFormById(const QString &id) const
{
    for (const DevIntakeForm &form : _intakeForms)
        if (form.id == id)
            return form;
    return std::nullopt;
}

DevIntakeForm DevStore::addIntakeForm(DevIntakeForm form)
{
    if (form.id.isEmpty())
        form.id = newId();
    _intakeForms.append(form);
    return form;
}

std::optional<DevPatientCare> DevStore::careOf(const QString &patientUserId) const
{
    for (const DevPatientCare &care : _care)
        if (care.patientUserId == patientUserId)
            return care;
    return std::nullopt;
}

void DevStore::setCare(const DevPatientCare &care)
{
    _care.removeIf([&](const DevPatientCare &stored) { return stored.patientUserId == care.patientUserId; });
    _care.append(care);
}

QList<DevPortalAppointment> DevStore::appointmentsOf(const QString &patientUserId) const
{
    QList<DevPortalAppointment> found;
    for (const DevPortalAppointment &appointment : _appointments)
        if (appointment.patientUserId == patientUserId)
            found.append(appointment);
    return found;
}

DevPortalAppointment DevStore::addAppointment(DevPortalAppointment appointment)
{
    if (appointment.id.isEmpty())
        appointment.id = newId();
    _appointments.append(appointment);
    return appointment;
}
