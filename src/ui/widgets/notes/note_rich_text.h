#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/notes/note_text_view.h"

#include <optional>

// One plain text (a note's summary, a hypothesis, a risk) with its transcript
// quotes and references styled and, with `onCita`, tappable.
class APP_EXPORT NoteRichText : public NoteTextView
{
    Q_OBJECT

public:
    struct Params {
        QString texto;
        AppTextStyle estilo;
        OnCita onCita;
        std::optional<qint64> maxOrden;
    };

    explicit NoteRichText(Params params, QWidget *parent = nullptr);
    void setParams(Params params);

protected:
    void build(QTextDocument &document, NoteCitaTargets &targets) override;

private:
    Params _params;
};
