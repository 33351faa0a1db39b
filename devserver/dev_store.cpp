#include "dev_store.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

// The clock is kept as a function and called each time a time is needed, so a test clock that
// moves is followed. It must be callable: an empty std::function throws when called.
DevStore::DevStore(std::function<qint64()> nowUtcMs) : _nowUtcMs(std::move(nowUtcMs)) {}

// Only the tables are emptied. The clock, both listeners, the recordings pointer and the demo
// switches stay as set, so a switch changed beforehand takes effect in the seeding that follows. A
// new table has to be cleared here too, or its old rows survive beside the fresh seed.
void DevStore::reset()
{
    _users.clear();
    _professionals.clear();
    _intakeForms.clear();
    _intakeAnswers.clear();
    _care.clear();
    _reservations.clear();
    _pacientes.clear();
    _weekly.clear();
    _dayHours.clear();
    _blocks.clear();
    _bookingSettings.clear();
    _mpLinks.clear();
    _notificationPreferences.clear();
    seedDemoData();
}

// The two main accounts come first with fixed ids, because the later steps refer to them by those
// ids.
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
    seedPractice();
    seedIntakeForms();
    if (_patientPortalDemo)
        seedPatientPortalDemo();
    // The listener adds the recorded sessions, so it has to run before the numbering below, which
    // counts them together with the appointments.
    if (_seedListener)
        _seedListener();
    // Called without a patient, so every patient is numbered, once all appointments and recordings
    // are in place.
    numberSessions();
}

void DevStore::seedPatientSide()
{
    const QString therapistRole = QString::fromLatin1(devdemo::therapistRole);
    const QString patientRole = QString::fromLatin1(devdemo::patientRole);
    // Builds an account with the shared demo password and a user name cut from the e-mail before
    // the "@", such as "sin.terapeuta". The id is left empty, so addUser creates one and it
    // differs after each reset; code that needs it must use the returned copy.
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
    // The returned copy is kept for its generated id, which links her professional record to this
    // account below.
    const DevUser sofia = account(devdemo::reviewTherapistEmail, QStringLiteral("Sofía"), QStringLiteral("Álvarez"),
                                  {therapistRole}, QStringLiteral("pending"));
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

    // Her application is in review: her professional record has no public slug.
    DevProfessional sofiaProfile;
    sofiaProfile.id = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b4002");
    sofiaProfile.userId = sofia.id;
    sofiaProfile.practiceId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b6002");
    sofiaProfile.name = QStringLiteral("Sofía Álvarez");
    sofiaProfile.timeZoneId = QStringLiteral("America/Montevideo");
    sofiaProfile.specialty = QStringLiteral("Psicología clínica");
    addProfessional(sofiaProfile);

    // Her intake forms and their answers are seeded after the practice (seedIntakeForms).

    // Martín: intake sent (his sessions are the practice's, seedPractice). Camila: the therapist is hers, the intake is not sent yet.
    setCare({QString::fromLatin1(devdemo::patientId), lucia.id, true});
    // False marks the intake as still to be sent, while the care entry itself already ties her to
    // the therapist.
    setCare({pending.id, lucia.id, false});
}

std::optional<DevUser> DevStore::userById(const QString &id) const
{
    for (const DevUser &user : _users) {
        if (user.id == id)
            return user;
    }
    return std::nullopt;
}

// The name is trimmed first, so " DEMO " finds the user name "demo". A blank name is refused up
// front, since it would otherwise equal the empty e-mail or user name of an account that lacks
// one. E-mail and user name are tested together for each account, so the earliest account matching
// either one wins.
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

// The whole record is replaced, not merged: a field left at its default overwrites the stored
// value. Start from a copy given by a lookup and change only what is needed.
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

// Only the account goes. Care, reservations, patient records and any professional profile that
// carry its id are left as they are.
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

// The empty check matters because a professional in review has no slug; without it an empty
// request would match that record.
std::optional<DevProfessional> DevStore::professionalBySlug(const QString &slug) const
{
    for (const DevProfessional &professional : _professionals)
        if (!slug.isEmpty() && professional.slug.compare(slug, Qt::CaseInsensitive) == 0)
            return professional;
    return std::nullopt;
}

DevProfessional DevStore::addProfessional(DevProfessional professional, int position)
{
    if (professional.id.isEmpty())
        professional.id = newId();
    // Only a position of an existing entry inserts. With two professionals stored, 0 and 1 insert
    // before the first and second, while 2 or the default -1 append.
    if (position >= 0 && position < _professionals.size())
        _professionals.insert(position, professional);
    else
        _professionals.append(professional);
    return professional;
}

bool DevStore::removeProfessional(const QString &id)
{
    return _professionals.removeIf([&](const DevProfessional &professional) { return professional.id == id; }) > 0;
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
    // Ids are filled in before the form is stored, so the stored and the returned form carry the
    // same question ids.
    for (DevIntakeQuestion &question : form.preguntas)
        if (question.id.isEmpty())
            question.id = newId();
    _intakeForms.append(form);
    return form;
}

