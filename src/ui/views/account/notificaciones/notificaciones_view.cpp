/*
 * Builds the notification settings page and its compact form, the latter from a static table of
 * sections and rows. The page view owns the view model, gives LayoutHost one factory per layout
 * and starts the load. The compact layout creates its widgets once in the constructor and from
 * then on sync() rewrites their state on each change signal of the view model. A tap on a switch
 * travels the other way, into toggle(), and the notification that follows brings sync() back to
 * show the result.
 */
#include "ui/views/account/notificaciones/notificaciones_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/notificaciones/notificaciones_desktop_layout.h"
#include "ui/views/account/notificaciones/notificaciones_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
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

// One switch line of a card. The key becomes the object name of the row and, with a suffix, of its
// switch: "notif-note-ready" gives "notif-note-ready-switch".
struct Row {
    StaffNotificationCategory category;
    // Read with fromLatin1(), so it has to stay plain ASCII; the texts below carry accents and go
    // through fromUtf8().
    const char *key;
    const char *title;
    const char *subtitle;
};

struct Section {
    const char *heading;
    QList<Row> rows;
};

// The compact page's own texts; it has no switch for transferred patients.
const QList<Section> &sections()
{
    using C = StaffNotificationCategory;
    // Built on the first call and kept for the life of the process, so references into it stay
    // valid. A category may stand in one row only: the switches are kept in a hash by category,
    // and a second row would push the first one's switch out of reach of sync().
    static const QList<Section> table = {
        {"SOLICITUDES Y AGENDA",
         {{C::newReservations, "notif-new-reservations", "Nuevas solicitudes",
           "Cuando un paciente pide turno desde tu link"},
          {C::cancellations, "notif-cancellations", "Cancelaciones y cambios", "Cuando un paciente cancela o reprograma"},
          {C::upcomingSession, "notif-upcoming-session", "Próxima sesión",
           "Aviso 15 minutos antes, con el repaso listo"}}},
        {"NOTAS CLÍNICAS", {{C::noteReady, "notif-note-ready", "Nota lista", "Cuando termina de generarse una nota"}}},
        {"PRIVACIDAD",
         {{C::silenceDuringSession, "notif-silence-during-session", "Silencio durante la sesión",
           "Mientras grabas no suena nada; lo ves al terminar"},
          {C::hidePatientData, "notif-hide-patient-data", "Ocultar datos del paciente",
           "En la pantalla bloqueada no se ven nombres ni motivos"}}},
        {"TU CUENTA",
         {{C::planUsage, "notif-plan-usage", "Uso del plan", "Al llegar al 80% y al 100% de tu plan"},
          {C::productNews, "notif-product-news", "Novedades de Halvora", "Funciones nuevas y consejos de uso"}}},
    };
    return table;
}

// Returned without a parent; the layout it is added to gives it one, and with it an owner.
QWidget *thinDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeColor(PaletteRole::border).resolve().name()));
    return line;
}

} // namespace

// The view takes ownership of the view model, whether it was passed in or made here, and a model
// that had another parent leaves it. Callers must not delete it themselves.
NotificacionesView::NotificacionesView(NotificacionesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new NotificacionesViewModel)
{
    setObjectName(QStringLiteral("notificaciones-view"));
    _vm->setParent(this);
    bindReloadKey(this, _vm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A local copy lets the two factories capture the pointer alone and not the view.
    NotificacionesViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return new NotificacionesCompact(vm); },
                                     [vm] { return new NotificacionesDesktopLayout(vm); }));
    // The load belongs to the view. The compact layout only reads state while it is built, so
    // building it sends no request of its own.
    core::spawn(_vm->load(), "NotificacionesView.load");
}

NotificacionesView::~NotificacionesView()
{
    // This body runs before QObject deletes the children, so the view model and the layouts still
    // exist here. Disposing now cuts the model's connection to the service before any of them is
    // torn down.
    _vm->dispose();
}

