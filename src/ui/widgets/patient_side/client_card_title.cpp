#include "ui/widgets/patient_side/client_card_title.h"

#include "ui/theme/app_desktop_text.h"

ClientCardTitle::ClientCardTitle(const QString &text, QWidget *parent)
    : TextLine(text, AppDesktopText::headingSm(), PaletteRole::text, parent)
{
    setObjectName(QStringLiteral("client-card-title"));
    setHeading(true);
}
