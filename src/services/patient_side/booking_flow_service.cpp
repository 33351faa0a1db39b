/*
 * Turns the address the application was opened with into a form id and a slug, and uses them to
 * load a therapist, a form and the patient's data into public fields that the screens read. The
 * address goes through one reader for both the yes-or-no test and the capture. A load asks for the
 * portal first and resolves the held target through the public intake context when the portal
 * fails or names no therapist. Drafts of the answers are saved, read and removed per signed-in
 * account through a store looked up in the locator. Each coroutine that waits takes a guard first
 * and checks it before touching fields again, since the service may be destroyed meanwhile.
 */
#include "services/patient_side/booking_flow_service.h"

#include "core/clock.h"
#include "core/http_failure.h"
#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/intake_draft_store.h"
#include "services/session/auth_service.h"
#include "text/initials.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Words that name the application's own pages rather than a therapist.
bool isReservedWord(const QString &segment)
{
    // The empty string is listed too, so an empty segment never counts as a slug. The lookup
    // lower-cases its input, so entries must be written in lower case to match.
    static const QStringList reserved = {QString(),           QStringLiteral("app"),    QStringLiteral("login"),
                                         QStringLiteral("today"), QStringLiteral("intake"), QStringLiteral("agenda"),
                                         QStringLiteral("more"),  QStringLiteral("patients"),
                                         QStringLiteral("settings")};
    return reserved.contains(segment.toLower());
}

// One query string, decoded as forms are ("+" is a space).
class QueryText
{
public:
    explicit QueryText(const QString &encoded)
    {
        // Splitting comes before decoding, so an encoded "&" or "=" inside a value does not cut
        // it. Empty parts are skipped: "a=1&&b=2" gives two pairs.
        for (const QString &pair : encoded.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Only the first "=" separates: "slug=a=b" gives the key "slug" and the value "a=b". A
            // key with no "=" is still recorded, with an empty value, so it counts as present.
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString key = decode(equals < 0 ? pair : pair.left(equals));
            const QString value = equals < 0 ? QString() : decode(pair.mid(equals + 1));
            _pairs.append({key, value});
        }
    }

    // Present even when empty; the last occurrence of a key counts.
    std::optional<QString> value(const QString &key) const
    {
        // Walks backwards so that the later duplicate is met first: "formId=1&formId=2" answers
        // "2".
        for (qsizetype i = _pairs.size() - 1; i >= 0; --i)
            if (_pairs[i].first == key)
                return _pairs[i].second;
        return std::nullopt;
    }

private:
    static QString decode(QString text)
    {
        // Has to run before the percent-decoding, or a literal plus sent as "%2B" would turn into
        // a space. "a+b%2Bc" becomes "a b+c".
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(text.toUtf8());
    }

    QList<QPair<QString, QString>> _pairs;
};

// Every place a launch or sign-in address can name an intake target, read the
// same way for the test and for the capture.
struct IntakeTargetParts {
    std::optional<QString> formId;       // query, then fragment query; first present wins
    std::optional<QString> querySlug;    // query, then fragment query
    std::optional<QString> pathFormId;   // "intake/<id>", also under "app"
    std::optional<QString> pathSlug;     // a single non-reserved path segment
    std::optional<QString> fragmentSlug; // a single fragment segment, no page name
};

