/*
 * Hosts the credits page and holds its compact form. MiSuscripcionView owns the view model, hands
 * it to whichever layout LayoutHost builds, starts the first load and the polling, and disposes of
 * it at the end. MiSuscripcionCompact builds its cards once, then sync copies the view model's
 * labels into them on each changed signal. Both layouts read the same view model, so balance, load
 * state and errors are held there and not in the widgets.
 */
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/mi_suscripcion/creditos_consumos_list.h"
#include "ui/views/account/mi_suscripcion/creditos_usage_bar.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_desktop_layout.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kNota = QStringLiteral(
    "1 crédito = 1 hora de sesión: transcripción + nota. Se descuenta por minuto grabado.");

QWidget *divider()
{
    // Drawn by the style sheet: the fixed height of 1 and the background make the line, and
    // border: none removes the frame's own drawing.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // name() yields the colour as #rrggbb, which the style sheet can take. It is resolved when the
    // divider is built.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeColor(PaletteRole::border).resolve().name()));
    return line;
}

// A legend line of the usage card: a 12 × 12 swatch, the label and the value.
QWidget *leyenda(const QString &label, PaletteRole swatchRole, TextLine *value)
{
    // The row becomes the owner of value, while the caller keeps the pointer so that sync can
    // update the text.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *swatch = new QFrame;
    swatch->setFixedSize(12, 12);
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                              .arg(ThemeColor(swatchRole).resolve().name()));
    line->addWidget(swatch);
    // The label takes the spare width, so the values of successive legend lines end at the same
    // right edge.
    line->addWidget(new TextLine(label, AppTextStyles::body(), PaletteRole::textMuted), 1);
    line->addWidget(value);
    return row;
}

} // namespace

// Takes over the view model in either case: one passed in is given this widget as parent just like
// the one created here, so the caller must not delete it afterwards.
MiSuscripcionView::MiSuscripcionView(MiSuscripcionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new MiSuscripcionViewModel)
{
    setObjectName(QStringLiteral("mi-suscripcion-view"));
    _vm->setParent(this);
    bindReloadKey(this, _vm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A local copy lets the two factories capture the view model alone and not this view. Both
    // layouts get the same instance, so building the other one keeps the record already loaded.
    MiSuscripcionViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return new MiSuscripcionCompact(vm); },
                                     [vm] { return new MiSuscripcionDesktopLayout(vm); }));
    // The load is started before the polling. While its key is busy, refresh returns at once, so
    // an early tick cannot compete with the first load.
    core::spawn(_vm->load(), "MiSuscripcionView.load");
    _vm->watchWhileOpen();
}

MiSuscripcionView::~MiSuscripcionView()
{
    // Runs before QObject deletes the children, the view model among them, so the poll timer and
    // the lifecycle connection are ended while the object is still whole.
    _vm->dispose();
}

