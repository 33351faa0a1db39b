#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QWidget>

class AppButton;
class ConsentWarningDialogModel;

// The consent reminder shown before recording a patient who has not consented
// (or wherever a screen asks for it, with its own title and text). Its
// confirm button unlocks after a three-second countdown; "Cancelar" answers
// unconfirmed at any time.
class APP_EXPORT ConsentWarningDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 420;
    static QString defaultTitle() { return QStringLiteral("Consentimiento pendiente"); }
    static QString defaultDescription();

    // Makes its model from the locator when none is given; owns it.
    ConsentWarningDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                         ConsentWarningDialogModel *model = nullptr, QWidget *parent = nullptr);
    ~ConsentWarningDialog() override;

    ConsentWarningDialogModel *model() const { return _model; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    core::DialogCompleter _completer;
    ConsentWarningDialogModel *_model;
    AppButton *_confirm;
};