QList<DevIntakeForm> DevStore::intakeFormsOf(const QString &professionalId) const
{
    QList<DevIntakeForm> forms;
    for (const DevIntakeForm &form : _intakeForms)
        if (form.professionalId == professionalId)
            forms.append(form);
    return forms;
}

// Questions that already have an id keep it, so earlier answers still match through their
// preguntaId. Ids for new questions are written into the caller's form as well, which can then be
// sent back as the reply. An unknown form is left untouched.
bool DevStore::updateIntakeForm(DevIntakeForm &form)
{
    for (DevIntakeForm &stored : _intakeForms) {
        if (stored.id != form.id)
            continue;
        for (DevIntakeQuestion &question : form.preguntas)
            if (question.id.isEmpty())
                question.id = newId();
        stored = form;
        return true;
    }
    return false;
}

bool DevStore::removeIntakeForm(const QString &id)
{
    return _intakeForms.removeIf([&](const DevIntakeForm &form) { return form.id == id; }) > 0;
}

// Replaces the previous choice, since a professional holds a single form id. The form is not
// looked up, and an unknown professional changes nothing.
void DevStore::setIntakeFormInLink(const QString &professionalId, const QString &formId)
{
    for (DevProfessional &professional : _professionals)
        if (professional.id == professionalId)
            professional.intakeFormId = formId;
}

DevIntakeAnswer DevStore::addIntakeAnswer(DevIntakeAnswer answer)
{
    if (answer.id.isEmpty())
        answer.id = newId();
    _intakeAnswers.append(answer);
    return answer;
}

// Counts completed intakes, not answered questions: one intake with ten answers adds 1.
int DevStore::intakeAnswerCount(const QString &formId) const
{
    int count = 0;
    for (const DevIntakeAnswer &answer : _intakeAnswers)
        count += answer.formularioId == formId ? 1 : 0;
    return count;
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
    // Removing before appending keeps one entry per patient, which careOf relies on because it
    // returns the first it finds.
    _care.removeIf([&](const DevPatientCare &stored) { return stored.patientUserId == care.patientUserId; });
    _care.append(care);
}

// Reservations of patients without an account have an empty patientUserId, so an empty argument
// must give an empty list instead of all of those.
QList<DevReservation> DevStore::appointmentsOf(const QString &patientUserId) const
{
    QList<DevReservation> found;
    for (const DevReservation &reservation : _reservations)
        if (!patientUserId.isEmpty() && reservation.patientUserId == patientUserId)
            found.append(reservation);
    return found;
}

std::optional<DevReservation> DevStore::reservationById(const QString &id) const
{
    for (const DevReservation &reservation : _reservations)
        if (reservation.id == id)
            return reservation;
    return std::nullopt;
}

// A creation time of 0 means unset and takes the clock's time; any other value is kept, which lets
// a caller place a reservation in the past. Unlike updateReservation, this neither numbers the
// patient's sessions nor calls the listener, so the number stays as given until numberSessions
// runs.
DevReservation DevStore::addReservation(DevReservation reservation)
{
    if (reservation.id.isEmpty())
        reservation.id = newId();
    if (reservation.createdUtcMs == 0)
        reservation.createdUtcMs = _nowUtcMs();
    _reservations.append(reservation);
    return reservation;
}

bool DevStore::updateReservation(const DevReservation &reservation)
{
    for (DevReservation &stored : _reservations) {
        if (stored.id == reservation.id) {
            stored = reservation;
            // A confirmed, moved or cancelled appointment changes the order
            // of the patient's sessions.
            if (!reservation.pacienteId.isEmpty())
                numberSessions(reservation.pacienteId);
            // Called after storing and numbering, so a listener that looks the id up reads the
            // final record. The caller's own copy may hold an outdated session number by now.
            if (_reservationListener)
                _reservationListener(reservation.id);
            // Leaving at once also means the loop does not go on over the list after the listener
            // has run.
            return true;
        }
    }
    return false;
}

// Only reservations still in a request state count, so the result can go back: with requests
// created at 100 and 200, it is 200, and 100 once the second is confirmed.
qint64 DevStore::lastRequestUtcMs(const QString &professionalId) const
{
    qint64 last = 0;
    for (const DevReservation &reservation : _reservations)
        if (reservation.professionalId == professionalId && reservation.isRequest())
            last = std::max(last, reservation.createdUtcMs);
    return last;
}

QList<DevPaciente> DevStore::pacientesOf(const QString &professionalId) const
{
    QList<DevPaciente> found;
    for (const DevPaciente &paciente : _pacientes)
        if (paciente.professionalId == professionalId)
            found.append(paciente);
    return found;
}

std::optional<DevPaciente> DevStore::pacienteById(const QString &id) const
{
    for (const DevPaciente &paciente : _pacientes)
        if (paciente.id == id)
            return paciente;
    return std::nullopt;
}

