/*
 * Two connections to the editor drive this widget. The notice is their context object, so they end
 * when it is destroyed, and the accessible name follows the text on each cut.
 */
#include "ui/widgets/chat/chat_composer_notice.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/chat/chat_composer_edit.h"

ChatComposerNotice::ChatComposerNotice(ChatComposerEdit *edit, QWidget *parent)
    : TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, parent)
{
    setObjectName(QStringLiteral("chat-composer-aviso"));
    hide();
    connect(edit, &ChatComposerEdit::textCut, this, [this](const QString &notice) {
        setText(notice);
        setAccessibleName(notice);
        show();
    });
    connect(edit, &ChatComposerEdit::edited, this, [this](const QString &text) {
        if (text.isEmpty())
            hide();
    });
}
