/*
 * Builds the wide credits page once in the constructor and afterwards updates it from the view
 * model. Data flows one way: the view model emits changed, and sync reads its labels and puts them
 * into the widgets kept as fields. User actions go the other way, through handlers that hold a
 * QPointer to the view model and call openMiPlan or goBack on it. The fields that sync touches
 * must be set before the constructor's closing call to it, because sync uses them without null
 * checks.
 */
#include "ui/views/account/mi_suscripcion/mi_suscripcion_desktop_layout.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/mi_suscripcion/creditos_consumos_list.h"
#include "ui/views/account/mi_suscripcion/creditos_usage_bar.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"
#include "ui/widgets/account/account_back_button.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Stacks the children from top to bottom in a new widget without a parent. Adding a child to the
// layout makes box its parent, so the caller only has to place box somewhere for the whole group
// to be owned and deleted with it.
QWidget *column(std::initializer_list<QWidget *> children, int spacing, QMargins margins = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// `_Cifra`: a small label over a bold value, on a muted tile.
QWidget *cifra(const QString &label, TextLine *value)
{
    // The value line comes from the caller, who keeps the pointer in a field so that sync can
    // change its text; the tile owns it through box.
    auto *box = column({new TextLine(label, AppDesktopText::meta(), PaletteRole::textMuted), value}, 4);
    // The border has the same colour as the fill, so the tile shows no outline.
    return new AppCard({.child = box, .padding = QMargins(14, 12, 14, 12), .radius = 12,
                        .backgroundColor = ThemeColor(PaletteRole::surfaceMuted),
                        .borderColor = ThemeColor(PaletteRole::surfaceMuted)});
}

} // namespace

