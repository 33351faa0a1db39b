#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/agenda/time_range.h"
#include "models/shared/paciente_lista_dto.h"
#include "ui/views/agenda/turno_manual/horario_slot.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class BookingApiService;
class PacientesApiService;
class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// A booking the therapist makes by hand: a patient (from the list or typed in),
// a day and a free time of a month calendar, a modality and a repetition, sent
// as one manual reservation (one appointment or a series). The wizard walks
// the three steps; the fixed-sessions panel runs it in series mode for one
// known patient and starts on the repetition step.
//
// The appointments it checks times against are its own copy of the agenda of
// the months it shows (and of a series' weeks): loading them never replaces
// the agenda screen's cache, which the therapist returns to.
class APP_EXPORT TurnoManualViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr const char *kBusyHorarios = "horarios";
    static constexpr const char *kBusyAgendar = "agendar";
    static constexpr int kSearchDebounceMs = 300;

    struct Params {
        bool modoSerie = false;
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
    };

    explicit TurnoManualViewModel(QObject *parent = nullptr);
    explicit TurnoManualViewModel(Params params, QObject *parent = nullptr);
    ~TurnoManualViewModel() override;

    // ---- Form values ("busqueda", "nombre", "apellido", "telefono") ---------------
    void setFormValue(const QString &name, const QString &value);
    // Trimmed; a missing value is empty.
    QString formValue(const QString &name) const;

    // ---- Operations ----------------------------------------------------------------
    core::Task<> init();
    // The free times and appointments the page checks against are its load:
    // a failure shows with "Reintentar", which reads them again.
    QString pageLoadKey() const override { return QString::fromLatin1(kBusyHorarios); }
    core::Task<> reload() override;
    core::Task<> initSerie(std::optional<int> cadence = std::nullopt, std::optional<int> duration = std::nullopt,
                           std::optional<QString> hora = std::nullopt, std::optional<int> modality = std::nullopt,
                           std::optional<int> weekday = std::nullopt);
    void onBusquedaChanged();
    void cancelarBusqueda();
    void elegirPaciente(const models::PacienteListaDto &paciente);
    void quitarPaciente();
    void selectDay(int day);
    core::Task<> previousMonth();
    core::Task<> nextMonth();
    void selectModality(int value);
    void selectSlot(const HorarioSlot &slot);
    void selectCadence(int value);
    void selectWeekday(int value);
    core::Task<> elegirDiaSerie(int weekday, std::optional<QString> hora = std::nullopt);
    core::Task<> elegirInicioSerie(QDate date);
    void elegirHoraSerie(const QString &start);
    void selectDuration(int minutes);
    void continuar();
    void atras();
    void cancelar();
    core::Task<> agendar();
    // A booking that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) and that the agenda does not show yet: pressing the button
    // looks for it again before booking it.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se agendó el turno: %1. Todavía no aparece en tu agenda; "
                              "si volvés a tocar «Agendar», lo buscamos otra vez antes de agendarlo.")
            .arg(causa);
    }
    // A booking was sent and got no answer: the next one looks first.
    bool agendaIncierta() const { return _sinRespuesta.has_value(); }

    // ---- State ---------------------------------------------------------------------
    bool modoSerie() const { return _modoSerie; }
    int step() const { return _step; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QList<models::PacienteListaDto> &matches() const { return _matches; }
    bool noMatches() const { return _noMatches; }
    const QString &lastQuery() const { return _lastQuery; }
    const std::optional<QString> &pacienteId() const { return _pacienteId; }
    const std::optional<QString> &pacienteNombre() const { return _pacienteNombre; }
    int modality() const { return _modality; }
    int cadence() const { return _cadence; }
    std::optional<int> durationOverride() const { return _durationOverride; }
    QDate month() const { return _month; }
    QDate selectedDate() const { return _selectedDate; }
    int weekday() const { return _weekday; }
    const std::optional<HorarioSlot> &selectedSlot() const { return _selectedSlot; }
    bool weekdayPinned() const { return _weekdayPinned; }
    const QMap<QDate, QStringList> &freeStarts() const { return _freeStarts; }
    // The appointments this booking checks against (never the agenda's cache).
    const QList<models::StaffAppointmentRow> &agendaRows() const { return _agendaRows; }
    // Replaces that list (what the loads do; benchmarks fill it directly).
    void setAgendaRows(QList<models::StaffAppointmentRow> rows);

    // ---- Getters -------------------------------------------------------------------
    // The free times of the selected day ("slots" is a Qt keyword).
    QList<HorarioSlot> slotsOfDay() const;
    QSet<int> availableDays() const;
    std::optional<int> todayDay() const;
    std::optional<int> selectedDayNumber() const;
    QString slotsTitle() const;
    QString durationLabel() const;
    int durationMinutes() const;
    bool diaFueraDeHorario() const;
    bool tieneHorarioHabitual() const;
    bool cargandoHorarios() const;
    bool agendando() const;
    // A new patient's name, surname or phone typed and not booked yet.
    bool tieneNuevoPacienteSinAgendar() const;
    QString nombrePaciente() const;
    QDate primeraFecha() const;
    QList<QDate> serieFechas() const;
    QList<QDate> collisionDates() const;
    QString collisionWarningText() const;
    std::optional<QString> pillPreview() const;
    QString resumenFecha() const;
    QString resumenSerie() const;
    QString serieTitulo() const;
    QString serieResumen() const;
    int serieReservadas() const;
    QString serieVenceLabel() const;
    QList<QDate> fechasInicioSerie() const;
    QList<int> duracionesSerie() const;

    // The device's calendar day and minute of the day.
    static QDate today();
    static int minuteOfDay();
    // "Lunes" … "Domingo" for 1 to 7.
    static QString weekdayName(int weekday);

signals:
    // The search text was emptied by the model (a patient was chosen).
    void busquedaCleared();

private:
    // The availability and the shown month's free times and appointments;
    // on the first load the day moves to a working one.
    core::Task<> loadHorarios(bool alignDay);
    core::Task<> loadMonthHorarios();
    core::Task<> loadFreeStartsForMonth(QDate first, QDate last);
    core::Task<> loadAgendaRows(QDate from, QDate to);
    core::Task<> ensureSeriesAgenda();
    core::Task<> moverInicio(QDate date, std::optional<QString> time);
    core::Task<> crear();
    // The booking that got no answer, as the agenda of its first day shows
    // it now: true when it is there.
    core::Task<bool> _buscarSinRespuesta();
    core::Task<> buscar();
    void startSeriesPreload();
    void alignToWorkingDay();
    bool validarPaso();
    bool pacienteListo() const;
    bool weekdayHasRanges(int weekday) const;
    QList<models::TimeRange> rangesFor(QDate date) const;
    bool slotStillOpen(const HorarioSlot &slot) const;
    QList<models::StaffAppointmentRow> rowsOn(QDate date) const;
    std::optional<HorarioSlot> lastSlotStarting(const QString &start) const;
    static QString countText(qsizetype count);

    core::NavigationService &_navigation;
    core::DialogService &_dialogs;
    StaffAgendaService &_agenda;
    BookingApiService &_booking;
    PacientesApiService &_pacientes;
    core::Scheduler &_scheduler;

    bool _modoSerie = false;
    // The booking was made: the page leaves with it, nothing to ask.
    bool _agendado = false;
    int _step = 0;
    std::optional<QString> _errorText;
    struct TurnoSinRespuesta {
        QDate fecha;
        QString inicio;
        std::optional<QString> pacienteId;
        QString nombre;
    };
    std::optional<TurnoSinRespuesta> _sinRespuesta;
    QString _causaSinRespuesta;
    QList<models::PacienteListaDto> _matches;
    bool _noMatches = false;
    QString _lastQuery;
    std::optional<QString> _pacienteId;
    std::optional<QString> _pacienteNombre;
    int _modality = 0;
    int _cadence = 0;
    std::optional<int> _durationOverride;
    QDate _month;
    QDate _selectedDate;
    int _weekday = 1;
    std::optional<HorarioSlot> _selectedSlot;
    bool _weekdayPinned = false;
    QMap<QDate, QStringList> _freeStarts;
    core::TimerHandle _searchDebounce;
    QHash<QString, QString> _formValues;
    QList<models::StaffAppointmentRow> _agendaRows;
    QHash<QDate, QList<qsizetype>> _rowsByDate;
};
