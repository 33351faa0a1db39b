#include "ui/widgets/patient_side/client_desktop_title.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_desktop_eyebrow.h"

#include <QVBoxLayout>

ClientDesktopTitle::ClientDesktopTitle(const QString &title, const QString &eyebrow, double size, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("client-desktop-title"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!eyebrow.isEmpty()) {
        _eyebrow = new ClientDesktopEyebrow(eyebrow);
        layout->addWidget(_eyebrow);
    }
    _title = new TextLine(title, AppTextStyles::display(size, size + 6, -0.02 * size), PaletteRole::text);
    _title->setObjectName(QStringLiteral("client-desktop-title-text"));
    _title->setHeading(true);
    layout->addWidget(_title);
}
