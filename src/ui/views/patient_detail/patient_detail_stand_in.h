#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;
class TextLine;

// Until the patient record is built, "/patient-detail-view" shows the patient's
// name with the ways into what is built for one patient: the general note and
// the AI assistant.
class APP_EXPORT PatientDetailStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit PatientDetailStandIn(QString pacienteId, QWidget *parent = nullptr);
    ~PatientDetailStandIn() override;

    core::Task<> reload();

private:
    core::Task<> openNote(QString name, QString nota);
    static core::Task<> askAi(QString id);
    static core::Task<> openSessionNote(QString sesionId);

    QString _pacienteId;
    TextLine *_title;
    TextLine *_status;
    QVBoxLayout *_rows;
    core::AliveToken _alive;
};
