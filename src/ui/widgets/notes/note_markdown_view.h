#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/notes/note_image_state.h"
#include "ui/widgets/notes/note_text_view.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One block of a note body as it is shown.
struct NoteShownBlock {
    enum class Kind { prose, subtitle, bullet, numbered, image };
    Kind kind = Kind::prose;
    QString text;    // what it shows (markers apart), line breaks as "\n"
    QString marker;  // "•", "1.", … for list rows
    QString imagenId; // images
    bool operator==(const NoteShownBlock &) const = default;
};

// A note section's markdown body shown read-only: paragraphs, a bold line
// alone as a subtitle, bullet and numbered lists (numbered from 1 whatever
// the markdown says), note photos, and transcript citations that hand their
// turn orders to `onCita`. Headers, quotes and code show as ordinary prose;
// raw HTML shows literally. Server text is never read as HTML.
class APP_EXPORT NoteMarkdown : public NoteTextView
{
    Q_OBJECT

public:
    struct Params {
        QString texto;
        std::optional<AppTextStyle> estilo;
        OnCita onCita;
        std::optional<qint64> maxOrden;
        QHash<QString, QString> imagenUrls;
        NoteImageState::Refresh onRefrescarImagen;
    };

    static constexpr int kBlockGap = 8;
    static constexpr int kMarkerWidth = 22;

    explicit NoteMarkdown(Params params, QWidget *parent = nullptr);
    void setParams(Params params);

    // The blocks `texto` shows, in order (empty for a blank text, which shows as is).
    static QList<NoteShownBlock> shownBlocks(const QString &texto);
    // The markdown after the hard-break step: every lone line break becomes
    // two spaces and a line break.
    static QString hardBreaks(const QString &texto);

protected:
    void build(QTextDocument &document, NoteCitaTargets &targets) override;

private:
    Params _params;
};