MiSuscripcionCompact::MiSuscripcionCompact(MiSuscripcionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("mi-suscripcion-compact"));
    // Captured by the handlers in place of _vm: it turns null when the view model is destroyed,
    // and the press is then ignored.
    QPointer<MiSuscripcionViewModel> guard(_vm);

    // Balance card.
    auto *saldoBox = new QWidget;
    auto *saldoColumn = new QVBoxLayout(saldoBox);
    saldoColumn->setContentsMargins(0, 0, 0, 0);
    saldoColumn->setSpacing(8);
    auto *overline = new TextLine(QStringLiteral("CRÉDITOS DISPONIBLES"), AppTextStyles::overline(),
                                  PaletteRole::textMuted);
    saldoColumn->addWidget(overline);
    _saldo = new TextLine(QString(), AppTextStyles::displayLg(), PaletteRole::text);
    _saldo->setObjectName(QStringLiteral("mi-suscripcion-saldo"));
    saldoColumn->addWidget(_saldo);
    _sesiones = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _sesiones->setObjectName(QStringLiteral("mi-suscripcion-sesiones"));
    saldoColumn->addWidget(_sesiones);
    saldoColumn->addWidget(divider());
    saldoColumn->addWidget(new TextLine(kNota, AppTextStyles::meta(), PaletteRole::textMuted));
    // Unlike the desktop button, this one keeps its handler while the page is being opened; a
    // second press ends in openMiPlan, which returns when it is already busy.
    _recargar = new AppButton({.label = QStringLiteral("Recargar"),
                               .onPressed = [guard] {
                                   if (guard)
                                       core::spawn(guard->openMiPlan(), "MiSuscripcion.openMiPlan");
                               },
                               .icon = LucideIcons::externalLink,
                               .height = 48,
                               .fullWidth = true});
    _recargar->setObjectName(QStringLiteral("mi-suscripcion-recargar"));
    // The spoken name says that the browser opens; on screen only the icon hints at it.
    _recargar->setAccessibleName(QStringLiteral("Recargar créditos, se abre en el navegador"));
    saldoColumn->addWidget(_recargar);
    // Kept as a field because sync writes the balance into its accessible name.
    _saldoCard = new AppCard({.child = saldoBox, .padding = QMargins(18, 18, 18, 18),
                              .backgroundColor = ThemeColor(PaletteRole::primarySoft)});
    _saldoCard->setObjectName(QStringLiteral("mi-suscripcion-saldo-card"));

    // Usage card.
    auto *usoBox = new QWidget;
    auto *usoColumn = new QVBoxLayout(usoBox);
    usoColumn->setContentsMargins(0, 0, 0, 0);
    usoColumn->setSpacing(10);
    auto *usoTitle = new QHBoxLayout;
    usoTitle->addWidget(new TextLine(QStringLiteral("Uso de tus créditos"), AppTextStyles::title(), PaletteRole::text), 1);
    _total = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _total->setObjectName(QStringLiteral("mi-suscripcion-total"));
    usoTitle->addWidget(_total);
    // The title layout was made without a parent widget; adding it to usoColumn is what gives its
    // two lines usoBox as parent.
    usoColumn->addLayout(usoTitle);
    _porcentaje = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text);
    _porcentaje->setObjectName(QStringLiteral("mi-suscripcion-porcentaje"));
    usoColumn->addWidget(_porcentaje);
    _bar = new CreditosUsageBar;
    _bar->setObjectName(QStringLiteral("mi-suscripcion-barra"));
    usoColumn->addWidget(_bar);
    _consumidos = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text);
    _consumidos->setObjectName(QStringLiteral("mi-suscripcion-consumidos"));
    _disponibles = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text);
    _disponibles->setObjectName(QStringLiteral("mi-suscripcion-disponibles"));
    // The swatches use the same palette roles as CreditosUsageBar: primary for its used part,
    // primarySoft for the track. Change a colour there and the legend has to follow.
    usoColumn->addWidget(leyenda(QStringLiteral("Consumidos"), PaletteRole::primary, _consumidos));
    usoColumn->addWidget(leyenda(QStringLiteral("Disponibles"), PaletteRole::primarySoft, _disponibles));
    // Icon and text share this wrapper so that sync can hide both together; hiding _ritmo alone
    // would leave the clock on the page.
    _ritmoNote = new QWidget;
    auto *ritmoRow = new QHBoxLayout(_ritmoNote);
    ritmoRow->setContentsMargins(0, 4, 0, 0);
    ritmoRow->setSpacing(8);
    ritmoRow->addWidget(new IconGlyph(LucideIcons::clock, 16, PaletteRole::primary), 0, Qt::AlignTop);
    _ritmo = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _ritmo->setObjectName(QStringLiteral("mi-suscripcion-ritmo"));
    ritmoRow->addWidget(_ritmo, 1);
    usoColumn->addWidget(_ritmoNote);
    auto *usoCard = new AppCard({.child = usoBox, .padding = QMargins(18, 18, 18, 18)});

    // Consumptions card.
    auto *consumosBox = new QWidget;
    auto *consumosColumn = new QVBoxLayout(consumosBox);
    consumosColumn->setContentsMargins(0, 0, 0, 0);
    consumosColumn->setSpacing(6);
    consumosColumn->addWidget(new TextLine(QStringLiteral("Últimos consumos"), AppTextStyles::title(), PaletteRole::text));
    _consumos = new CreditosConsumosList;
    consumosColumn->addWidget(_consumos);
    // Kept as a field because sync hides the whole card, heading included, when there are no
    // consumptions.
    _consumosCard = new AppCard({.child = consumosBox, .padding = QMargins(18, 16, 18, 8)});
    _consumosCard->setObjectName(QStringLiteral("mi-suscripcion-consumos"));

    auto *column = new QWidget;
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);
    cards->addWidget(_saldoCard);
    cards->addWidget(usoCard);
    cards->addWidget(_consumosCard);
    // All three cards sit in one skeleton, so sync switches loading and visibility for the page in
    // one place.
    _skeleton = new AppSkeleton({.loading = false, .child = column});

    CollapsingTitleBar::Params bar;
    bar.title = QStringLiteral("Mis créditos");
    // Asked once, while the page is built; without a page to return to, onBack stays unset.
    if (_vm->canGoBack())
        bar.onBack = [guard] {
            if (guard)
                guard->goBack();
        };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Placed beside the skeleton and not inside it, so hiding the skeleton after a failed load
    // does not hide the notice as well.
    auto *failed = new LoadFailedNotice(_vm, {.name = QStringLiteral("mi-suscripcion-load-error"),
                                              .message = QStringLiteral("No se pudieron cargar tus créditos.")});
    layout->addWidget(new AppScreen({.children = {failed, _skeleton}, .titleBar = new CollapsingTitleBar(bar)}));
    // The connection ends with this widget, so a view model that outlives the layout does not call
    // into it.
    connect(_vm, &core::BaseViewModel::changed, this, &MiSuscripcionCompact::sync);
    // Shows the current state at once; the view model may have loaded its record before this
    // layout was built.
    sync();
}

