#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class ReferPatientViewModel;
class SelectablePersonCard;
class TextLine;
class NoticeBanner;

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
    QList<SelectablePersonCard *> _cards;
    TextLine *_explanation;
    QWidget *_bannerSlot;
};
