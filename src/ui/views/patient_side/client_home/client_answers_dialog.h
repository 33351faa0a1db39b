#pragma once

#include "app_export.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"

#include <QWidget>

class DesktopDialogFrame;

// The submitted intake answers on the desktop: the eyebrow "Tus respuestas",
// the form's title, each question above its answer (selectable), thin rules
// between them; "Sin respuestas" when there are none. At most 600 wide, no
// footer; the header's close button closes it.
class APP_EXPORT ClientAnswersDialog : public QWidget
{
    Q_OBJECT

public:
    ClientAnswersDialog(const QString &title, const QList<ClientAnswerPair> &pairs, QWidget *parent = nullptr);

    DesktopDialogFrame *frame() const { return _frame; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    DesktopDialogFrame *_frame;
};