NotificacionesCompact::NotificacionesCompact(NotificacionesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("notificaciones-compact"));
    // Becomes null by itself when the view model is destroyed, which turns a late tap on the back
    // button into a no-op.
    QPointer<NotificacionesViewModel> guard(_vm);

    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("notif-error"));

    _loadFailed = new LoadFailedNotice(_vm, {.name = QStringLiteral("notif-load-failed"),
                                             .message = QStringLiteral("No se pudieron cargar tus preferencias.")});

    // The do-not-disturb card.
    auto *dndBox = new QWidget;
    auto *dndRow = new QHBoxLayout(dndBox);
    dndRow->setContentsMargins(0, 0, 0, 0);
    dndRow->setSpacing(12);
    auto *tile = new AppCard({.child = new IconGlyph(LucideIcons::moon, 20, PaletteRole::primary),
                              .padding = QMargins(10, 10, 10, 10), .radius = 12,
                              .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                              .borderColor = ThemeColor(PaletteRole::primarySoft)});
    dndRow->addWidget(tile, 0, Qt::AlignTop);
    auto *dndTexts = new QVBoxLayout;
    dndTexts->setSpacing(4);
    dndTexts->addWidget(new TextLine(QStringLiteral("Horario de No Molestar"), AppTextStyles::title(), PaletteRole::text));
    dndTexts->addWidget(new TextLine(QStringLiteral("Fuera de tu horario los avisos llegan en silencio y los ves al "
                                                    "abrir la app."),
                                     AppTextStyles::body(), PaletteRole::textMuted));
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    auto *pill = new TextLine(QStringLiteral("ACTIVO"), AppTextStyles::tag(), PaletteRole::onPrimary);
    pill->setObjectName(QStringLiteral("notif-dnd-pill"));
    // The member is the card around the pill's text, not the text itself, so hiding it takes the
    // coloured background away as well. The status line next to it stays visible in either case.
    _dndPill = new AppCard({.child = pill, .padding = QMargins(8, 2, 8, 2), .radius = 8,
                            .backgroundColor = ThemeColor(PaletteRole::primary),
                            .borderColor = ThemeColor(PaletteRole::primary)});
    statusRow->addWidget(_dndPill);
    _dndStatus = new TextLine(QString(), AppTextStyles::label(), PaletteRole::primary);
    _dndStatus->setObjectName(QStringLiteral("notif-dnd-status"));
    statusRow->addWidget(_dndStatus, 1);
    dndTexts->addLayout(statusRow);
    dndRow->addLayout(dndTexts, 1);
    dndRow->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted), 0, Qt::AlignVCenter);
    // Has no tap handler yet; sync() adds one when the preferences can be edited.
    _dndCard = new AppCard({.child = dndBox});
    _dndCard->setObjectName(QStringLiteral("notif-dnd"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(_dndCard);
    for (const Section &section : sections()) {
        auto *heading = new TextLine(QString::fromUtf8(section.heading), AppTextStyles::overline(), PaletteRole::textMuted);
        heading->setHeading(true);
        column->addWidget(heading);
        auto *cardBox = new QWidget;
        auto *rows = new QVBoxLayout(cardBox);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        for (qsizetype i = 0; i < section.rows.size(); ++i) {
            const Row &entry = section.rows[i];
            // A divider goes before each row but the first: three rows get two dividers, a single
            // row gets none.
            if (i > 0)
                rows->addWidget(thinDivider());
            auto *rowBox = new QWidget;
            rowBox->setObjectName(QString::fromLatin1(entry.key));
            auto *line = new QHBoxLayout(rowBox);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new TextLine(QString::fromUtf8(entry.title), AppTextStyles::label(), PaletteRole::text));
            texts->addWidget(new TextLine(QString::fromUtf8(entry.subtitle), AppTextStyles::meta(), PaletteRole::textMuted));
            line->addLayout(texts, 1);
            // Off and without a handler at this point. The real value and the handler come from
            // the sync() call that ends the constructor.
            auto *toggle = new AppSwitch({.value = false, .label = QString::fromUtf8(entry.title)});
            toggle->setObjectName(QString::fromLatin1(entry.key) + QStringLiteral("-switch"));
            line->addWidget(toggle, 0, Qt::AlignVCenter);
            rows->addWidget(rowBox);
            // The way back from a category to its widget; sync() walks this hash and needs no
            // other link to the table.
            _switches.insert(entry.category, toggle);
        }
        column->addWidget(new AppCard({.child = cardBox}));
    }
    auto *note = new QWidget;
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(4, 0, 4, 0);
    noteRow->setSpacing(8);
    noteRow->addWidget(new IconGlyph(LucideIcons::info, 16, PaletteRole::textMuted), 0, Qt::AlignTop);
    noteRow->addWidget(new TextLine(QStringLiteral("Lo que apagues acá no te llega nunca. Lo que dejes prendido respeta "
                                                   "tu horario de No Molestar."),
                                    AppTextStyles::meta(), PaletteRole::textMuted),
                       1);
    column->addWidget(note);
    // The whole content sits inside the skeleton, so one setLoading() call covers the
    // do-not-disturb card, the switches and the note together.
    _skeleton = new AppSkeleton({.loading = false, .child = content});
    // Never loaded: no switch and no do-not-disturb state stands as the therapist's.
    _loadFailed->withhold(_skeleton);

    CollapsingTitleBar::Params bar;
    bar.title = QStringLiteral("Notificaciones");
    bar.subtitle = QStringLiteral("Elige qué avisos recibir y cuándo");
    bar.onBack = [guard] {
        if (guard)
            guard->goBack();
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen({.children = {_error, _loadFailed, _skeleton}, .titleBar = new CollapsingTitleBar(bar)}));
    connect(_vm, &core::BaseViewModel::changed, this, &NotificacionesCompact::sync);
    // Has to stay last: sync() uses the widgets created above without null checks. The direct call
    // is needed because the view model may already hold state for which no further signal will
    // come.
    sync();
}

