#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class AppSwitch;
class SelectablePersonCard;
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
    QList<SelectablePersonCard *> _cards;
    TextLine *_shareLine;
    AppSwitch *_share;
};
