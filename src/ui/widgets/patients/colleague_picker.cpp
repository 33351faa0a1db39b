/*
 * Builds one card per colleague in the order given and keeps the cards in the same order, so an
 * index into the list is also an index into the cards. A tap only reports the colleague through
 * the callback; the check mark changes when setSelected is called.
 */
#include "ui/widgets/patients/colleague_picker.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/selectable_person_card.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

ColleaguePicker::ColleaguePicker(Params params, QWidget *parent) : QWidget(parent)
{
    auto *overline = new TextLine(params.overline, AppTextStyles::overline(), PaletteRole::textMuted);
    overline->setUpperCase(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(overline);
    for (const models::Colleague &colleague : std::as_const(params.colleagues)) {
        SelectablePersonCard::Params card;
        card.initials = colleague.initials;
        card.displayName = colleague.fullName;
        card.subtitle = colleague.subtitle;
        // The lambda holds its own copies of the callback and the colleague, since `params` is
        // gone once the constructor returns. Without a callback a tap does nothing.
        card.onTap = [onSelect = params.onSelect, colleague] {
            if (onSelect)
                onSelect(colleague);
        };
        if (colleague.recommended)
            card.chip = StatusChip::Params{QStringLiteral("Sugerida para este caso"), AppIcon(LucideIcons::sparkles),
                                           StatusChipTone::ai};
        auto *widget = new SelectablePersonCard(card);
        widget->setObjectName(params.cardName);
        _cards.append(widget);
        layout->addWidget(widget);
    }
}

// An index that matches no card, such as -1, clears the whole selection.
void ColleaguePicker::setSelected(int index)
{
    for (int i = 0; i < _cards.size(); ++i) {
        SelectablePersonCard::Params params = _cards.at(i)->params();
        // Only cards whose state changes get new parameters: going from 0 to 2 updates those two
        // and leaves card 1 alone. The rest of each card's parameters is carried over in the copy.
        if (params.selected != (i == index)) {
            params.selected = i == index;
            _cards.at(i)->setParams(params);
        }
    }
}

#include "moc_colleague_picker.cpp"
