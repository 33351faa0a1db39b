#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class ProfessionalApplyViewModel;
class QLabel;
class QLineEdit;
class SegmentedTabs;
class TextLine;

// "/professional-apply-view": the therapist application, the same single
// column in every window size.
class APP_EXPORT ProfessionalApplyView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit ProfessionalApplyView(ProfessionalApplyViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ProfessionalApplyView() override;

    ProfessionalApplyViewModel *viewModel() const { return _viewModel; }

private:
    class Input;
    void refresh();

    ProfessionalApplyViewModel *_viewModel;
    SegmentedTabs *_country;
    Input *_name;
    Input *_phone;
    Input *_license;
    Input *_document;
    TextLine *_error;
    AppButton *_submit;
    TextLine *_caption;
};
