#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/patient_side/client_chat_message.h"
#include "models/patient_side/intake_draft.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/patient_portal_dto.h"
#include "models/shared/professional_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "models/shared/respuesta_pregunta_dto.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

class BookingApiService;

namespace core {
class Clock;
}

// What the patient side knows about the current patient and their therapist,
// in memory only: the intake target of the link the application was opened
// with (a form id and/or a therapist's slug), the therapist and intake form,
// the patient's own data and answers, the portal's appointments and the local
// coordination chat. The intake and portal screens hand data to each other
// through it. Start-up, every sign-in and sign-out clear it; only the chosen
// modality survives.
class APP_EXPORT BookingFlowService : public QObject
{
    Q_OBJECT

public:
    // Reads nothing at creation; the chat's times come from the locator's clock.
    BookingFlowService();
    explicit BookingFlowService(const core::Clock &clock);
    virtual ~BookingFlowService();

    // ---- State (the intake and portal screens read and write it directly)
    std::optional<models::ProfessionalDto> professional;
    QString slug;
    std::optional<QString> formId;
    // The patient's name as the screens show it: write it through
    // `setPatientName`, so that what already shows it follows.
    QString patientName;
    QString patientSurname;
    std::optional<QString> patientPhone;
    std::optional<QString> patientEmail;
    // "Online", "Presencial" or "Me da igual".
    QString modality = QStringLiteral("Presencial");
    std::optional<models::FormularioAdmision> form;
    // Question key (its id, or its text when it has none) to answer, in the
    // order answered.
    QList<QPair<QString, models::RespuestaPreguntaDto>> answers;
    std::optional<models::ReservationDto> currentReservation;
    bool hasCompletedIntake = false;
    std::optional<models::RespuestaFormularioDto> completedIntake;
    QList<models::ReservationDto> reservations;
    std::optional<models::ReservationDto> rescheduleTarget;
    bool bookingAnother = false;
    QList<models::ClientChatMessage> chatMessages;

    // True when the address names an intake target: a form id ("formId" or
    // "formularioId") or a therapist's slug, in the query, in the query of the
    // fragment, as "intake/<form id>" or as a single path segment that is no
    // reserved word, or as a single fragment segment. Never fails.
    static bool uriCarriesIntakeTarget(const QUrl &uri);
    // Takes the form id and slug the address names; what it does not name
    // keeps its value. A slug "app" is stored as empty. Never fails.
    core::Task<> captureInitialUri(QUrl uri);
    // Forgets everything of the signed-in user but the modality.
    virtual void clearSessionState();
    // A non-empty form id or slug is held.
    bool hasIntakeTarget() const;
    // Loads the patient's portal and takes the therapist, form, name, intake
    // state and appointments from it; without a therapist (or when the portal
    // fails) an intake target is resolved through the public intake context.
    // A target the server says it does not know (gone) is dropped; one whose
    // context could not be read is kept, so that the next load tries it
    // again. Never fails: callers read the fields and the failures afterwards.
    core::Task<> loadPatientPortal(BookingApiService *api);
    // Why the last `loadPatientPortal` did not get the portal from the server;
    // none when it did. A page that checks for a therapist says it could not
    // check rather than that nobody is linked.
    std::exception_ptr portalLoadFailure() const { return _portalLoadFailure; }
    // Why the last `loadPatientPortal` could not read the context of the
    // intake link it holds; none when it did, when it was not needed or when
    // the server said the link names nothing.
    std::exception_ptr intakeLinkLoadFailure() const { return _intakeLinkLoadFailure; }
    // The first of the two: while set, the patient's first page cannot be
    // chosen (whether the intake was sent, who the therapist is, which link
    // applies are unknown), nor whether the account becomes a patient's.
    std::exception_ptr patientLoadFailure() const
    {
        return _portalLoadFailure ? _portalLoadFailure : _intakeLinkLoadFailure;
    }

    // Forgets every answer.
    void clearAnswers();
    // The answers in the order they were first given (a new list).
    QList<models::RespuestaPreguntaDto> answersList() const;
    // Keeps a created or moved appointment: it replaces the held one with the
    // same id, else it is added; the list stays sorted by start and the
    // appointment becomes the current one. An appointment without an id
    // matches nothing and is always added.
    void upsertPatientReservation(const models::ReservationDto &reservation);

    // Takes the patient's name and surname (as typed in the intake, or as the
    // account or its portal names them) and tells whoever shows them when
    // either changed.
    void setPatientName(const QString &name, const QString &surname);
    // `patientName` trimmed up to its first space, else "Paciente".
    QString patientFirstName() const;
    // The therapist's display name (else name, else "Terapeuta") up to its first space.
    QString therapistFirstName() const;
    // The first letters of the first two words of that name, in capitals; "T"
    // when it has none.
    QString therapistInitials() const;
    // ---- The intake answers kept on this computer until they are sent
    // Keeps the patient's data and answers of the intake in progress for the
    // signed-in account, sealed on disk (nothing without an account).
    void keepIntakeDraft();
    // Takes back what an earlier run kept for the signed-in account, when it
    // belongs to the form now held and nothing was typed in this run yet.
    // Returns whether anything came back. Never fails.
    core::Task<bool> restoreIntakeDraft();
    // Forgets what is kept for the signed-in account (its intake was sent),
    // or for `accountId` (sign-out, after which no account is signed in).
    void forgetIntakeDraft(std::optional<QString> accountId = std::nullopt);
    // Whether the answers typed here outlive the window: not when nobody is
    // signed in (nothing is kept) nor when the computer has no keyring (the
    // draft's key lives for this run only). True until learned.
    bool intakeDraftOutlivesTheWindow() const { return _intakeDraftKeeping == DraftKeeping::onDisk; }
    core::Task<> learnIntakeDraftLifetime();
    // What the intake pages say of keeping the answers, where they promise
    // that they are kept.
    QString intakeDraftKeepingText(const QString &keptText) const;

    // Two opening lines of the local chat, unless it already has lines.
    void ensurePrototypeChatSeeded();
    // A line the patient wrote in the local chat (trimmed; blank adds nothing).
    // It stays on this device.
    void sendChatMessage(const QString &text);

signals:
    // The patient's name or surname changed.
    void patientNameChanged();

private:
    void _applyPortal(const models::PatientPortalDto &portal);
    core::Task<> _fallbackIntakeContext(BookingApiService *api);
    std::optional<QString> slugOrNone() const;
    QString therapistName() const;
    QDateTime deviceNow() const;
    static std::optional<QString> signedInAccount();
    models::IntakeDraft intakeDraft() const;

    const core::Clock *_clock = nullptr;
    std::exception_ptr _portalLoadFailure;
    std::exception_ptr _intakeLinkLoadFailure;
    // The intake was typed into, or taken back from disk, in this session:
    // what is in memory is newer than anything kept.
    bool _intakeTouched = false;
    enum class DraftKeeping { onDisk, noAccount, noKeyring };
    DraftKeeping _intakeDraftKeeping = DraftKeeping::onDisk;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
