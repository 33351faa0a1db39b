/*
 * Builds a dashed card, 44 high, that acts as one button with an icon and a label. A tap spawns
 * DesktopListDetail::selectAndReveal as a task, which awaits the action and then reveals the
 * detail side. The inner widgets let mouse events through to the card, which also carries the
 * accessible name and role.
 */
#include "ui/widgets/common/desktop_list_add_button.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr char16_t kAddIcon = 0xE13D;
}

DesktopListAddButton::DesktopListAddButton(const QString &label, DesktopListDetail::Action onPressed, QWidget *parent)
    : QWidget(parent), _onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("desktop-list-add"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Equal stretches on both sides keep the icon and label centred as a pair.
    row->addStretch(1);
    row->addWidget(new IconGlyph(AppIcon(kAddIcon), 18.0, PaletteRole::primary, content), 0, Qt::AlignVCenter);
    auto *text = new TextLine(label, AppDesktopText::title(), PaletteRole::primary, content);
    text->setMaxLines(1);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // One button for assistive technology; its parts say nothing of their own.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setAccessibleName(QString());

    AppCard::Params card;
    card.child = content;
    card.padding = QMargins(0, 0, 0, 0);
    card.radius = 12;
    card.borderWidth = 1;
    card.dashed = true;
    // Without an action the card gets no onTap.
    if (_onPressed) {
        card.onTap = [this] {
            // The QPointer becomes null if this button is deleted while the action runs, for
            // example because the list is built again; the reveal is then skipped. The action is
            // passed by value, so the task does not depend on _onPressed staying alive.
            core::spawn(DesktopListDetail::selectAndReveal(QPointer<QWidget>(this), _onPressed),
                        "DesktopListAddButton.onPressed");
        };
    }
    _card = new AppCard(card, this);
    _card->setFixedHeight(44);
    _card->setAccessibleName(label);
    _card->setAccessibleRole(QAccessible::Button);
    outer->addWidget(_card);
}

#include "moc_desktop_list_add_button.cpp"
