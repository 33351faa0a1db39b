#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "models/patients/colleague.h"

#include <QList>
#include <QString>

#include <optional>

// The transfer of a patient to another therapist, with sample data: the
// therapist chosen and whether every note goes along. Sending does nothing yet.
class APP_EXPORT TransferPatientViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit TransferPatientViewModel(std::optional<QString> patientFirstName = std::nullopt, QObject *parent = nullptr);

    const QString &patientFirstName() const { return _patientFirstName; }
    const QList<models::Colleague> &colleagues() const { return _colleagues; }
    int selected() const { return _selected; }
    const models::Colleague &selectedColleague() const { return _colleagues.at(_selected); }
    static QString report();
    bool shareAllNotes() const { return _shareAllNotes; }

    void select(const models::Colleague &colleague);
    void setShareAllNotes(bool value);
    void sendForConfirmation() {}
    void editReport() {}
    void goBack();

private:
    QString _patientFirstName;
    QList<models::Colleague> _colleagues;
    int _selected = 0;
    bool _shareAllNotes = false;
};
