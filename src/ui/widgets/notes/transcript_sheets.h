#pragma once

#include "app_export.h"

#include <QFrame>
#include <QString>

// The sheet a tapped turn opens: "Copiar" closes it with "texto", "Copiar
// como Cita" with "cita". It is shown in the overlay layer, which gives the
// value to whoever opened it.
class APP_EXPORT TranscriptCopySheet : public QFrame
{
    Q_OBJECT

public:
    explicit TranscriptCopySheet(QWidget *parent = nullptr);
};

// The same choice on the desktop: a centred dialog titled "Copiar mensaje"
// with the two answers, closed by its close button, Esc or a click outside.
// It says which turn it copies: `quien` (speaker, time and order, as the
// turn's header reads) under the title, and the start of the turn's text.
APP_EXPORT QWidget *makeTranscriptCopyDialog(const QString &quien, const QString &texto);

// "Ver original": the text before the automatic correction beside the
// current one; "Revertir" closes it with true, "Cerrar" with false.
class APP_EXPORT TranscriptOriginalDialog : public QFrame
{
    Q_OBJECT

public:
    TranscriptOriginalDialog(const QString &original, const QString &correccion, QWidget *parent = nullptr);
};

// Closes the overlay that holds `content` with `value`; the opener stores
// the overlay's id on the content as the property "overlayId".
APP_EXPORT void closeOverlayOf(QWidget *content, const QVariant &value);
