#pragma once

#include "app_export.h"
#include "models/notes/contenido_nota_dto.h"
#include "ui/theme/app_text_style.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// The summary of a note's content: "PARA RETOMAR" with the reminder, the
// summary, the key themes and each clinical hypothesis with its evidence
// (whose "(ver N)" references open the transcript). Without content it says
// that the summary comes with the note. Used by both note screen layouts.
class APP_EXPORT NoteResumen : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        std::optional<models::ContenidoNotaDto> contenido;
        std::optional<int> maxOrden;
        std::function<void(const QList<qint64> &)> onCita;
        // The style of the evidence under each hypothesis.
        AppTextStyle estiloMuted;
    };

    explicit NoteResumen(Params params, QWidget *parent = nullptr);
    // Rebuilds only when the content or the last turn changed.
    void setParams(Params params);

private:
    void rebuild();

    Params _params;
    QVBoxLayout *_column = nullptr;
    QString _key;
};
