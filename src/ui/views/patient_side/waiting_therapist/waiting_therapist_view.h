#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class FailureLine;
class NoticeBanner;
class QVBoxLayout;
class TextLine;
class WaitingTherapistViewModel;

// "/waiting-therapist-view": a patient account without a therapist. One
// column in every window size: the explanation, "Actualizar", "Cerrar sesión"
// and the therapist activation form that opens a WhatsApp chat with support.
// While no check has reached the server, it says only that it could not
// check, with "Reintentar".
class APP_EXPORT WaitingTherapistView : public QWidget
{
    Q_OBJECT

public:
    explicit WaitingTherapistView(WaitingTherapistViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~WaitingTherapistView() override;

    WaitingTherapistViewModel *viewModel() const { return _viewModel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildForm();
    // The failure line stands by the button whose failure it tells.
    void placeFailureLine(bool inForm);

    WaitingTherapistViewModel *_viewModel;
    bool _loaded = false;
    AppSkeleton *_skeleton;
    TextLine *_title;
    TextLine *_text;
    NoticeBanner *_notice;
    FailureLine *_error;
    TextLine *_checked;
    AppButton *_register;
    QWidget *_formHolder;
    QVBoxLayout *_formLayout;
    QVBoxLayout *_column = nullptr;
    QVBoxLayout *_formColumn = nullptr;
    QWidget *_form = nullptr;
    int _formCountry = -1;
    AppButton *_whatsApp = nullptr;
    TextLine *_count = nullptr;
    QList<QWidget *> _checks;
    TextLine *_ciHint = nullptr;
    AppButton *_reload;
    AppButton *_logout;
};
