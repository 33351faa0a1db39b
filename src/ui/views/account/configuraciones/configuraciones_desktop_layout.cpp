/*
 * Builds the wide page for booking rules and charges, and keeps it in step with a
 * ConfiguracionesViewModel. The constructor lays out the fixed frame once: header, price card,
 * note and an empty slot for the rules. From then on sync() runs at each changed signal, builds
 * the rule cards anew from the current settings and puts them in the slot, while the price field
 * is updated in place. Edits travel the other way: a control's callback spawns a setter task on
 * the view model, and the page shows the result at the next changed signal.
 */
#include "ui/views/account/configuraciones/configuraciones_desktop_layout.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"
#include "ui/views/account/configuraciones/price_field.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/account/settings_flex_item.h"
#include "ui/widgets/account/settings_flex_wrap.h"
#include "ui/widgets/account/settings_info_note.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/account/settings_row.h"
#include "ui/widgets/account/settings_select.h"
#include "ui/widgets/account/settings_stepper.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Every select of the page is as wide as the widest label needs ("Sin
// recordatorio"), so the selects of the cards line up under one another.
constexpr int kSelectWidth = 184;

// Stacks the widgets top to bottom in list order with no outer margins. Adding them to the layout
// of box makes box their parent, so whoever takes the returned widget owns the whole column.
QWidget *column(const QList<QWidget *> &children, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

} // namespace

// The view model is dereferenced right away and kept as a plain pointer, so it must not be null.
// Nothing here takes ownership of it, which is why the callbacks go through a QPointer.
ConfiguracionesDesktopLayout::ConfiguracionesDesktopLayout(ConfiguracionesViewModel *vm, QWidget *parent)
    : QWidget(parent), _vm(vm)
{
    setObjectName(QStringLiteral("configuraciones-desktop"));
    // Callbacks copy this guard instead of the raw pointer. It turns null when the view model is
    // destroyed, so a click that arrives later does nothing.
    QPointer<ConfiguracionesViewModel> guard(vm);
    // Stays null when there is nowhere to go back to, and the header receives that null as its
    // backLink. The question is asked once, at construction, and later syncs do not revisit it.
    BackLink *back = nullptr;
    if (vm->canGoBack())
        back = new BackLink(QStringLiteral("Tu cuenta"), [guard] {
            if (guard)
                guard->goBack();
        });
    auto *header = new SettingsPageHeader({.title = QStringLiteral("Reservas y cobros"),
                                           .subtitle = QStringLiteral("Ajusta cómo te piden turno y cómo cobras."),
                                           .backLink = back});
    header->setObjectName(QStringLiteral("configuraciones-header"));
    // The slot is created empty and sync() fills it. Header, wrap and side column stay the same
    // widgets for the life of the page, and just the content of this slot is exchanged.
    _main = new WidgetSlot(QStringLiteral("configuraciones-main"));
    // The price field keeps its text and focus across redraws of the rules.
    _price = new PriceField(vm->settings().sessionPrice(), [guard](double price) {
        if (guard)
            core::spawn(guard->setPrice(price), "ConfiguracionesDesktop.setPrice");
    });
    auto *cobros = new SettingsCard(
        {.title = QStringLiteral("Cobros"),
         .children = {new SettingsRow({.title = QStringLiteral("Precio de sesión"),
                                       .subtitle = QStringLiteral(
                                           "Valor global de referencia; el paciente puede tener un precio propio"),
                                       .control = _price})}});
    cobros->setObjectName(QStringLiteral("configuraciones-cobros"));
    // The column is kept in _side as well because sync() shows or hides the price card and the
    // note together.
    auto *side = _side = column({cobros, new SettingsInfoNote(QStringLiteral("Estos valores aplican a tu link de admisión y a lo "
                                                                     "que tus pacientes ven en su web."))},
                        16);
    auto *wrap = new SettingsFlexWrap({new SettingsFlexItem(520, 3, _main), new SettingsFlexItem(340, 1, side)}, 20);
    wrap->setObjectName(QStringLiteral("configuraciones-wrap"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.header = header, .children = {wrap}}));
    connect(_vm, &core::BaseViewModel::changed, this, &ConfiguracionesDesktopLayout::sync);
    // Has to come last: sync() dereferences _price, _side and _main, which are all set above.
    // Calling it here fills the page from the current state without waiting for a first changed
    // signal.
    sync();
}

