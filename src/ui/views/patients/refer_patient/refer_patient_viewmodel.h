#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "models/patients/colleague.h"

#include <QList>
#include <QString>

#include <optional>

namespace core {
class NavigationService;
}

// The referral of a patient to a colleague, with sample data: the colleague
// chosen and the message as edited. Sending does nothing yet.
class APP_EXPORT ReferPatientViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit ReferPatientViewModel(std::optional<QString> patientFirstName = std::nullopt, QObject *parent = nullptr);

    const QString &patientFirstName() const { return _patientFirstName; }
    const QList<models::Colleague> &colleagues() const { return _colleagues; }
    int selected() const { return _selected; }
    const models::Colleague &selectedColleague() const { return _colleagues.at(_selected); }
    const QString &message() const { return _message; }

    void select(const models::Colleague &colleague);
    void setMessage(const QString &message) { _message = message; }
    void referAndSend() {}
    void goBack();

private:
    QString _patientFirstName;
    QList<models::Colleague> _colleagues;
    int _selected = 0;
    QString _message;
};