void MiSuscripcionCompact::sync()
{
    // Follows load only. The poll uses refresh, which does not mark this key as busy, so the
    // figures stay on screen during a tick.
    _skeleton->setLoading(_vm->busy(MiSuscripcionViewModel::loadKey()));
    // Credits that did not load are not "0 créditos" with no consumption.
    _skeleton->setVisible(!_vm->pageLoadFailed() || _vm->record().has_value());
    // One reading serves the headline, the accessible name and the legend, so they show the same
    // balance.
    const QString saldo = _vm->saldoLabel();
    _saldo->setText(saldo);
    _saldo->setRuns({{QStringLiteral("  créditos"), AppTextStyles::bodyLg(), PaletteRole::textMuted}});
    _saldoCard->setAccessibleName(QStringLiteral("Créditos disponibles: ") + saldo);
    _sesiones->setText(_vm->sesionesLabel());
    // The icon is the only sign here that an access code is being requested; it changes back when
    // the busy mark is cleared.
    _recargar->setIcon(_vm->busy(MiSuscripcionViewModel::openPlanKey()) ? LucideIcons::loader
                                                                          : LucideIcons::externalLink);
    _total->setText(_vm->totalLabel());
    _porcentaje->setText(QString::number(_vm->porcentajeConsumido()) + QStringLiteral(" %"));
    _porcentaje->setRuns({{QStringLiteral("  consumido"), AppTextStyles::body(), PaletteRole::textMuted}});
    _bar->setPercent(_vm->porcentajeConsumido());
    _consumidos->setText(_vm->consumidosLabel());
    _disponibles->setText(saldo);
    // Without a record or an estimate there is no value, and the whole note is hidden with its old
    // text untouched.
    const std::optional<QString> semanas = _vm->semanasRestantes();
    _ritmoNote->setVisible(semanas.has_value());
    if (semanas) {
        _ritmo->setText(_vm->ritmoEnMeses() ? QStringLiteral("A tu ritmo actual, te alcanzan para ")
                                            : QStringLiteral("A tu ritmo te alcanzan para "));
        // Split into runs so that only the estimate is bold between the lead-in and the closing
        // sentence.
        _ritmo->setRuns({{*semanas, AppTextStyles::body().withWeight(700), PaletteRole::text},
                         {QStringLiteral(". Te notificaremos cuando te queden pocos."), AppTextStyles::body(),
                          PaletteRole::text}});
    }
    const QList<ConsumoItem> items = _vm->consumos();
    _consumos->setItems(items);
    // There is no empty text in this layout: with an empty list the card disappears as a whole.
    _consumosCard->setVisible(!items.isEmpty());
}

#include "moc_mi_suscripcion_view.cpp"
