#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/civil_date_time.h"
#include "core/scheduler.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/reservation_dto.h"
#include "ui/common/tab_navigation.h"
#include "ui/views/patients/patients/patients_filter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class BookingApiService;
class PacientesApiService;
class QWidget;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The patient list ("/patients-view"), behind both layouts: one page of at
// most 100 patients searched on the server as the therapist types, filtered
// here, with each patient's next appointment from the next 60 days of the
// agenda, the row texts, and the doors to the record, the new-patient wizard,
// session preparation and the personal invitation link.
class APP_EXPORT PatientsViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    static constexpr qint64 searchDebounceMs = 300;
    static constexpr int agendaDays = 60;

    // What enviarLink hands to the invitation surface.
    struct InviteRequest {
        QWidget *context = nullptr;
        QString nombre;
        QString link;
        std::optional<QString> nombreCompleto;
        std::optional<QString> telefono;
        std::optional<QString> email;
        std::function<void(const QString &)> feedback;
    };
    using InviteOpener = std::function<core::Task<>(InviteRequest)>;

    // The services of the locator.
    explicit PatientsViewModel(QObject *parent = nullptr);
    PatientsViewModel(PacientesApiService &pacientes, BookingApiService &booking, core::Scheduler &scheduler,
                      core::DialogService &dialogs, core::NavigationService &navigation, QObject *parent = nullptr);
    ~PatientsViewModel() override;

    // Runs once when the screen is ready: the first load.
    void initialise();

    const QString &filterText() const { return _filterText; }
    const QList<models::PacienteListaDto> &pacientes() const { return _pacientes; }
    int total() const { return _total; }
    int loadSeq() const { return _loadSeq; }
    PatientsFilter filtro() const { return _filtro; }
    const QHash<QString, models::ReservationDto> &proximas() const { return _proximas; }
    const QSet<QString> &conSesionEstaSemana() const { return _conSesionEstaSemana; }
    bool agendaCargada() const { return _agendaCargada; }
    const std::optional<QString> &slug() const { return _slug; }
    // A first load: busy with nothing loaded yet.
    bool isFirstLoad() const { return isBusy() && _pacientes.isEmpty(); }

    core::Task<> load();
    // What a load does with its answer: the page becomes the list.
    void applyPage(const models::PagedResultDto<models::PacienteListaDto> &page);
    // What an agenda read does with its reservations (in any order).
    void applyAgenda(QList<models::ReservationDto> reservations);
    void setFilter(const QString &text);
    core::Task<> refresh();
    core::Task<> reload() override { return refresh(); }
    core::Task<> loadAgenda();
    void setFiltro(PatientsFilter filtro);

    QList<PatientsFilter> filtrosDisponibles() const;
    const QList<models::PacienteListaDto> &visiblePatients() const { return _visible; }
    int countFor(PatientsFilter filter) const;

    static QString noteStyle(const models::PacienteListaDto &paciente);
    static QString notasLabel(const models::PacienteListaDto &paciente);
    QString proximaSesionLabel(const models::PacienteListaDto &paciente) const;
    bool tieneSesionHoy(const models::PacienteListaDto &paciente) const;
    // "Última sesión hoy" … "Última sesión · Lun 12 mar" for a last session
    // on `last` (clinic date) seen on `today`.
    static QString ultimaSesionLabel(QDate last, QDate today);
    // The clinic day of a reservation: its local date, else its start's clinic date.
    static QDate reservationDay(const models::ReservationDto &reservation);

    core::Task<> openPatient(models::PacienteListaDto paciente);
    core::Task<> crearPaciente();
    core::Task<> iniciarSesion(models::PacienteListaDto paciente);
    core::Task<> enviarLink(models::PacienteListaDto paciente, bool asDialog = false);

    // Tests: where the invitation surface is opened and what the snackbar shows.
    void setInviteOpener(InviteOpener opener) { _openInvite = std::move(opener); }
    void setSnackbar(std::function<void(const QString &)> show) { _snackbar = std::move(show); }

    void dispose() override;

    // The list's answer was larger than the program reads at once: what it
    // is and what helps (a search asks the server for fewer patients).
    static QString tooLargeText()
    {
        return QStringLiteral("La lista de pacientes es demasiado grande para leerla de una vez. Buscá por nombre para "
                              "traer menos pacientes.");
    }

    // A list came once: a failure after it is a failed update of that list.
    bool pageContentKnown() const override { return _listReceived; }

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::patients; }
    QString describeFailure(const QString &key, const std::exception_ptr &error) const override;
    core::NavigationService &tabNavigationService() const override { return _navigation; }

private:
    bool _listReceived = false;
    // The clinic's date now, kept while the clock stays within that day.
    QDate today() const;
    // Works out the visible patients and the filters' counts again.
    void rebuildVisible();
    void showSnackbar(const QString &text) const;
    core::Task<QString> resolveSlug();

    PacientesApiService &_pacientesApi;
    BookingApiService &_booking;
    core::Scheduler &_scheduler;
    core::DialogService &_dialogs;
    core::NavigationService &_navigation;
    InviteOpener _openInvite;
    std::function<void(const QString &)> _snackbar;

    QString _filterText;
    QList<models::PacienteListaDto> _pacientes;
    int _total = 0;
    int _loadSeq = 0;
    core::TimerHandle _debounce;
    PatientsFilter _filtro = PatientsFilter::todos;
    QList<models::PacienteListaDto> _visible;
    int _countEstaSemana = 0;
    int _countSinCuenta = 0;
    QHash<QString, models::ReservationDto> _proximas;
    // The clinic date of each loaded patient's last session.
    QHash<QString, QDate> _ultimaSesionDay;
    // The clinic day of each entry of _proximas.
    QHash<QString, QDate> _proximaDay;
    mutable QDate _today;
    mutable qint64 _todayFromUs = 0;
    mutable qint64 _todayUntilUs = 0;
    mutable QString _todayZone;
    QSet<QString> _conSesionEstaSemana;
    bool _agendaCargada = false;
    std::optional<QString> _slug;
    bool _initialised = false;
};
