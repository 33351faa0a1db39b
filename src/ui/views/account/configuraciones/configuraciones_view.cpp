/*
 * Hosts the settings page and implements its compact form. ConfiguracionesView owns the view
 * model, starts the load and gives LayoutHost a factory for each of the two layouts, which share
 * that one model. The compact page redraws its rows in sync() at each changed signal. Tapping a
 * row spawns a static coroutine that registers a sheet or dialog builder, shows it, awaits the
 * answer and passes the chosen value to a setter of the view model. The answer may come after the
 * page or the model is gone, so the coroutines hold a QPointer and test it after the wait.
 */
#include "ui/views/account/configuraciones/configuraciones_view.h"

#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/configuraciones/configuraciones_desktop_layout.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/widgets/account/account_icon_tile.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"
#include "utils/precio_texto.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Each number is the key under which a builder is registered and then shown, so both calls must
// use the same one. The two sheet types go to the same service and have to differ from each other.
constexpr int kOptionSheetType = 3701;
constexpr int kWhatsAppSheetType = 3702;
constexpr int kPriceDialogType = 3703;
// What the WhatsApp sheet answers for "Sin recordatorio", apart from a dismissed sheet.
const QString kWhatsAppOff = QStringLiteral("whatsapp-off");

// Tells pickInt which setter receives the chosen number. cancellation has no case of its own there
// and is served by the default branch, so a new value needs its own case or it would change the
// cancellation rule.
enum Which { maxReservations, bookingWindow, minAdvance, cancellation };

// Text the price dialog starts with, rounded to whole units: 1500.4 gives "1500" and 1500.5 gives
// "1501". Zero or less gives an empty string, so the field shows its placeholder "0" and the user
// needn't delete a digit first.
QString wholePrice(double price)
{
    return price > 0 ? QString::number(std::llround(price)) : QString();
}

