#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/paciente_lista_dto.h"

#include <QString>

#include <functional>

class BookingApiService;

namespace core {
class NavigationService;
}

// "/nuevo-paciente-listo-view": the page after a patient was created. It
// leads to the record, the general note and the agenda, and sends the patient
// the personal invitation link. It keeps no state of its own.
class APP_EXPORT NuevoPacienteListoViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    NuevoPacienteListoViewModel(models::PacienteListaDto paciente, QObject *parent = nullptr);
    NuevoPacienteListoViewModel(models::PacienteListaDto paciente, core::NavigationService *navigation,
                                BookingApiService *booking, QObject *parent = nullptr);

    const models::PacienteListaDto &paciente() const { return _paciente; }
    QString iniciales() const;
    QString titulo() const;
    QString bajada() const;
    QString contacto() const;

    void verFicha();
    void editarConfiguracion();
    void editarNotaGeneral();
    void agendar();
    void configurarSesionesFijas();
    // Asks the staff profile for its public slug (every time) and offers the
    // patient's personal link.
    core::Task<> enviarLink();

    // Where texts for the therapist go (the snackbar unless a test says otherwise).
    void setSnackbar(std::function<void(const QString &)> snackbar) { _snackbar = std::move(snackbar); }

private:
    void aviso(const QString &text);

    models::PacienteListaDto _paciente;
    core::NavigationService *_navigation;
    BookingApiService *_booking;
    std::function<void(const QString &)> _snackbar;
};
