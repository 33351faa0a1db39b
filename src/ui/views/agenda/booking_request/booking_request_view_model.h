#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/http_failure.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "ui/views/agenda/booking_request/intake_answer_row.h"
#include "ui/views/agenda/staff_appointment_actions.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BookingApiService;
class DesktopDialogService;
class FormulariosAdmisionService;
class QWidget;
class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The review of booking requests: the requests under review, the selected one
// with its display texts and intake answers, whether its time is still free in
// the agenda, and the therapist's answers to it: accept, reject, move it a day
// later, or write to the patient. Without a reservation it shows every pending
// request; with one, that request alone, or (desktop) every pending request
// with that one selected.
class APP_EXPORT BookingRequestViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr const char *kContent = "content";
    static constexpr const char *kSubmit = "submit";

    // Builds the desktop reject dialog for a first name, its reason field
    // holding `reason`; it closes with the typed text or with no value. Set by
    // the view (a model builds no widgets).
    // `onTyped` is told each change of the reason, so what was written stays
    // whichever way the dialog closes.
    using RejectDialogBuilder = std::function<QWidget *(const QString &firstName, const QString &reason,
                                                        std::function<void(const QString &)> onTyped)>;

    explicit BookingRequestViewModel(std::optional<models::ReservationDto> reservation = std::nullopt,
                                     QObject *parent = nullptr);
    ~BookingRequestViewModel() override;

    void dispose() override;
    void setRejectDialogBuilder(RejectDialogBuilder builder) { _rejectDialogBuilder = std::move(builder); }

    // ---- State --------------------------------------------------------------------
    const std::optional<models::ReservationDto> &reservation() const { return _reservation; }
    const QList<models::ReservationDto> &requests() const { return _requests; }
    int index() const { return _index; }
    const QString &initials() const { return _initials; }
    const QString &fullName() const { return _fullName; }
    const QString &firstName() const { return _firstName; }
    const QString &slotLine() const { return _slotLine; }
    const QString &shortSlotLine() const { return _shortSlotLine; }
    const QString &modalityLine() const { return _modalityLine; }
    const std::optional<models::RespuestaFormularioDto> &answers() const { return _answers; }
    const QList<IntakeAnswerRow> &answerRows() const { return _answerRows; }
    bool intakeExpanded() const { return _intakeExpanded; }
    bool showAll() const { return _showAll; }
    // The selected request's time was checked against that day's agenda and
    // nothing there overlaps it.
    bool slotStillFree() const { return _slotStillFree; }
    // The appointments of the selected request's day, as last read for that check.
    const QList<models::ReservationDto> &dayAgenda() const { return _dayAgenda; }

    // ---- Values for the views ---------------------------------------------------------
    std::optional<models::ReservationDto> currentReservation() const;
    bool isEmpty() const;
    bool hasMultiple() const { return _requests.size() > 1; }
    QString requestSummary() const;
    bool deviceZoneDiffers() const;
    bool hasSafetyFlags() const;
    QList<IntakeAnswerRow> intakePreview() const;
    int intakeHiddenCount() const;
    bool canExpandIntake() const { return intakeHiddenCount() > 0; }
    QString intakeCountLabel() const;
    QString intakeToggleLabel() const;
    QString formularioNombre() const;
    QString intakeSubtitle() const;
    bool loading() const;
    bool submitting() const;
    bool locked() const { return loading() || submitting(); }
    bool loadError() const;
    bool askingMove() const { return _askingMove; }

    static QString slotLineOf(const models::ReservationDto &request);
    static QString initialsOf(const models::ReservationDto &request);
    static QString relativeAgo(const QDateTime &instant);
    static QList<IntakeAnswerRow> rowsFrom(const std::optional<models::RespuestaFormularioDto> &answers);

    // ---- Operations -----------------------------------------------------------------
    core::Task<> load();
    core::Task<> reload() override { return load(); }
    // The requests load under "content" and keep their failure there.
    QString pageLoadKey() const override;
    // What the page shows came with its requests: the therapist's profile,
    // read first under the same key, is no content of the page.
    bool pageContentKnown() const override { return _requestsRead; }
    core::Task<> showAllPendingRequests();
    core::Task<> selectIndex(int position);
    void toggleIntake();
    void openSafetySection();
    core::Task<> openChat();
    void goBack();
    core::Task<> accept();
    core::Task<> reject(QString reason);
    // The reason typed for the selected request whose rejection did not reach
    // the server: the reject dialog opens with it, so a retry needs no retyping.
    QString unsentRejectReason() const;
    // Keeps what the reject dialog holds for the request shown (empty: nothing).
    void keepUnsentRejectReason(const QString &reason);
    core::Task<> rejectWithDialog();
    core::Task<> proposeAnotherTime();

private:
    // The requests were read once (they stay under a reload that fails).
    bool _requestsRead = false;
    std::optional<models::ReservationDto> current() const;
    void apply(const models::ReservationDto &request);
    core::Task<> loadAnswers(QString id);
    core::Task<> fetch();
    // The therapist's profile, then the requests the page shows.
    core::Task<> readPage();
    core::Task<> fetchAround(models::ReservationDto reservation);
    core::Task<> loadSingle(models::ReservationDto reservation);
    core::Task<> select(models::ReservationDto request);
    core::Task<> checkStillFree(models::ReservationDto request);
    // Reads the pending requests again and selects `keep` when it is still
    // pending, else the first.
    core::Task<> reloadAfterDecision(QString keep = QString());
    core::Task<> handleSubmitFailure(QString message);
    // The decision, then (when asked) the pending requests read again.
    core::Task<> sendDecision(core::Task<models::ReservationDto> decision, bool refreshPending);
    // Sends a decision with the screen submitting; a refusal is told and the
    // requests are read again. True when it went through and the screen lives.
    core::Task<bool> submitDecision(core::Task<models::ReservationDto> decision, bool refreshPending);
    core::Task<> runContent(core::Task<> work);
    void onZonePreference();

    BookingApiService &_booking;
    StaffAgendaService &_agenda;
    FormulariosAdmisionService &_formularios;
    core::NavigationService &_navigation;
    core::DialogService &_dialogs;
    DesktopDialogService &_desktopDialogs;
    RejectDialogBuilder _rejectDialogBuilder;
    // Reasons typed for rejections that failed, by request id, until one is sent.
    QHash<QString, QString> _unsentRejectReasons;
    StaffAppointmentActions _actions;

    std::optional<models::ReservationDto> _reservation;
    QList<models::ReservationDto> _requests;
    int _index = 0;
    QString _initials = QStringLiteral("—");
    QString _fullName = QStringLiteral("Paciente");
    QString _firstName = QStringLiteral("Paciente");
    QString _slotLine;
    QString _shortSlotLine;
    QString _modalityLine = QStringLiteral("Presencial · 50 min");
    std::optional<models::RespuestaFormularioDto> _answers;
    QList<IntakeAnswerRow> _answerRows;
    bool _intakeExpanded = false;
    bool _showAll = false;
    bool _askingMove = false;
    bool _slotStillFree = false;
    QList<models::ReservationDto> _dayAgenda;
    quint64 _freeCheck = 0;
    quint64 _answersLoad = 0;
    QMetaObject::Connection _zoneListener;
};
