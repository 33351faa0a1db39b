/*
 * Wraps one muted, upper-cased text line in margins that leave more room above (12) than below
 * (4), so the title sits close to the group it opens.
 */
#include "ui/widgets/common/desktop_list_label.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

DesktopListLabel::DesktopListLabel(const QString &label, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-list-label"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 4);
    _line = new TextLine(label, AppDesktopText::overline(), PaletteRole::textMuted, this);
    _line->setUpperCase(true);
    _line->setHeading(true);
    layout->addWidget(_line);
}

#include "moc_desktop_list_label.cpp"
