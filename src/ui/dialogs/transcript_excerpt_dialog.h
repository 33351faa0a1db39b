#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/dialogs/transcript_dialog_data.h"

#include <QFrame>

class TranscriptChat;

// The turns a note or an assistant answer cites, around the cited ones, with
// the first cited turn brought into view. "Ver en la transcripción" answers
// confirmed; "Cerrar" does not.
class APP_EXPORT TranscriptExcerptDialog : public QFrame
{
    Q_OBJECT

public:
    static constexpr double kHeightFactor = 0.72;

    TranscriptExcerptDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                            QWidget *parent = nullptr);

    TranscriptChat *chat() const { return _chat; }
    // The title's first line and the rest of its lines.
    static std::pair<QString, QString> titleParts(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TranscriptChat *_chat = nullptr;
};
