/*
 * Holds the transfer's state, the chosen therapist's position and the share switch, and signals
 * after each change so the view can read it again.
 */
#include "ui/views/patients/transfer_patient/transfer_patient_viewmodel.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"

TransferPatientViewModel::TransferPatientViewModel(std::optional<QString> patientFirstName, QObject *parent)
    : core::BaseViewModel(parent),
      _patientFirstName(patientFirstName.value_or(QStringLiteral("Julieta"))),
      _colleagues(models::transferColleagues())
{
}

QString TransferPatientViewModel::report()
{
    return QStringLiteral("13 sesiones desde marzo. Motivo inicial: ansiedad y sueño, con mejora sostenida. Tema "
                          "activo: conflicto familiar por el cuidado de la madre; pendiente lo laboral.");
}

void TransferPatientViewModel::select(const models::Colleague &colleague)
{
    // Compared by equality, so the caller may pass a copy. A therapist outside the list gives -1
    // and leaves the choice as it was, without a signal; _selected therefore stays a valid
    // position.
    const qsizetype index = _colleagues.indexOf(colleague);
    if (index < 0)
        return;
    _selected = int(index);
    notifyListeners();
}

// Signals even if the value is the same, so a listener that writes back must compare first.
void TransferPatientViewModel::setShareAllNotes(bool value)
{
    _shareAllNotes = value;
    notifyListeners();
}

void TransferPatientViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

#include "moc_transfer_patient_viewmodel.cpp"
