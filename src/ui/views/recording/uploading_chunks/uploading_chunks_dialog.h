#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QWidget>

class AppButton;
class TextLine;
class UploadingChunksDialogModel;
class UploadProgressBar;

// "Procesando audio": shown when a recording ends with tramos still to
// upload. Follows the queue live, switches to its offline look when there is
// no connection, offers "Continuar en segundo plano" and closes by itself
// once nothing is left to send. Not dismissible: Esc and the back action do
// nothing.
class APP_EXPORT UploadingChunksDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;
    static constexpr char kDefaultTitle[] = "Procesando audio";
    static constexpr char kDefaultDescription[] =
        "El audio se está procesando. Te notificamos cuando termine de generarse la nota.";

    // Makes its model from the locator when none is given; owns it.
    UploadingChunksDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                          UploadingChunksDialogModel *model = nullptr, QWidget *parent = nullptr);
    ~UploadingChunksDialog() override;

    UploadingChunksDialogModel *model() const { return _model; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Esc does not close it: only the queue or the therapist's choice does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Badge;
    void refresh();

    QString _description;
    UploadingChunksDialogModel *_model;
    Badge *_badge;
    TextLine *_title;
    TextLine *_descriptionText;
    QWidget *_offlineWarning;
    // Says where the audio still to send waits: on this computer, or only in memory.
    TextLine *_offlineText;
    UploadProgressBar *_progress;
    AppButton *_background;
};
