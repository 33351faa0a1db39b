#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/views/patients/invite_link_info/invite_link_info_dialog_model.h"

#include <QWidget>

#include <memory>

class TextLine;

// Explains a patient's personal invitation link before it is shared, and
// asks whether to go on: "Continuar" answers confirmed, "Cancelar" not.
class APP_EXPORT InviteLinkInfoDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 420;

    InviteLinkInfoDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                         QWidget *parent = nullptr);
    ~InviteLinkInfoDialog() override;

    // The request's description, or the standard one naming the patient (the
    // request's data when it is a non-blank text, else "el paciente").
    static QString descriptionFor(const core::DialogRequest &request);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<InviteLinkInfoDialogModel> _model;
    core::DialogCompleter _completer;
};
