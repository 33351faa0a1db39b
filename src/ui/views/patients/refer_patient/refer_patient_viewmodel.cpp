/*
 * Holds the referral's state: a fixed list of colleagues, the position of the chosen one and a
 * message composed once at construction.
 */
#include "ui/views/patients/refer_patient/refer_patient_viewmodel.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"

ReferPatientViewModel::ReferPatientViewModel(std::optional<QString> patientFirstName, QObject *parent)
    : core::BaseViewModel(parent),
      _patientFirstName(patientFirstName.value_or(QStringLiteral("Camila"))),
      _colleagues(models::referralColleagues())
{
    // first() needs at least one colleague in the list; it is also the one that _selected = 0
    // points to at the start.
    _message = QStringLiteral("Hola ") + _patientFirstName
               + QStringLiteral(", gracias por escribirme. Por lo que cuentas, creo que la ") + _colleagues.first().fullName
               + QStringLiteral(" puede acompañarte mejor: trabaja específicamente con ataques de pánico y tiene "
                                "horario esta semana.");
}

void ReferPatientViewModel::select(const models::Colleague &colleague)
{
    // Found by equality, so a copy will do. An unknown colleague gives -1 and changes nothing,
    // which keeps _selected valid for selectedColleague().
    const qsizetype index = _colleagues.indexOf(colleague);
    if (index < 0)
        return;
    _selected = int(index);
    notifyListeners();
}

void ReferPatientViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

#include "moc_refer_patient_viewmodel.cpp"