// Works as a full redraw, not a diff: each call reads the view model afresh and creates new rule
// cards, so no card state has to be reconciled. Anything that must outlive a redraw, as the price
// field does, has to be created in the constructor.
void ConfiguracionesDesktopLayout::sync()
{
    ConfiguracionesViewModel *vm = _vm;
    QPointer<ConfiguracionesViewModel> guard(vm);
    const auto &s = vm->settings();
    // Until the settings are loaded the controls are drawn but get empty callbacks, so a
    // placeholder value can't be edited and saved over the real one.
    const bool usable = vm->loaded();
    _price->setPrice(s.sessionPrice());
    _price->setEnabledFor(usable);

    // Makes the onChange of a select from a pointer to one of the view model's int setters, so the
    // four selects share the same guard and spawn code. Before loading it returns an empty
    // std::function instead of a closure that would do nothing.
    auto chosen = [guard, usable](core::Task<> (ConfiguracionesViewModel::*setter)(int)) -> std::function<void(int)> {
        if (!usable)
            return {};
        return [guard, setter](int value) {
            if (guard)
                core::spawn((guard.data()->*setter)(value), "ConfiguracionesDesktop.set");
        };
    };
    // Each direction of the stepper is decided apart. At the lower limit
    // canDecreaseMaxReservations() is false, so decrement stays empty while increment may still be
    // set; before loading both stay empty.
    std::function<void()> decrement;
    std::function<void()> increment;
    if (usable && vm->canDecreaseMaxReservations())
        decrement = [guard] {
            if (guard)
                core::spawn(guard->decreaseMaxReservations(), "ConfiguracionesDesktop.decrease");
        };
    if (usable && vm->canIncreaseMaxReservations())
        increment = [guard] {
            if (guard)
                core::spawn(guard->increaseMaxReservations(), "ConfiguracionesDesktop.increase");
        };
    auto *stepper = new SettingsStepper({.valueText = vm->maxReservationsLabel(),
                                         .onDecrement = decrement,
                                         .onIncrement = increment,
                                         .label = QStringLiteral("Máximas reservas")});
    stepper->setObjectName(QStringLiteral("configuraciones-max-reservas"));
    auto *window = new SettingsSelect(
        {.value = s.bookingWindowDays(),
         .options = ConfiguracionesViewModel::optionsWith(ConfiguracionesViewModel::bookingWindowOptions(),
                                                          s.bookingWindowDays()),
         .label = &ConfiguracionesViewModel::daysLabel,
         .onChange = chosen(&ConfiguracionesViewModel::setBookingWindow),
         .tooltip = QStringLiteral("Calendario futuro"),
         .width = kSelectWidth});
    window->setObjectName(QStringLiteral("configuraciones-calendario"));
    auto *advance = new SettingsSelect(
        {.value = s.minAdvanceHours(),
         .options = ConfiguracionesViewModel::optionsWith(ConfiguracionesViewModel::minAdvanceOptions(),
                                                          s.minAdvanceHours()),
         .label = &ConfiguracionesViewModel::hoursLabel,
         .onChange = chosen(&ConfiguracionesViewModel::setMinAdvance),
         .tooltip = QStringLiteral("Anticipación mínima"),
         .width = kSelectWidth});
    advance->setObjectName(QStringLiteral("configuraciones-anticipacion"));
    std::function<void(bool)> toggled;
    if (usable)
        toggled = [guard](bool value) {
            if (guard)
                core::spawn(guard->setAutoApprove(value), "ConfiguracionesDesktop.setAutoApprove");
        };
    // Each row but the first asks for a top divider, which gives four rows three lines between
    // them. A row placed at the top has to leave topDivider out, and the present first row would
    // then need it.
    auto *reservas = new SettingsCard(
        {.title = QStringLiteral("Reservas"),
         .children = {new SettingsRow({.title = QStringLiteral("Máximas reservas"),
                                       .subtitle = QStringLiteral("Turnos futuros que puede tener pedidos un mismo paciente"),
                                       .control = stepper}),
                      new SettingsRow({.title = QStringLiteral("Calendario futuro"),
                                       .subtitle = QStringLiteral("Hasta cuántos días adelante te pueden pedir turno"),
                                       .control = window,
                                       .topDivider = true}),
                      new SettingsRow({.title = QStringLiteral("Anticipación mínima"),
                                       .subtitle = QStringLiteral("Con cuánto aviso se puede pedir un turno"),
                                       .control = advance,
                                       .topDivider = true}),
                      new SettingsToggleRow({.title = QStringLiteral("Aprobación automática"),
                                             .subtitle = QStringLiteral("Si está apagada, debés confirmar cada turno"),
                                             .value = s.autoApproveBookings(),
                                             .onChanged = toggled,
                                             .switchKey = QStringLiteral("configuraciones-auto-switch"),
                                             .topDivider = true})},
         .gap = 0});
    auto *cancellation = new SettingsSelect(
        {.value = s.cancellationCutoffHours(),
         .options = ConfiguracionesViewModel::optionsWith(ConfiguracionesViewModel::cancellationOptions(),
                                                          s.cancellationCutoffHours()),
         .label = &ConfiguracionesViewModel::hoursLabel,
         .onChange = chosen(&ConfiguracionesViewModel::setCancellation),
         .tooltip = QStringLiteral("Cancelaciones"),
         .width = kSelectWidth});
    cancellation->setObjectName(QStringLiteral("configuraciones-cancelaciones"));
    auto *cancelaciones = new SettingsCard(
        {.title = QStringLiteral("Cancelaciones"),
         .children = {new SettingsRow({.title = QStringLiteral("Hasta cuándo un paciente puede cancelar desde el link"),
                                       .subtitle = QStringLiteral("Después de ese plazo, solo te puede escribir por el chat"),
                                       .control = cancellation})}});
    // The select works on plain ints, so 0 stands for no reminder. With reminders off and a stored
    // lead of 24 the value is 0; with them on it is 24. The picked number goes back through
    // selectWhatsAppLead, which has to read 0 the same way.
    auto *reminder = new SettingsSelect({.value = s.whatsAppRemindersEnabled() ? s.whatsAppReminderLeadHours() : 0,
                                         .options = vm->whatsAppSelectOptions(),
                                         .label = &ConfiguracionesViewModel::whatsAppOptionLabel,
                                         .onChange = chosen(&ConfiguracionesViewModel::selectWhatsAppLead),
                                         .tooltip = QStringLiteral("Recordatorio por WhatsApp"),
                                         .width = kSelectWidth});
    reminder->setObjectName(QStringLiteral("configuraciones-whatsapp"));
    auto *recordatorios = new SettingsCard(
        {.title = QStringLiteral("Recordatorios"),
         .children = {new SettingsRow({.title = QStringLiteral("Recordatorio por WhatsApp"),
                                       .subtitle = QStringLiteral("Cuántas horas antes avisar al paciente"),
                                       .control = reminder})}});
    QList<QWidget *> parts;
    if (vm->pageLoadFailed())
        parts << new LoadFailedNotice(vm, {.name = QStringLiteral("configuraciones-load-error"),
                                           .message = QStringLiteral("No se pudieron cargar las configuraciones."),
                                           .desktop = true});
    // The price is the server's: it shows once a load brought it. Failed with
    // nothing received, no card shows a value that is nobody's.
    _side->setVisible(vm->pageContentKnown());
    // The cards were built above without a parent and no layout has taken them yet, so this early
    // exit must delete them itself. A card added to the page later needs its own delete here.
    if (vm->failureStandsAlone()) {
        delete reservas;
        delete cancelaciones;
        delete recordatorios;
        _main->setChild(column(parts, 12));
        return;
    }
    // Here the cards are shown even if parts already holds a failure notice, which then sits above
    // them. The skeleton is in its loading state while the load task is busy. Cards are 16 apart
    // inside it, and notice and skeleton 12 apart outside.
    parts << new AppSkeleton({.loading = vm->busy(ConfiguracionesViewModel::loadKey()),
                              .child = column({reservas, cancelaciones, recordatorios}, 16)});
    _main->setChild(column(parts, 12));
}

#include "moc_configuraciones_desktop_layout.cpp"
