/*
 * Fixes the style and colour of a TextLine, which does everything else.
 */
#include "ui/widgets/patients/desk_field_label.h"

#include "ui/theme/app_desktop_text.h"

DeskFieldLabel::DeskFieldLabel(const QString &text, QWidget *parent)
    : TextLine(text, AppDesktopText::metaStrong(), PaletteRole::text, parent)
{
}

#include "moc_desk_field_label.cpp"