// Copies the view model's whole state into the widgets. It keeps nothing of its own between calls,
// so several notifications in a row end in the same picture as one.
void NotificacionesCompact::sync()
{
    QPointer<NotificacionesViewModel> guard(_vm);
    _skeleton->setLoading(_vm->busy(NotificacionesViewModel::loadKey()));
    _error->setVisible(_vm->errorMessage().has_value());
    _error->setText(_vm->errorMessage().value_or(QString()));
    const bool editable = _vm->canEdit();
    _dndPill->setVisible(_vm->dndEnabled());
    _dndStatus->setText(_vm->dndStatus());
    // Starts from the card's current parameters so that its child and look survive; only the tap
    // handler is replaced.
    AppCard::Params dnd = _dndCard->params();
    dnd.onTap = editable ? std::function<void()>([guard] {
        if (guard)
            guard->openDnd();
    })
                         : std::function<void()>();
    // Two std::function values cannot be compared, so only their presence is. The card is touched
    // just when it becomes tappable or stops being so; a notification about a switch leaves it
    // alone.
    if (bool(dnd.onTap) != bool(_dndCard->params().onTap))
        _dndCard->setParams(dnd);
    // The hash has no fixed order, which does no harm: each switch depends on its own category
    // alone.
    for (auto it = _switches.cbegin(); it != _switches.cend(); ++it) {
        const StaffNotificationCategory category = it.key();
        AppSwitch::Params params = it.value()->params();
        // The value is taken from the view model every time, so a change that was rolled back
        // there also moves the switch back.
        params.value = _vm->enabled(category);
        // The category is captured by value because the loop variable is gone when the tap comes.
        // While editing is not possible the switch gets an empty handler.
        params.onChanged = editable ? std::function<void(bool)>([guard, category](bool on) {
            if (guard)
                core::spawn(guard->toggle(category, on), "Notificaciones.toggle");
        })
                                    : std::function<void(bool)>();
        it.value()->setParams(params);
    }
}

#include "moc_notificaciones_view.cpp"
