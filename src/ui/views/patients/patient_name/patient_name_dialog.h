#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/views/patients/patient_name/patient_name_dialog_model.h"

#include <QWidget>

#include <memory>

// A plain information dialog: a title, an optional description, a star badge
// and one acknowledging bar ("Got it") that answers confirmed. Registered for
// its dialog type; no screen shows it yet.
class APP_EXPORT PatientNameDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 380;
    static QString defaultTitle() { return QStringLiteral("Hi there!"); }

    PatientNameDialog(const core::DialogRequest &request, core::DialogCompleter completer, QWidget *parent = nullptr);
    ~PatientNameDialog() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<PatientNameDialogModel> _model;
    core::DialogCompleter _completer;
};