// Splits the address while it is still encoded and decodes each piece afterwards, so an encoded
// "/" or "&" stays inside its segment or value. It only gathers candidates; which one wins between
// query, path and fragment is decided by the callers.
IntakeTargetParts readIntakeTarget(const QUrl &uri)
{
    IntakeTargetParts parts;
    const QueryText query(uri.query(QUrl::FullyEncoded));
    const QString fragment = uri.fragment(QUrl::FullyEncoded);
    const qsizetype fragmentQueryAt = fragment.indexOf(QLatin1Char('?'));
    // For the fragment "/x?formId=7" the "?" is at 2, so the text from 3 on, "formId=7", is read
    // as a query. Without a "?" the query is empty and has no keys.
    const QueryText fragmentQuery(fragmentQueryAt < 0 ? QString() : fragment.mid(fragmentQueryAt + 1));

    // The order tried is "formId" then "formularioId" in the query, then both in the fragment's
    // query. A key that is present but empty also stops the search.
    for (const auto *source : {&query, &fragmentQuery}) {
        for (const char *key : {"formId", "formularioId"}) {
            if (!parts.formId)
                parts.formId = source->value(QLatin1String(key));
        }
    }
    parts.querySlug = query.value(QStringLiteral("slug"));
    if (!parts.querySlug)
        parts.querySlug = fragmentQuery.value(QStringLiteral("slug"));

    QStringList segments;
    for (const QString &segment : uri.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QUrl::fromPercentEncoding(segment.toUtf8());
    segments.removeAll(QString());
    // Drops one leading "app", in any case, so "/app/intake/42" and "/intake/42" read the same.
    if (!segments.isEmpty() && segments.first().toLower() == QLatin1String("app"))
        segments.removeFirst();
    // "intake" is matched in lower case only, and segments after the id are ignored:
    // "/intake/42/x" gives 42. "/intake" alone falls to the second branch, where the reserved
    // words refuse it.
    if (segments.size() >= 2 && segments.first() == QLatin1String("intake"))
        parts.pathFormId = segments.at(1);
    else if (segments.size() == 1 && !isReservedWord(segments.first()))
        parts.pathSlug = segments.first();

    if (!fragment.isEmpty()) {
        const QString fragmentPath = fragmentQueryAt < 0 ? fragment : fragment.left(fragmentQueryAt);
        QStringList pieces;
        for (const QString &piece : fragmentPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            pieces << QUrl::fromPercentEncoding(piece.toUtf8());
        pieces.removeAll(QString());
        // A lone piece ending in "-view" is taken as a page name, not a slug. "#maria?formId=7"
        // gives the slug "maria", because the query part was cut off first.
        if (pieces.size() == 1 && !pieces.first().toLower().endsWith(QLatin1String("-view"))
            && !isReservedWord(pieces.first()))
            parts.fragmentSlug = pieces.first();
    }
    return parts;
}

QString untilFirstSpace(const QString &text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
}

} // namespace

BookingFlowService::BookingFlowService() = default;

// Keeps the address of the clock, not a copy, so the clock must outlive this service.
BookingFlowService::BookingFlowService(const core::Clock &clock) : _clock(&clock)
{
}

BookingFlowService::~BookingFlowService() = default;

void BookingFlowService::setPatientName(const QString &name, const QString &surname)
{
    // Equal values return early, so the signal fires only on a real change. Both fields are
    // written before it is emitted, so a listener never sees a new name beside an old surname.
    if (name == patientName && surname == patientSurname)
        return;
    patientName = name;
    patientSurname = surname;
    emit patientNameChanged();
}

bool BookingFlowService::uriCarriesIntakeTarget(const QUrl &uri)
{
    const IntakeTargetParts parts = readIntakeTarget(uri);
    if (parts.formId && !parts.formId->isEmpty())
        return true;
    if (parts.querySlug && !parts.querySlug->isEmpty() && parts.querySlug->toLower() != QLatin1String("app"))
        return true;
    return parts.pathFormId || parts.pathSlug || (parts.fragmentSlug && !parts.fragmentSlug->isEmpty());
}

core::Task<> BookingFlowService::captureInitialUri(QUrl uri)
{
    const IntakeTargetParts parts = readIntakeTarget(uri);
    if (parts.formId)
        formId = parts.formId;
    else if (parts.pathFormId)
        formId = parts.pathFormId;

    // One source is used, in the order query, path, fragment. When the address names none, the
    // slug already held stays.
    if (parts.querySlug)
        slug = *parts.querySlug;
    else if (parts.pathSlug)
        slug = *parts.pathSlug;
    else if (parts.fragmentSlug)
        slug = *parts.fragmentSlug;
    // The reader already refuses "app" as a path or fragment slug, so this matters for one given
    // in the query, such as "?slug=app".
    if (slug.toLower() == QLatin1String("app"))
        slug.clear();
    co_return;
}

void BookingFlowService::clearSessionState()
{
    professional.reset();
    slug.clear();
    formId.reset();
    // Goes through the setter so that screens showing the old name are told. Listeners run at this
    // point, before the fields below have been cleared.
    setPatientName(QString(), QString());
    patientPhone.reset();
    patientEmail.reset();
    form.reset();
    answers.clear();
    currentReservation.reset();
    hasCompletedIntake = false;
    completedIntake.reset();
    reservations = {};
    rescheduleTarget.reset();
    bookingAnother = false;
    chatMessages.clear();
    // Lets a draft be restored again for whoever signs in next. The stored draft itself is not
    // removed here; that is the work of forgetIntakeDraft.
    _intakeTouched = false;
    _portalLoadFailure = nullptr;
    _intakeLinkLoadFailure = nullptr;
}

// ---- The intake answers kept on this computer ----------------------------------------

std::optional<QString> BookingFlowService::signedInAccount()
{
    // Without a registered AuthService the service behaves as if nobody were signed in, and an
    // empty user id is treated the same way.
    if (!core::locator().isRegistered<AuthService>())
        return std::nullopt;
    const std::optional<QString> account = core::locator().get<AuthService>().userId();
    if (!account || account->isEmpty())
        return std::nullopt;
    return *account;
}

// Takes a snapshot by value. The form id recorded is that of the loaded form, not the one from the
// link, because restoreIntakeDraft compares it with the loaded form.
models::IntakeDraft BookingFlowService::intakeDraft() const
{
    models::IntakeDraft draft;
    if (form)
        draft.formId = form->id();
    draft.patientName = patientName;
    draft.patientSurname = patientSurname;
    draft.patientPhone = patientPhone;
    draft.patientEmail = patientEmail;
    draft.modality = modality;
    draft.answers = answers;
    return draft;
}

void BookingFlowService::keepIntakeDraft()
{
    // Set before the account check, so that typing while signed out also stops a later restore
    // from overwriting the answers.
    _intakeTouched = true;
    const std::optional<QString> account = signedInAccount();
    if (!account || !core::locator().isRegistered<IntakeDraftStore>())
        return;
    // The save is started and not awaited. It receives a draft built now, so edits made afterwards
    // need another call to be kept.
    core::spawn(core::locator().get<IntakeDraftStore>().save(*account, intakeDraft()),
                "BookingFlowService.keepIntakeDraft");
}

core::Task<> BookingFlowService::learnIntakeDraftLifetime()
{
    const std::optional<QString> account = signedInAccount();
    if (!account) {
        _intakeDraftKeeping = DraftKeeping::noAccount;
        co_return;
    }
    // With no store registered, the previous answer about keeping stays as it was.
    if (!core::locator().isRegistered<IntakeDraftStore>())
        co_return;
    const auto alive = _alive.guard();
    const bool forThisRun = co_await core::locator().get<IntakeDraftStore>().keptForThisRunOnly();
    core::ensureAlive(alive);
    _intakeDraftKeeping = forThisRun ? DraftKeeping::noKeyring : DraftKeeping::onDisk;
}

// Returns the caller's text unchanged while drafts are kept on disk; in the other two cases the
// promise is replaced by a notice that the answers last only while the window is open.
QString BookingFlowService::intakeDraftKeepingText(const QString &keptText) const
{
    switch (_intakeDraftKeeping) {
    case DraftKeeping::onDisk:
        break;
    case DraftKeeping::noAccount:
        return QStringLiteral("Tus respuestas se conservan solo mientras la ventana esté abierta.");
    case DraftKeeping::noKeyring:
        return QStringLiteral("Esta computadora no puede guardar tus respuestas de forma segura: se conservan solo "
                              "mientras la ventana esté abierta.");
    }
    return keptText;
}

core::Task<bool> BookingFlowService::restoreIntakeDraft()
{
    // Runs first, so the keeping state is learned even when nothing is restored. It can suspend,
    // which is why the account and the touched flag are read after it.
    co_await learnIntakeDraftLifetime();
    const std::optional<QString> account = signedInAccount();
    if (_intakeTouched || !account || !core::locator().isRegistered<IntakeDraftStore>())
        co_return false;
    const auto alive = _alive.guard();
    const QString accountId = *account;
    core::Task<std::optional<models::IntakeDraft>> reading = core::locator().get<IntakeDraftStore>().read(accountId);
    const std::optional<models::IntakeDraft> kept = co_await std::move(reading);
    core::ensureAlive(alive);
    // Typed meanwhile, signed out or into another account, or kept for a form
    // the therapist has since replaced: what is kept does not apply.
    if (!kept || _intakeTouched || signedInAccount() != account)
        co_return false;
    const std::optional<QString> heldForm = form ? std::optional<QString>(form->id()) : std::nullopt;
    // A draft saved for one form is refused when another form, or none, is held, so answers never
    // land on questions they were not given to. The form must therefore be loaded before
    // restoring.
    if (kept->formId != heldForm)
        co_return false;
    setPatientName(kept->patientName, kept->patientSurname);
    patientPhone = kept->patientPhone;
    patientEmail = kept->patientEmail;
    // A draft without a modality leaves the current choice in place.
    if (!kept->modality.isEmpty())
        modality = kept->modality;
    answers = kept->answers;
    // Marks memory as the newer copy, so a second restore returns false instead of overwriting
    // later edits.
    _intakeTouched = true;
    co_return true;
}

void BookingFlowService::forgetIntakeDraft(std::optional<QString> accountId)
{
    // A given account id wins over the signed-in one, even when it is empty: the next check then
    // returns without falling back to the current account.
    const std::optional<QString> account = accountId ? accountId : signedInAccount();
    if (!account || account->isEmpty() || !core::locator().isRegistered<IntakeDraftStore>())
        return;
    core::locator().get<IntakeDraftStore>().remove(*account);
}

bool BookingFlowService::hasIntakeTarget() const
{
    return (formId && !formId->isEmpty()) || !slug.isEmpty();
}

core::Task<> BookingFlowService::loadPatientPortal(BookingApiService *api)
{
    const auto alive = _alive.guard();
    // C++ does not allow co_await inside a catch handler, so the failure is only noted there and
    // the fallback runs after the block.
    bool portalFailed = false;
    // Both failures are cleared up front, so that what callers read afterwards belongs to this
    // load and not to an earlier one.
    _portalLoadFailure = nullptr;
    _intakeLinkLoadFailure = nullptr;
    try {
        const models::PatientPortalDto portal = co_await api->getPatientPortal(formId, slugOrNone());
        core::ensureAlive(alive);
        _applyPortal(portal);
    } catch (...) {
        portalFailed = true;
        // Asked for an account that has signed out since: nothing of it is kept.
        if (core::isCancelledFailure(std::current_exception()))
            co_return;
        // The service may have been destroyed during the wait, so the field is written only while
        // it is alive; the check after the block then ends the coroutine.
        if (alive)
            _portalLoadFailure = std::current_exception();
    }
    core::ensureAlive(alive);
    // Also entered when the portal answered but named no therapist. With no target held there is
    // nothing to resolve, and the fallback is skipped.
    if ((portalFailed || !professional) && hasIntakeTarget()) {
        co_await _fallbackIntakeContext(api);
        core::ensureAlive(alive);
    }
    if (professional)
        ensurePrototypeChatSeeded();
}

void BookingFlowService::_applyPortal(const models::PatientPortalDto &portal)
{
    // The portal names the patient's therapist, or none: a therapist held
    // from before is not this answer's.
    professional = portal.professional();
    // The slug the server gives replaces the one from the link; an empty one leaves the link's
    // slug for the fallback. Likewise, a form already held stays when the portal brings none.
    if (professional && !professional->slug().isEmpty())
        slug = professional->slug();
    if (portal.formulario())
        form = portal.formulario();

    const QString name = portal.patientName().value_or(QString()).trimmed();
    // The first word becomes the name and the rest the surname: "Ana  María López" gives "Ana" and
    // "María López". A missing name gives no words, and both fields are emptied.
    const QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    setPatientName(words.value(0), words.mid(1).join(QLatin1Char(' ')));

    hasCompletedIntake = portal.hasCompletedIntake();
    // Sent from here or from elsewhere: nothing is left to keep.
    if (hasCompletedIntake)
        forgetIntakeDraft();
    completedIntake = portal.completedIntake();
    reservations = portal.reservations();
    // Takes the last entry in the order the server sent, as nothing is sorted here.
    currentReservation = reservations.isEmpty() ? std::nullopt : std::optional(reservations.last());
}

core::Task<> BookingFlowService::_fallbackIntakeContext(BookingApiService *api)
{
    const auto alive = _alive.guard();
    try {
        const models::PublicIntakeContext context = co_await api->getIntakeContext(formId, slugOrNone());
        core::ensureAlive(alive);
        professional = context.professional();
        if (!context.professional().slug().isEmpty())
            slug = context.professional().slug();
        form = context.formulario();
    } catch (...) {
        // Comes first in the handler because everything below may write to fields of a service
        // that is gone.
        core::ensureAlive(alive);
        if (core::isCancelledFailure(std::current_exception()))
            co_return;
        // A link that names nothing the server knows leads nowhere: drop it.
        // A context that could not be read says nothing of the link, which
        // stays for the next load.
        if (!core::isGoneFailure(std::current_exception())) {
            _intakeLinkLoadFailure = std::current_exception();
            co_return;
        }
        // Dropping both makes hasIntakeTarget false, so the next load does not ask for this link
        // again.
        formId.reset();
        slug.clear();
    }
}

// Turns the empty slug into none, so that requests do not carry an empty value as if it named a
// therapist.
std::optional<QString> BookingFlowService::slugOrNone() const
{
    return slug.isEmpty() ? std::nullopt : std::optional<QString>(slug);
}

QString BookingFlowService::patientFirstName() const
{
    const QString first = untilFirstSpace(patientName.trimmed());
    return first.isEmpty() ? QStringLiteral("Paciente") : first;
}

// Never returns an empty text, which the first name and the initials are built on. An empty
// display name counts as missing and gives way to the plain name.
QString BookingFlowService::therapistName() const
{
    QString name;
    if (professional) {
        if (professional->displayName() && !professional->displayName()->isEmpty())
            name = *professional->displayName();
        else
            name = professional->name();
    }
    return name.isEmpty() ? QStringLiteral("Terapeuta") : name;
}

QString BookingFlowService::therapistFirstName() const
{
    return untilFirstSpace(therapistName());
}

QString BookingFlowService::therapistInitials() const
{
    const QString initials = ui::initialsOf(therapistName());
    return initials.isEmpty() ? QStringLiteral("T") : initials;
}

void BookingFlowService::clearAnswers()
{
    answers.clear();
}

QList<models::RespuestaPreguntaDto> BookingFlowService::answersList() const
{
    QList<models::RespuestaPreguntaDto> list;
    list.reserve(answers.size());
    for (const auto &entry : answers)
        list.append(entry.second);
    return list;
}

void BookingFlowService::upsertPatientReservation(const models::ReservationDto &reservation)
{
    QList<models::ReservationDto> updated = reservations;
    qsizetype found = -1;
    // An appointment the server gave no id is nobody else's: it never replaces one.
    if (!reservation.id().isEmpty()) {
        for (qsizetype i = 0; i < updated.size(); ++i) {
            if (updated[i].id() == reservation.id()) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        updated.append(reservation);
    else
        updated[found] = reservation;
    // The sort is stable, so appointments that start together keep their order and a newly added
    // one comes after those already there. The current appointment is then the one passed in,
    // wherever it was sorted.
    std::stable_sort(updated.begin(), updated.end(), [](const models::ReservationDto &a, const models::ReservationDto &b) {
        return a.startDate() < b.startDate();
    });
    reservations = updated;
    currentReservation = reservation;
}

void BookingFlowService::sendChatMessage(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    chatMessages.append(models::ClientChatMessage(trimmed, true, deviceNow(), false));
}

QDateTime BookingFlowService::deviceNow() const
{
    // Without a clock from the constructor, the locator is asked on each call, so one must be
    // registered before any chat line is added.
    const core::Clock &clock = _clock ? *_clock : core::locator().get<core::Clock>();
    return QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs()).toLocalTime();
}

void BookingFlowService::ensurePrototypeChatSeeded()
{
    // Keeps repeated portal loads from adding the opening lines again. Their names are fixed when
    // written and do not follow a later change.
    if (!chatMessages.isEmpty())
        return;
    // One reading serves both lines, which are dated 20 and 19 minutes back: at 10:00 they show
    // 9:40 and 9:41, in order and ahead of what the patient writes next.
    const QDateTime now = deviceNow();
    chatMessages.append(models::ClientChatMessage(
        QStringLiteral("Hola ") + patientFirstName()
            + QStringLiteral(", gracias por completar el formulario. Cuando elijas un horario te confirmo por acá."),
        false, now.addSecs(-20 * 60), false));
    chatMessages.append(models::ClientChatMessage(
        QStringLiteral("Este chat es para coordinar turnos con ") + therapistFirstName() + QStringLiteral("."), false,
        now.addSecs(-19 * 60), true));
}

#include "moc_booking_flow_service.cpp"