MiSuscripcionDesktopLayout::MiSuscripcionDesktopLayout(MiSuscripcionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("mi-suscripcion-desktop"));
    // Handlers capture this guard and not _vm itself: it turns null when the view model is
    // destroyed, and a late press then does nothing.
    QPointer<MiSuscripcionViewModel> guard(_vm);

    // Balance card.
    _saldo = new TextLine(QString(), AppTextStyles::displayLg(), PaletteRole::text);
    _saldo->setObjectName(QStringLiteral("mi-suscripcion-saldo"));
    _sesiones = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    _sesiones->setObjectName(QStringLiteral("mi-suscripcion-sesiones"));
    auto *notaRow = new QWidget;
    auto *nota = new QHBoxLayout(notaRow);
    nota->setContentsMargins(0, 0, 0, 0);
    nota->setSpacing(8);
    // Aligned to the top so that the icon stays beside the first line when the text next to it
    // wraps; the text has the stretch and takes the remaining width.
    nota->addWidget(new IconGlyph(LucideIcons::info, 16, PaletteRole::primary), 0, Qt::AlignTop);
    nota->addWidget(new TextLine(QStringLiteral("1 crédito = 1 hora de sesión: transcripción + nota. Se descuenta "
                                                "por minuto grabado."),
                                 AppDesktopText::meta(), PaletteRole::textMuted),
                    1);
    auto *notaCard = new AppCard({.child = notaRow, .padding = QMargins(12, 10, 12, 10), .radius = 10});
    // Kept as a field because sync puts the current balance into the card's accessible name.
    _saldoCard = new AppCard(
        {.child = column({new TextLine(QStringLiteral("CRÉDITOS DISPONIBLES"), AppDesktopText::overline(),
                                       PaletteRole::textMuted),
                          _saldo, _sesiones, notaCard},
                         8),
         .padding = QMargins(22, 20, 22, 20)});
    _saldoCard->setObjectName(QStringLiteral("mi-suscripcion-saldo-card"));

    // Usage card.
    auto *usoHeader = new QWidget;
    auto *usoTitle = new QHBoxLayout(usoHeader);
    usoTitle->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the title the spare width and pushes the total to the right edge.
    usoTitle->addWidget(new TextLine(QStringLiteral("Uso de tus créditos"), AppDesktopText::heading(), PaletteRole::text), 1);
    _total = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _total->setObjectName(QStringLiteral("mi-suscripcion-total"));
    usoTitle->addWidget(_total);
    _porcentaje = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text);
    _porcentaje->setObjectName(QStringLiteral("mi-suscripcion-porcentaje"));
    _bar = new CreditosUsageBar;
    _bar->setObjectName(QStringLiteral("mi-suscripcion-barra"));
    _consumidos = new TextLine(QString(), AppDesktopText::title().withWeight(700), PaletteRole::text);
    _consumidos->setObjectName(QStringLiteral("mi-suscripcion-consumidos"));
    _disponibles = new TextLine(QString(), AppDesktopText::title().withWeight(700), PaletteRole::text);
    _disponibles->setObjectName(QStringLiteral("mi-suscripcion-disponibles"));
    auto *cifras = new QWidget;
    auto *cifrasRow = new QHBoxLayout(cifras);
    cifrasRow->setContentsMargins(0, 0, 0, 0);
    cifrasRow->setSpacing(12);
    // Both tiles have the same stretch, so they share the row evenly however long their values
    // are.
    cifrasRow->addWidget(cifra(QStringLiteral("Consumidos"), _consumidos), 1);
    cifrasRow->addWidget(cifra(QStringLiteral("Disponibles"), _disponibles), 1);
    _ritmo = new TextLine(QString(), AppDesktopText::body(), PaletteRole::text);
    _ritmo->setObjectName(QStringLiteral("mi-suscripcion-ritmo"));
    auto *usoCard = new AppCard({.child = column({usoHeader, _porcentaje, _bar, cifras, _ritmo}, 12),
                                 .padding = QMargins(22, 20, 22, 20)});

    // Consumptions card.
    _consumosEmpty = new TextLine(QStringLiteral("Todavía no hay consumos. Cada sesión grabada aparece acá."),
                                  AppDesktopText::body(), PaletteRole::textMuted);
    // This line and the list below share the card; sync shows exactly one of them, depending on
    // whether there are consumptions.
    _consumosEmpty->setObjectName(QStringLiteral("mi-suscripcion-consumos-empty"));
    _consumos = new CreditosConsumosList;
    auto *consumosCard = new AppCard(
        {.child = column({new TextLine(QStringLiteral("Últimos consumos"), AppDesktopText::heading(), PaletteRole::text),
                          _consumosEmpty, _consumos},
                         8),
         .padding = QMargins(22, 20, 22, 12)});
    consumosCard->setObjectName(QStringLiteral("mi-suscripcion-consumos"));
    // The card is wrapped in a column that ends in a stretch, so when the left column is taller
    // the spare height goes below the card and does not pull it longer.
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(consumosCard);
    rightColumn->addStretch(1);

    // Purchase card.
    auto *comprarText = column({new TextLine(QStringLiteral("Comprar más créditos"), AppDesktopText::heading(),
                                             PaletteRole::text),
                                new TextLine(QStringLiteral("Los packs se compran desde la web. Cuanto más grande el "
                                                            "pack, menos pagas por crédito."),
                                             AppDesktopText::body(), PaletteRole::textMuted)},
                               6);
    // Caps the line length of the text, which leaves room for the button beside it when the row is
    // wide enough.
    comprarText->setMaximumWidth(620);
    // The same action is installed again by sync whenever an opening ends; a change to this
    // handler has to be made there too.
    _comprar = new AppButton({.label = QStringLiteral("Comprar en la web"),
                              .onPressed = [guard] {
                                  if (guard)
                                      core::spawn(guard->openMiPlan(), "MiSuscripcionDesktop.openMiPlan");
                              },
                              .icon = LucideIcons::externalLink,
                              .size = AppButtonSize::medium});
    _comprar->setObjectName(QStringLiteral("mi-suscripcion-comprar"));
    // The spoken name adds that the browser opens, which the visible label does not say.
    _comprar->setAccessibleName(QStringLiteral("Comprar créditos, se abre en el navegador"));
    auto *comprarRow = new WrapRow({.items = {comprarText, _comprar}, .spacing = 20, .runSpacing = 12});
    auto *comprarNote = new TextLine(QStringLiteral("Se abre en tu navegador, ya con tu sesión iniciada. Pagas una sola "
                                                    "vez con dLocal Go: no es una suscripción."),
                                     AppDesktopText::meta(), PaletteRole::textMuted);
    auto *comprarCard = new AppCard({.child = column({comprarRow, comprarNote}, 12), .padding = QMargins(22, 20, 22, 20)});
    comprarCard->setObjectName(QStringLiteral("mi-suscripcion-comprar-card"));

    auto *left = column({_saldoCard, usoCard}, 16);
    // Only the two columns go through DesktopColumns; the purchase card is a sibling below them
    // and spans the full width. Side by side, the columns need at least 420 + 20 + 420 = 860 px.
    auto *body = column({new DesktopColumns({.first = left,
                                             .second = right,
                                             .firstMinWidth = 420,
                                             .secondMinWidth = 420,
                                             .gap = 20}),
                         comprarCard},
                        24);
    // One skeleton wraps the whole body, so a single setLoading or setVisible in sync covers every
    // card. It starts as not loading, and the sync call below sets the real state.
    _skeleton = new AppSkeleton({.loading = false, .child = body});

    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Mis créditos");
    header.leading = AccountBackButton::maybeOf(core::locator().get<core::NavigationService>(), [guard] {
        if (guard)
            guard->goBack();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The notice is a sibling of the skeleton and not a child, so it can still be seen when sync
    // hides the skeleton after a failed load.
    auto *failed = new LoadFailedNotice(_vm, {.name = QStringLiteral("mi-suscripcion-load-error"),
                                              .message = QStringLiteral("No se pudieron cargar tus créditos."),
                                              .desktop = true});
    layout->addWidget(new DesktopPage({.header = new DesktopPageHeader(header), .children = {failed, _skeleton}}));
    // With this as the receiver, Qt drops the connection when the layout is destroyed, even if the
    // view model lives on.
    connect(_vm, &core::BaseViewModel::changed, this, &MiSuscripcionDesktopLayout::sync);
    // Fills the widgets from the current state, so a view model that already holds a record is
    // shown at once and not only at its next change.
    sync();
}

void MiSuscripcionDesktopLayout::sync()
{
    // Only load marks this key as busy. The poll goes through refresh, which does not, so the
    // cards keep their figures during a tick and are not covered by the skeleton.
    _skeleton->setLoading(_vm->busy(MiSuscripcionViewModel::loadKey()));
    // Credits that did not load are not "0 créditos" with no consumption.
    _skeleton->setVisible(!_vm->pageLoadFailed() || _vm->record().has_value());
    // Read once for the balance line, the card's accessible name and the tile, so the three agree.
    const QString saldo = _vm->saldoLabel();
    _saldo->setText(saldo);
    _saldo->setRuns({{QStringLiteral("  créditos"), AppDesktopText::body(), PaletteRole::textMuted}});
    _saldoCard->setAccessibleName(QStringLiteral("Créditos disponibles: ") + saldo);
    _sesiones->setText(_vm->sesionesLabel());
    _total->setText(_vm->totalLabel());
    _porcentaje->setText(QString::number(_vm->porcentajeConsumido()) + QStringLiteral(" %"));
    _porcentaje->setRuns({{QStringLiteral("  consumido"), AppDesktopText::body(), PaletteRole::textMuted}});
    // The figure above and the bar read the same getter; the bar also limits it to 0..100 and
    // skips the repaint when the value is unchanged.
    _bar->setPercent(_vm->porcentajeConsumido());
    _consumidos->setText(_vm->consumidosLabel());
    _disponibles->setText(saldo);
    // Empty when there is no record or no estimate for the current pace; the line is then hidden
    // and its old text left alone, since it is set again before it is next shown.
    const std::optional<QString> semanas = _vm->semanasRestantes();
    _ritmo->setVisible(semanas.has_value());
    if (semanas) {
        _ritmo->setText(_vm->ritmoEnMeses() ? QStringLiteral("A tu ritmo actual, te alcanzan para ")
                                            : QStringLiteral("A tu ritmo te alcanzan para "));
        // The estimate is a run of its own so that it alone is bold. The line reads as lead-in,
        // estimate, then the notice with the threshold from avisoLabel.
        _ritmo->setRuns({{*semanas, AppDesktopText::body().withWeight(700), PaletteRole::text},
                         {QStringLiteral(". Te avisamos cuando te queden ") + _vm->avisoLabel() + QStringLiteral("."),
                          AppDesktopText::body(), PaletteRole::text}});
    }
    // One copy feeds both the list and the choice between list and empty text, so the two cannot
    // disagree within a pass.
    const QList<ConsumoItem> items = _vm->consumos();
    _consumos->setItems(items);
    _consumos->setVisible(!items.isEmpty());
    _consumosEmpty->setVisible(items.isEmpty());
    // Disabled (no action) while the access code is being prepared.
    const bool opening = _vm->busy(MiSuscripcionViewModel::openPlanKey());
    // sync runs on every notification, but the handler is replaced only when the opening state
    // flips. _comprarDisabled remembers the last state applied; it starts as false, matching the
    // handler given in the constructor.
    if (opening == _comprarDisabled)
        return;
    _comprarDisabled = opening;
    if (opening) {
        _comprar->setOnPressed({});
    } else {
        // A fresh guard is needed because the constructor's one was local to it.
        QPointer<MiSuscripcionViewModel> guard(_vm);
        _comprar->setOnPressed([guard] {
            if (guard)
                core::spawn(guard->openMiPlan(), "MiSuscripcionDesktop.openMiPlan");
        });
    }
}

#include "moc_mi_suscripcion_desktop_layout.cpp"
