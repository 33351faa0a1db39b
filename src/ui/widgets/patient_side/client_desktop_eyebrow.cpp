#include "ui/widgets/patient_side/client_desktop_eyebrow.h"

#include "ui/theme/app_desktop_text.h"

ClientDesktopEyebrow::ClientDesktopEyebrow(const QString &text, std::optional<ThemeColor> color, QWidget *parent)
    : TextLine(text, AppDesktopText::overline(), color.value_or(ThemeColor(PaletteRole::textMuted)), parent)
{
    setObjectName(QStringLiteral("client-desktop-eyebrow"));
    setUpperCase(true);
}