// One row: icon tile, title over subtitle, the value in the accent colour, chevron.
class SettingRow : public TapSurface
{
public:
    // An empty onTap leaves the row without an action, which the base class is told to treat as
    // disabled. When a control is given it takes the place of the value and the chevron, and the
    // value argument is ignored.
    SettingRow(AppIcon icon, const QString &title, const QString &subtitle, const QString &value,
               std::function<void()> onTap, QWidget *control = nullptr)
        : TapSurface(WithoutAction::disabled)
    {
        setAccessibleName(title);
        setAction(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new AccountIconTile({.icon = icon, .size = 40, .iconSize = 20}), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextLine(title, AppTextStyles::label(), PaletteRole::text));
        texts->addWidget(new TextLine(subtitle, AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        if (control) {
            row->addWidget(control, 0, Qt::AlignVCenter);
            // Leaves before the loop that makes children transparent for the mouse. A switch
            // placed in the row must keep receiving its own clicks.
            return;
        }
        auto *valueText = new TextLine(value, AppTextStyles::label(), PaletteRole::primary);
        valueText->setObjectName(QStringLiteral("value"));
        row->addWidget(valueText, 0, Qt::AlignVCenter);
        row->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted), 0, Qt::AlignVCenter);
        // Tile, texts and chevron let the mouse through, so a press anywhere lands on the row
        // itself. findChildren searches recursively and sees just what has already been added, so
        // this must stay after the last addWidget.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// Builds a heading and one tappable line per entry, where the first of the pair is the label shown
// and the second the value answered. A tap completes the sheet with confirmed set to true and that
// value.
QWidget *sheetContent(const QString &title, const QList<std::pair<QString, QVariant>> &entries,
                      core::SheetCompleter done)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("configuraciones-sheet"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(4);
    auto *heading = new TextLine(title, AppTextStyles::title(), PaletteRole::text);
    heading->setHeading(true);
    column->addWidget(heading);
    for (const auto &[label, value] : entries) {
        auto *entry = new TapSurface(TapSurface::WithoutAction::disabled);
        entry->setObjectName(QStringLiteral("configuraciones-option-") + label);
        entry->setAccessibleName(label);
        // Captured by copy, so the tap still has its value after this function has returned and
        // the entries reference is no longer usable.
        const QVariant chosen = value;
        entry->setAction([done, chosen] { done(core::SheetResponse{true, chosen}); });
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(4, 12, 4, 12);
        auto *text = new TextLine(label, AppTextStyles::body(), PaletteRole::text);
        // The label covers most of the line, so it must let the mouse through for the tap to reach
        // the entry.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(text);
        column->addWidget(entry);
    }
    return box;
}

// Puts the parts in one column, 10 apart, in list order. The box becomes their parent, so the slot
// that receives it gets the whole content as a single widget.
QWidget *stacked(const QList<QWidget *> &parts)
{
    auto *box = new QWidget;
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    for (QWidget *part : parts)
        outer->addWidget(part);
    return box;
}

} // namespace

// Accepts a view model or creates one when given null. Either way the model becomes a child of the
// view and is deleted with it, so a caller that passes one in gives up ownership.
ConfiguracionesView::ConfiguracionesView(ConfiguracionesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new ConfiguracionesViewModel)
{
    setObjectName(QStringLiteral("configuraciones-view"));
    _vm->setParent(this);
    bindReloadKey(this, _vm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ConfiguracionesViewModel *vm = _vm;
    // Both factories capture the same view model, so loaded settings and running tasks belong to
    // neither layout. Each layout draws itself from the current state in its constructor and can
    // therefore be created at any time, before or after the load.
    layout->addWidget(new LayoutHost([vm] { return new ConfiguracionesCompact(vm); },
                                     [vm] { return new ConfiguracionesDesktopLayout(vm); }));
    core::spawn(_vm->load(), "ConfiguracionesView.load");
}

// The destructor body runs before QObject deletes the children, so the view model is still alive
// for dispose() and goes right after it.
ConfiguracionesView::~ConfiguracionesView()
{
    _vm->dispose();
}

ConfiguracionesCompact::ConfiguracionesCompact(ConfiguracionesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("configuraciones-compact"));
    QPointer<ConfiguracionesViewModel> guard(_vm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _content = new WidgetSlot(QStringLiteral("configuraciones-content"));
    auto *bar = new CollapsingTitleBar({.title = QStringLiteral("Configuraciones"),
                                        .subtitle = QStringLiteral("Ajusta cómo te piden turno y cómo cobras."),
                                        .onBack = [guard] {
                                            if (guard)
                                                guard->goBack();
                                        }});
    layout->addWidget(new AppScreen({.children = {_content}, .titleBar = bar}));
    // With this as the receiver, Qt drops the connection when the page is destroyed, so a view
    // model that outlives this layout doesn't call into a deleted page.
    connect(_vm, &core::BaseViewModel::changed, this, &ConfiguracionesCompact::sync);
    sync();
}

// Draws the whole page again from the view model at each call, so rows carry no state of their own
// between redraws. The notice comes first, then the heading and the card of rows.
void ConfiguracionesCompact::sync()
{
    ConfiguracionesViewModel *vm = _vm;
    QPointer<ConfiguracionesViewModel> guard(vm);
    const auto &s = vm->settings();
    const bool usable = vm->loaded();
    QList<QWidget *> parts;
    if (vm->pageLoadFailed())
        parts << new LoadFailedNotice(vm, {.name = QStringLiteral("configuraciones-load-error"),
                                           .message = QStringLiteral("No se pudieron cargar las configuraciones.")});
    // Failed with nothing received: no row shows a value that is nobody's.
    if (vm->failureStandsAlone()) {
        _content->setChild(stacked(parts));
        return;
    }
    auto *heading = new TextLine(QStringLiteral("RESERVAS"), AppTextStyles::overline(), PaletteRole::textMuted);
    parts << heading;

    // Makes the tap handler of a row that opens an option sheet. Before loading it returns an
    // empty function, which leaves the row disabled. Otherwise title, options and label function
    // are copied into the closure, because the locals of sync() are gone by the time of the tap.
    auto option = [guard, usable](const QString &title, const QList<int> &options, std::function<QString(int)> label,
                                  int which) -> std::function<void()> {
        if (!usable)
            return {};
        return [guard, title, options, label, which] {
            core::spawn(ConfiguracionesCompact::pickInt(title, options, label, guard, which), "Configuraciones.pickInt");
        };
    };
    QList<QWidget *> rows;
    // Puts a divider before each row except the first, so the seven rows end up as thirteen
    // widgets with no line at the top or the bottom. The key becomes the object name of the row,
    // not of its divider.
    auto add = [&rows](QWidget *row, const QString &key) {
        if (!rows.isEmpty())
            rows << new MoreDivider;
        row->setObjectName(key);
        rows << row;
    };
    add(new SettingRow(LucideIcons::users, QStringLiteral("Máximas reservas"),
                       QStringLiteral("Turnos futuros que puede tener pedidos un mismo paciente"),
                       vm->maxReservationsLabel(),
                       option(QStringLiteral("Máximas reservas"), ConfiguracionesViewModel::maxReservationsOptions(),
                              [](int v) { return QString::number(v); }, maxReservations)),
        QStringLiteral("configuraciones-max-reservas"));
    add(new SettingRow(LucideIcons::calendarRange, QStringLiteral("Calendario futuro"),
                       QStringLiteral("Hasta cuántos días adelante te pueden pedir turno"), vm->bookingWindowLabel(),
                       option(QStringLiteral("Calendario futuro"), ConfiguracionesViewModel::bookingWindowOptions(),
                              &ConfiguracionesViewModel::daysLabel, bookingWindow)),
        QStringLiteral("configuraciones-calendario"));
    add(new SettingRow(LucideIcons::clock, QStringLiteral("Anticipación mínima"),
                       QStringLiteral("Con cuánto aviso se puede pedir un turno"), vm->minAdvanceLabel(),
                       option(QStringLiteral("Anticipación mínima"), ConfiguracionesViewModel::minAdvanceOptions(),
                              &ConfiguracionesViewModel::hoursLabel, minAdvance)),
        QStringLiteral("configuraciones-anticipacion"));
    add(new SettingRow(LucideIcons::calendarX, QStringLiteral("Cancelaciones"),
                       QStringLiteral("Hasta cuándo un paciente puede cancelar desde el link"), vm->cancellationLabel(),
                       option(QStringLiteral("Cancelaciones"), ConfiguracionesViewModel::cancellationOptions(),
                              &ConfiguracionesViewModel::hoursLabel, cancellation)),
        QStringLiteral("configuraciones-cancelaciones"));
    std::function<void()> price;
    if (usable)
        price = [guard] { core::spawn(ConfiguracionesCompact::pickPrice(guard), "Configuraciones.pickPrice"); };
    // The row shows the price rounded to whole units behind a "$". Unlike the dialog text, a price
    // of 0 is written out here, as "$0".
    add(new SettingRow(LucideIcons::banknote, QStringLiteral("Precio de sesión"),
                       QStringLiteral("Valor global de referencia; el paciente puede tener un precio propio"),
                       QStringLiteral("$") + QString::number(std::llround(s.sessionPrice())), price),
        QStringLiteral("configuraciones-precio"));
    AppSwitch::Params toggle;
    toggle.value = s.autoApproveBookings();
    toggle.label = QStringLiteral("Aprobación automática");
    // The callback is set before the params are handed to the AppSwitch constructor. Until the
    // settings are loaded it stays empty, and the switch is disabled as well.
    if (usable)
        toggle.onChanged = [guard](bool value) {
            if (guard)
                core::spawn(guard->setAutoApprove(value), "Configuraciones.setAutoApprove");
        };
    auto *autoSwitch = new AppSwitch(toggle);
    autoSwitch->setObjectName(QStringLiteral("configuraciones-auto-switch"));
    autoSwitch->setEnabled(usable);
    // No action and no value are passed, since the switch on the right is what changes this
    // setting, not a tap on the row.
    auto *autoRow = new SettingRow(LucideIcons::badgeCheck, QStringLiteral("Aprobación automática"),
                                   QStringLiteral("Si está apagada, debés confirmar cada turno"), QString(), {}, autoSwitch);
    add(autoRow, QStringLiteral("configuraciones-aprobacion"));
    std::function<void()> whatsapp;
    if (usable)
        whatsapp = [guard] { core::spawn(ConfiguracionesCompact::pickWhatsApp(guard), "Configuraciones.pickWhatsApp"); };
    add(new SettingRow(LucideIcons::messageCircle, QStringLiteral("Anticipación WhatsApp"),
                       QStringLiteral("Cuántas horas antes avisar al paciente"), vm->whatsAppLeadLabel(), whatsapp),
        QStringLiteral("configuraciones-whatsapp"));

    auto *rowsBox = new QWidget;
    auto *column = new QVBoxLayout(rowsBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *row : rows)
        column->addWidget(row);
    auto *card = new AppCard({.child = rowsBox, .padding = QMargins(0, 4, 0, 4)});
    card->setObjectName(QStringLiteral("configuraciones-card"));
    // The card is built on each redraw, also during a load; the skeleton is told by the busy flag
    // of the load task whether to present it as loading.
    parts << new AppSkeleton({.loading = vm->busy(ConfiguracionesViewModel::loadKey()), .child = card});

    _content->setChild(stacked(parts));
}

// Parameters are taken by value so that they live in the coroutine frame. A redraw may destroy the
// row and its closure while the sheet is open, and references into them would then dangle. Being
// static, the coroutine doesn't depend on the page either.
core::Task<> ConfiguracionesCompact::pickInt(QString title, QList<int> options, std::function<QString(int)> label,
                                             QPointer<ConfiguracionesViewModel> vm, int which)
{
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    QList<std::pair<QString, QVariant>> entries;
    for (int option : options)
        entries.append({label(option), option});
    QHash<int, core::SheetBuilder> builders;
    // The builder captures the title and entries of this opening, and all int settings share one
    // sheet type. It is therefore registered again before each show, or the sheet could offer the
    // options of another row.
    builders.insert(kOptionSheetType, [title, entries](const core::SheetRequest &, core::SheetCompleter done) {
        return sheetContent(title, entries, done);
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    const std::optional<core::SheetResponse> answer = co_await sheets.showCustomSheet(kOptionSheetType, request);
    // The model may have been destroyed during the wait, so it is tested first. No answer, an
    // unconfirmed one or one without data ends here and leaves the setting as it was.
    if (!vm || !answer || !answer->confirmed || !answer->data.isValid())
        co_return;
    const int value = answer->data.toInt();
    switch (which) {
    case maxReservations:
        co_await vm->setMaxReservations(value);
        break;
    case bookingWindow:
        co_await vm->setBookingWindow(value);
        break;
    case minAdvance:
        co_await vm->setMinAdvance(value);
        break;
    default:
        co_await vm->setCancellation(value);
        break;
    }
}

// Differs from pickInt in that one entry is not a number: "Sin recordatorio" answers with a marker
// string, the others with their hours as an int. A deliberate "no reminder" can thus be told from
// a dismissed sheet, which changes nothing.
core::Task<> ConfiguracionesCompact::pickWhatsApp(QPointer<ConfiguracionesViewModel> vm)
{
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    QList<std::pair<QString, QVariant>> entries{{QStringLiteral("Sin recordatorio"), kWhatsAppOff}};
    for (int option : ConfiguracionesViewModel::whatsAppLeadOptions())
        entries.append({QString::number(option) + QStringLiteral(" h"), option});
    QHash<int, core::SheetBuilder> builders;
    builders.insert(kWhatsAppSheetType, [entries](const core::SheetRequest &, core::SheetCompleter done) {
        return sheetContent(QStringLiteral("Recordatorio WhatsApp"), entries, done);
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    const std::optional<core::SheetResponse> answer = co_await sheets.showCustomSheet(kWhatsAppSheetType, request);
    if (!vm || !answer || !answer->confirmed)
        co_return;
    // Stays empty when the marker came back, and that empty optional is what tells the view model
    // to send no reminder. An int of 24 reads as "24" through toString(), which is not the marker,
    // so lead becomes 24.
    std::optional<int> lead;
    if (answer->data.toString() != kWhatsAppOff)
        lead = answer->data.toInt();
    co_await vm->setWhatsAppLead(lead);
}

// The model is tested twice: before the dialog because the current price is read from it, and
// after the wait because it may have gone in the meantime.
core::Task<> ConfiguracionesCompact::pickPrice(QPointer<ConfiguracionesViewModel> vm)
{
    if (!vm)
        co_return;
    core::DialogService &dialogs = core::locator().get<core::DialogService>();
    const QString initial = wholePrice(vm->settings().sessionPrice());
    QHash<int, core::DialogBuilder> builders;
    builders.insert(kPriceDialogType, [initial](const core::DialogRequest &, core::DialogCompleter done) -> QWidget * {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("configuraciones-precio-dialog"));
        // The dialog's own surface, with the corners every desktop dialog has.
        box->setAttribute(Qt::WA_StyledBackground);
        // The selector names the box by its object name, so background and rounded corners apply
        // to it and are not inherited by the field and buttons inside. The object name and the
        // selector must change together.
        box->setStyleSheet(QStringLiteral("#configuraciones-precio-dialog { background: %1; border-radius: %2px; }")
                               .arg(AppPalette::current().surface.name())
                               .arg(int(DesktopDialogFrame::kRadius)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(22, 20, 22, 18);
        column->setSpacing(14);
        column->addWidget(new TextLine(QStringLiteral("Precio de sesión"), AppTextStyles::title(), PaletteRole::text));
        auto *field = new QLineEdit(initial);
        field->setObjectName(QStringLiteral("configuraciones-precio-field"));
        field->setPlaceholderText(QStringLiteral("0"));
        // Input hints just suggest a keyboard to the platform and do not restrict what can be
        // typed. The text is therefore parsed and checked when saving.
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        new FieldPrefix(field, QStringLiteral("$"));
        column->addWidget(field);
        auto *buttons = new QHBoxLayout;
        auto *cancel = new AppButton({.label = QStringLiteral("Cancelar"),
                                      .onPressed = [done] { done(core::DialogResponse{false, {}}); },
                                      .variant = AppButtonVariant::secondary,
                                      .size = AppButtonSize::medium});
        cancel->setObjectName(QStringLiteral("configuraciones-precio-cancelar"));
        QPointer<QLineEdit> input(field);
        auto *save = new AppButton({.label = QStringLiteral("Guardar"),
                                    .onPressed = [done, input] {
                                        if (!input)
                                            return;
                                        const std::optional<double> value =
                                            utils::parsearPrecioPuntoDecimal(input->text());
                                        // Text that can't be parsed and negative numbers are
                                        // refused by not completing the dialog, so the user can
                                        // correct the entry. Zero passes the check and is a valid
                                        // price.
                                        if (!value || *value < 0)
                                            return; // the dialog stays open
                                        done(core::DialogResponse{true, *value});
                                    },
                                    .size = AppButtonSize::medium});
        save->setObjectName(QStringLiteral("configuraciones-precio-guardar"));
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        // Enter runs the very handler of the save button, so both ways apply the same checks. The
        // connection has to follow the creation of save, which is also its context object and ends
        // it when destroyed.
        QObject::connect(field, &QLineEdit::returnPressed, save, [save] { save->params().onPressed(); });
        field->setFocus();
        return box;
    });
    dialogs.registerCustomDialogBuilders(builders);
    core::DialogRequest request;
    const std::optional<core::DialogResponse> answer = co_await dialogs.showCustomDialog(kPriceDialogType, request);
    if (!vm || !answer || !answer->confirmed)
        co_return;
    // The answer carries the parsed double, not the text, so decimals typed by the user reach the
    // setter unrounded: 1500.5 is passed on as 1500.5.
    co_await vm->setPrice(answer->data.toDouble());
}

#include "moc_configuraciones_view.cpp"
