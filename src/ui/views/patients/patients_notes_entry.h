#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QWidget>

class QVBoxLayout;
class TextLine;

// A stand-in for the patient list until that screen is built: the
// therapist's patients, each with a way into their general note. It lives
// at "/patients-view" so the general note can be reached from the shell.
class APP_EXPORT PatientsNotesEntry : public QWidget
{
    Q_OBJECT

public:
    explicit PatientsNotesEntry(QWidget *parent = nullptr);
    ~PatientsNotesEntry() override;

    core::Task<> reload();

private:
    core::Task<> openNote(QString id, QString name, QString nota);
    static core::Task<> askAi(QString id);

    QVBoxLayout *_rows;
    TextLine *_status;
    core::AliveToken _alive;
};
