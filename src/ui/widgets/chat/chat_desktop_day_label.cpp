/*
 * A text line preset for day headings; beyond style, name and alignment its behaviour is
 * TextLine's.
 */
#include "ui/widgets/chat/chat_desktop_day_label.h"

#include "ui/theme/app_text_styles.h"

ChatDesktopDayLabel::ChatDesktopDayLabel(const QString &label, QWidget *parent)
    : TextLine(label, AppTextStyles::label(), PaletteRole::textMuted, parent)
{
    setObjectName(QStringLiteral("chat-day-label"));
    setAlignment(Qt::AlignHCenter);
}