DevPaciente DevStore::addPaciente(DevPaciente paciente)
{
    if (paciente.id.isEmpty())
        paciente.id = newId();
    _pacientes.append(paciente);
    return paciente;
}

// Does not number sessions again; after a change to sesionesPrevias, numberSessions has to be
// called for the new offset to show.
bool DevStore::updatePaciente(const DevPaciente &paciente)
{
    for (DevPaciente &stored : _pacientes) {
        if (stored.id == paciente.id) {
            stored = paciente;
            return true;
        }
    }
    return false;
}

// The shared empty list gives an unknown professional a reference that outlives the call. A
// reference to a stored schedule should not be kept across setWeeklySchedule, which can replace or
// move it.
const QList<DevWeekDay> &DevStore::weeklySchedule(const QString &professionalId) const
{
    static const QList<DevWeekDay> none;
    const auto found = _weekly.constFind(professionalId);
    return found == _weekly.cend() ? none : *found;
}

const QList<DevDayHours> &DevStore::dayHours(const QString &professionalId) const
{
    static const QList<DevDayHours> none;
    const auto found = _dayHours.constFind(professionalId);
    return found == _dayHours.cend() ? none : *found;
}

void DevStore::setWeeklySchedule(const QString &professionalId, QList<DevWeekDay> days)
{
    _weekly.insert(professionalId, std::move(days));
}

// Keeps one entry per date, in ascending order: setting the 10th, then the 3rd, then the 10th
// again leaves the 3rd and the newer 10th. The first call for a professional creates the list.
void DevStore::setDayHours(const QString &professionalId, const DevDayHours &hours)
{
    QList<DevDayHours> &dates = _dayHours[professionalId];
    dates.removeIf([&](const DevDayHours &stored) { return stored.date == hours.date; });
    dates.append(hours);
    std::sort(dates.begin(), dates.end(), [](const DevDayHours &a, const DevDayHours &b) { return a.date < b.date; });
}

QList<DevBlock> DevStore::blocksOf(const QString &professionalId) const
{
    QList<DevBlock> found;
    for (const DevBlock &block : _blocks)
        if (block.professionalId == professionalId)
            found.append(block);
    return found;
}

DevBlock DevStore::addBlock(DevBlock block)
{
    if (block.groupId.isEmpty())
        block.groupId = newId();
    _blocks.append(block);
    return block;
}

// Removes every block that shares the group id, so blocks added with the same one go together.
bool DevStore::removeBlock(const QString &groupId)
{
    return _blocks.removeIf([&](const DevBlock &block) { return block.groupId == groupId; }) > 0;
}

// Without stored settings the result is an empty object, not null, so callers get an object to
// read keys from.
nlohmann::ordered_json DevStore::bookingSettings(const QString &professionalId) const
{
    return _bookingSettings.value(professionalId, nlohmann::ordered_json::object());
}

void DevStore::setBookingSettings(const QString &professionalId, const nlohmann::ordered_json &settings)
{
    _bookingSettings.insert(professionalId, settings);
}

// None means nothing was ever sent, which differs from an empty object that was sent and stored.
std::optional<nlohmann::ordered_json> DevStore::notificationPreferences(const QString &userId) const
{
    const auto it = _notificationPreferences.constFind(userId);
    if (it == _notificationPreferences.cend())
        return std::nullopt;
    return *it;
}

void DevStore::setNotificationPreferences(const QString &userId, const nlohmann::ordered_json &preferences)
{
    _notificationPreferences.insert(userId, preferences);
}

nlohmann::ordered_json DevStore::mpLink(const QString &professionalId) const
{
    if (const auto found = _mpLinks.constFind(professionalId); found != _mpLinks.constEnd())
        return *found;
    // The unlinked reply is built on each call and not stored. Its unknown values are written as
    // explicit nulls, so the keys are present before any link is set.
    return nlohmann::ordered_json{{"isLinked", false},
                                  {"status", nullptr},
                                  {"mpUserId", nullptr},
                                  {"accessExpiresAt", nullptr},
                                  {"revokedAt", nullptr},
                                  {"isBusinessAccount", false},
                                  {"canChangeCollectionMode", false},
                                  {"collectorProfessionalId", nullptr},
                                  {"collectionMode", "professional"}};
}

void DevStore::setMpLink(const QString &professionalId, const nlohmann::ordered_json &link)
{
    _mpLinks.insert(professionalId, link);
}

// The empty check keeps an empty user id from matching a professional that has no account.
std::optional<DevProfessional> DevStore::professionalOfUser(const QString &userId) const
{
    for (const DevProfessional &professional : _professionals)
        if (!userId.isEmpty() && professional.userId == userId)
            return professional;
    return std::nullopt;
}

void DevStore::setProfessionalCountry(const QString &id, const QString &country)
{
    for (DevProfessional &professional : _professionals)
        if (professional.id == id)
            professional.country = country;
}
