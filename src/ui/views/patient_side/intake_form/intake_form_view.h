#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_text_area.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class IntakeFormViewModel;
class LayoutHost;

// "/intake-form-view": the patient's data, the preferred modality and the
// therapist's questions, then "Continuar" to the slot page. Compact page, or
// the desktop layout from the expanded window class up.
class APP_EXPORT IntakeFormView : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeFormView(bool preview = false, IntakeFormViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~IntakeFormView() override;

    IntakeFormViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

    // A labelled one-line field of either layout, the kit's text field like
    // the answers below it: the label above, the field starting from `value`
    // and reporting every change.
    static QWidget *labelledField(const QString &label, const QString &key, const QString &value,
                                  std::function<void(const QString &)> onChanged,
                                  AppTextArea::KeyboardType keyboard = AppTextArea::KeyboardType::text);
    // The model's patient data by the names of the four fields.
    static QList<QPair<QString, QString>> patientData(const IntakeFormViewModel *viewModel);

private:
    void pointAtFirstRefusal();

    IntakeFormViewModel *_viewModel;
    LayoutHost *_host;
};
