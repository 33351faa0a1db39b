/*
 * Fills the two ends of a ClientDesktopBar: a leading row that depends on the arguments and a
 * privacy mark that is always there. Both are built by static helpers while the base's parameters
 * are being put together, and the base constructor receives them finished. After that the class
 * only sets its object name.
 */
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

// The helpers run before the base is constructed, so they are static and touch no member of this
// object.
PatientDesktopBrandBar::PatientDesktopBrandBar(std::function<void()> onBack, const QString &label, QWidget *parent)
    : ClientDesktopBar(Params{.leading = leadingRow(onBack, label), .trailing = privacyMark()}, parent)
{
    setObjectName(QStringLiteral("patient-desktop-brand-bar"));
}

QWidget *PatientDesktopBrandBar::leadingRow(const std::function<void()> &onBack, const QString &label)
{
    // A null leading widget means the bar has nothing of its own to show here and falls back to
    // its default brand mark.
    if (!onBack && label.isEmpty())
        return nullptr;
    auto *leading = new QWidget;
    leading->setObjectName(QStringLiteral("patient-desktop-brand-leading"));
    auto *row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // An empty function tests false, so a label without an action gives a row with no back button.
    if (onBack) {
        auto *back = new DesktopIconButton(DesktopIconButton::Params{.icon = AppIcon(LucideIcons::arrowLeft),
                                                                     .tooltip = QStringLiteral("Volver"),
                                                                     .onPressed = onBack,
                                                                     .iconColor = ThemeColor(PaletteRole::text)});
        back->setObjectName(QStringLiteral("nav-back"));
        row->addWidget(back, 0, Qt::AlignVCenter);
    }
    // The brand mark is added whenever the row exists, because the row stands in for the bar's own
    // mark.
    row->addWidget(new BrandMark(BrandMark::Params{.size = 28}), 0, Qt::AlignVCenter);
    if (!label.isEmpty()) {
        auto *text = new TextLine(label, AppDesktopText::label(), PaletteRole::textMuted);
        text->setObjectName(QStringLiteral("patient-desktop-brand-label"));
        text->setMaxLines(1);
        text->setElide(true);
        // With the width hint ignored, a long label cannot widen the bar: it takes the space left
        // over, never under 40, and is elided to fit.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setMinimumWidth(40);
        row->addWidget(text, 1, Qt::AlignVCenter);
    }
    return leading;
}

QWidget *PatientDesktopBrandBar::privacyMark()
{
    auto *mark = new QWidget;
    mark->setObjectName(QStringLiteral("patient-privacy-mark"));
    auto *row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconGlyph(AppIcon(LucideIcons::lock), 16, ThemeColor(PaletteRole::primary)), 0,
                   Qt::AlignVCenter);
    auto *word = new TextLine(QStringLiteral("Privado"), AppDesktopText::metaStrong(), PaletteRole::primary);
    word->setMaxLines(1);
    row->addWidget(word, 0, Qt::AlignVCenter);
    return mark;
}
