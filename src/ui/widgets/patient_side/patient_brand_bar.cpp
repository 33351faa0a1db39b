/*
 * Lays out a brand bar in one row of fixed height, all of it in the constructor; nothing is kept
 * for later changes.
 */
#include "ui/widgets/patient_side/patient_brand_bar.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

PatientBrandBar::PatientBrandBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("patient-brand-bar"));
    setFixedHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *brand = new TextLine(QStringLiteral("Halvora"), AppTextStyles::display(20, 24, -0.4), PaletteRole::primary);
    // One line at most, since the fixed height leaves no room for a second.
    brand->setMaxLines(1);
    // The stretch gives the brand all the spare width, which pushes the lock and its word to the
    // right edge.
    row->addWidget(brand, 1, Qt::AlignVCenter);
    row->addWidget(new IconGlyph(AppIcon(LucideIcons::lock), 14, ThemeColor(PaletteRole::textMuted)), 0,
                   Qt::AlignVCenter);
    auto *word = new TextLine(QStringLiteral("Privado"), AppTextStyles::sans(700, 13, 18), PaletteRole::textMuted);
    word->setMaxLines(1);
    row->addWidget(word, 0, Qt::AlignVCenter);
}
