#pragma once

#include "app_export.h"

#include <QWidget>

class ColleaguePicker;
class ReferPatientViewModel;
class TextLine;

// "/refer-patient-view": the referral of a patient to a colleague, on the
// compact page at every width.
class APP_EXPORT ReferPatientView : public QWidget
{
    Q_OBJECT

public:
    explicit ReferPatientView(QWidget *parent = nullptr);
    ReferPatientViewModel *viewModel() const { return _viewModel; }

private:
    void refresh();

    ReferPatientViewModel *_viewModel;
    ColleaguePicker *_people;
    TextLine *_explanation;
    QWidget *_bannerSlot;
};
