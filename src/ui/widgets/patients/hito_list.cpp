/*
 * Builds one row of icon and text per milestone and rebuilds the whole column when the list
 * changes.
 */
#include "ui/widgets/patients/hito_list.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HitoList::HitoList(const QStringList &hitos, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    setHitos(hitos);
}

void HitoList::setHitos(const QStringList &hitos)
{
    // An unchanged list is skipped only if its rows are there or it has none to show.
    if (hitos == _hitos && (layout()->count() > 0 || hitos.isEmpty()))
        return;
    _hitos = hitos;
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Taking an item out of the layout leaves its widget alive, still a child of this one, so the
    // widget is deleted before its item.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    for (const QString &hito : _hitos) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("hito"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *iconColumn = new QVBoxLayout;
        iconColumn->setContentsMargins(0, 3, 0, 0);
        iconColumn->addWidget(new IconGlyph(LucideIcons::flag, 14, PaletteRole::primary));
        // The stretch keeps the icon at the top, 3 down, when the text takes more than one line.
        iconColumn->addStretch(1);
        row->addLayout(iconColumn);
        row->addWidget(new TextLine(hito, AppTextStyles::meta(), PaletteRole::text), 1);
        column->addWidget(line);
    }
}

#include "moc_hito_list.cpp"
