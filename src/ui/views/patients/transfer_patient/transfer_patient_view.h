#pragma once

#include "app_export.h"

#include <QWidget>

class AppSwitch;
class ColleaguePicker;
class TextLine;
class TransferPatientViewModel;

// "/transfer-patient-view": the transfer of a patient to another therapist,
// on the compact page at every width.
class APP_EXPORT TransferPatientView : public QWidget
{
    Q_OBJECT

public:
    explicit TransferPatientView(QWidget *parent = nullptr);
    TransferPatientViewModel *viewModel() const { return _viewModel; }

private:
    void refresh();

    TransferPatientViewModel *_viewModel;
    ColleaguePicker *_people;
    TextLine *_shareLine;
    AppSwitch *_share;
};
