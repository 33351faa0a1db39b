/*
 * Presents the day editor as a desktop page, with the button in the header and the form in a card.
 * The form is a NoMolestarDiaEditor that listens to the same view model and redraws itself, so
 * refresh() here only has to update the button. Both the header and the card are built once, in
 * the constructor.
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_desktop_layout.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_editor.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NoMolestarDiaDesktopLayout::NoMolestarDiaDesktopLayout(NoMolestarDiaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("no-molestar-dia-desktop"));
    NoMolestarDiaViewModel *vm = _viewModel;
    _done = new AppButton(AppButton::Params{.label = QStringLiteral("Listo"),
                                            .icon = AppIcon(LucideIcons::check),
                                            .size = AppButtonSize::small});
    _done->setObjectName(QStringLiteral("dnd-day-done"));
    BackLink *back = nullptr;
    // The history is checked once, at construction. With nowhere to go back to, the header
    // receives a null back link.
    if (core::locator().get<core::NavigationService>().canGoBack())
        back = new BackLink(QStringLiteral("Horario de No Molestar"), [vm] { vm->goBack(); });
    // Read a single time, which is enough because neither this page nor its form offers a way to
    // change the weekday.
    const QString label = vm->dayLabel();
    auto *header = new SettingsPageHeader(
        SettingsPageHeader::Params{.title = label.isEmpty() ? QStringLiteral("Día") : label,
                                   .subtitle = QStringLiteral("Franja en la que recibes avisos"),
                                   .backLink = back,
                                   .actions = {_done}});
    auto *card = new SettingsCard(SettingsCard::Params{.children = {new NoMolestarDiaEditor(vm)}});
    card->setMaximumWidth(kMaxCardWidth);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The alignment holds the card at its preferred size in the top left corner instead of
    // stretching it over the cell, and the maximum width caps it on wide windows.
    row->addWidget(card, 1, Qt::AlignTop | Qt::AlignLeft);
    row->addStretch(0);
    auto *page = new DesktopPage(DesktopPage::Params{.header = header, .children = {holder}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    connect(vm, &NoMolestarDiaViewModel::changed, this, &NoMolestarDiaDesktopLayout::refresh);
    refresh();
}

void NoMolestarDiaDesktopLayout::refresh()
{
    NoMolestarDiaViewModel *vm = _viewModel;
    AppButton::Params done = _done->params();
    // The button has an action only while the day is valid, and it is evaluated again after each
    // change.
    done.onPressed = vm->isValid() ? std::function<void()>([vm] { vm->apply(); }) : std::function<void()>();
    _done->setParams(std::move(done));
}

#include "moc_no_molestar_dia_desktop_layout.cpp"
