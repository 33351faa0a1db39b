/*
 * Lays a heading and a muted text on one row, all in the constructor; the child lines belong to
 * the widget.
 */
#include "ui/widgets/common/desktop_section_title.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

DesktopSectionTitle::DesktopSectionTitle(const QString &title, const QString &trailingText, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-section-title"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *titleLine = new TextLine(title, AppDesktopText::title(), PaletteRole::text, this);
    titleLine->setHeading(true);
    // Stretch 1 against 0 gives the title all the spare width, which pushes the count to the right
    // edge.
    row->addWidget(titleLine, 1, Qt::AlignVCenter);
    row->addWidget(new TextLine(trailingText, AppDesktopText::meta(), PaletteRole::textMuted, this), 0, Qt::AlignVCenter);
}

#include "moc_desktop_section_title.cpp"
