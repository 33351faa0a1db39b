/*
 * Wraps one muted text line in even vertical margins of 8, with the same side margins of 10 that
 * the group titles use, so both line up.
 */
#include "ui/widgets/common/desktop_list_note.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

DesktopListNote::DesktopListNote(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-list-note"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    _line = new TextLine(message, AppDesktopText::meta(), PaletteRole::textMuted, this);
    layout->addWidget(_line);
}

#include "moc_desktop_list_note.cpp"
