#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/dialogs/transcript_dialog_data.h"

#include <QFrame>

class QLineEdit;
class TextLine;
class TranscriptChat;

// Search the transcript and pick the turn to cite: a tapped turn, or the one
// Enter chooses (Down from the search reaches the results), answers confirmed
// with its order; "Cerrar" answers not confirmed.
class APP_EXPORT TranscriptQuotePickerDialog : public QFrame
{
    Q_OBJECT

public:
    TranscriptQuotePickerDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                QWidget *parent = nullptr);

    // The turns whose text holds the search (trimmed, lower-cased); all for none.
    static QList<models::TurnoDto> filtrar(const QList<models::TurnoDto> &turnos, const QString &busqueda);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applySearch();

    TranscriptQuotePickerData _data;
    core::DialogCompleter _completer;
    QLineEdit *_search;
    TextLine *_empty;
    TranscriptChat *_chat;
};
