/*
 * Builds the desktop page of notification preferences from a fixed table of cards and rows, and
 * keeps it in step with its view model. The constructor creates the widgets once and files the
 * toggle rows by category; from then on sync() copies the view model's state into them whenever it
 * signals a change. Taps travel the other way, through handlers that sync() installs only while
 * the preferences can be edited. The banner's colours follow a separate path, since they depend on
 * the theme and not on the view model: they are set at construction and again when the theme turns
 * light or dark.
 */
#include "ui/views/account/notificaciones/notificaciones_desktop_layout.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/notificaciones/notificaciones_view_model.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/account/settings_flex_item.h"
#include "ui/widgets/account/settings_flex_wrap.h"
#include "ui/widgets/account/settings_info_note.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/text_line.h"

#include "ui/theme/app_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One switch of the page. The key becomes the row's object name and, with a suffix, the name of
// its switch: "notif-note-ready" also gives "notif-note-ready-switch". Renaming a key therefore
// changes both names.
struct Row {
    StaffNotificationCategory category;
    const char *key;
    const char *title;
    const char *subtitle;
};

// A titled group of switches; cards and rows are laid out in the order the table lists them.
struct Card {
    const char *heading;
    QList<Row> rows;
};

// The desktop page's own texts.
const QList<Card> &cards()
{
    using C = StaffNotificationCategory;
    // Built on the first call and kept until the program ends, so the returned reference and the
    // literals the rows point to stay valid. Each category is listed once, which gives it a single
    // row in _rows.
    static const QList<Card> table = {
        {"Solicitudes y agenda",
         {{C::newReservations, "notif-new-reservations", "Nuevas solicitudes",
           "Cuando un paciente pide turno desde tu link"},
          {C::cancellations, "notif-cancellations", "Cancelaciones y cambios", "Cuando un paciente cancela o reprograma"},
          {C::upcomingSession, "notif-upcoming-session", "Próxima sesión",
           "Aviso 15 minutos antes, con el repaso listo"}}},
        {"Notas y Halvora",
         {{C::noteReady, "notif-note-ready", "Nota lista", "Cuando termina de generarse una nota"},
          {C::transferredPatients, "notif-transferred-patients", "Pacientes transferidos",
           "Cuando un colega te deriva un paciente"}}},
        {"Privacidad",
         {{C::silenceDuringSession, "notif-silence-during-session", "Silencio durante la sesión",
           "Mientras grabas no suena nada; lo ves al terminar"},
          {C::hidePatientData, "notif-hide-patient-data", "Ocultar datos del paciente",
           "En los avisos del sistema no se ven nombres ni motivos"}}},
        {"Tu cuenta",
         {{C::planUsage, "notif-plan-usage", "Créditos bajos", "Cuando te quedan pocos créditos"},
          {C::productNews, "notif-product-news", "Novedades de Halvora", "Funciones nuevas y consejos de uso"}}},
    };
    return table;
}

} // namespace

NotificacionesDesktopLayout::NotificacionesDesktopLayout(NotificacionesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("notificaciones-desktop"));
    // Becomes null when the view model is destroyed, so a back tap that comes later does nothing
    // instead of using a dead pointer.
    QPointer<NotificacionesViewModel> guard(_vm);

    // Stays null when there is no page to go back to, and the header is then given no link. The
    // history is asked only here, so a later change in it neither adds nor removes the link.
    BackLink *back = nullptr;
    if (core::locator().get<core::NavigationService>().canGoBack())
        back = new BackLink(QStringLiteral("Tu cuenta"), [guard] {
            if (guard)
                guard->goBack();
        });
    auto *header = new SettingsPageHeader({.title = QStringLiteral("Notificaciones"),
                                           .subtitle = QStringLiteral("Elige qué avisos recibir y cuándo, en tu teléfono."),
                                           .backLink = back});

    // Starts empty; sync() gives it the text and shows it only while the view model has an error
    // message.
    _error = new TextLine(QString(), AppDesktopText::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("notif-error"));
    _loadFailed = new LoadFailedNotice(_vm, {.name = QStringLiteral("notif-load-failed"),
                                             .message = QStringLiteral("No se pudieron cargar tus preferencias."),
                                             .desktop = true});

    // The dark do-not-disturb banner.
    auto *bannerBox = new QWidget;
    auto *bannerRow = new QHBoxLayout(bannerBox);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(14);
    _bannerIcon = new IconGlyph(LucideIcons::moon, 20, PaletteRole::onPrimary);
    _bannerTile = new AppCard({.child = _bannerIcon,
                               .padding = QMargins(12, 12, 12, 12), .radius = 12,
                               .backgroundColor = ThemeColor(PaletteRole::onPrimary, 0.14),
                               .borderColor = ThemeColor(PaletteRole::onPrimary, 0.14)});
    auto *tile = _bannerTile;
    bannerRow->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    _bannerTitle = new TextLine(QStringLiteral("Horario de No Molestar"), AppDesktopText::heading(), PaletteRole::onPrimary);
    _bannerText = new TextLine(QStringLiteral("Fuera de tu horario los avisos llegan en silencio y los ves al abrir "
                                              "la app."),
                               AppDesktopText::body(), ThemeColor(PaletteRole::onPrimary, 0.8));
    texts->addWidget(_bannerTitle);
    texts->addWidget(_bannerText);
    // The stretch of 1 gives the texts the spare width, which keeps the state and the chevron at
    // the right edge.
    bannerRow->addLayout(texts, 1);
    auto *state = new QVBoxLayout;
    state->setSpacing(2);
    // The state and the status line below it start without text because both come from the view
    // model; sync() fills them.
    _dndState = new TextLine(QString(), AppDesktopText::label(), PaletteRole::onPrimary);
    _dndState->setObjectName(QStringLiteral("notif-dnd-state"));
    _dndState->setAlignment(Qt::AlignRight);
    _dndStatus = new TextLine(QString(), AppDesktopText::meta(), ThemeColor(PaletteRole::onPrimary, 0.8));
    _dndStatus->setObjectName(QStringLiteral("notif-dnd-status"));
    _dndStatus->setAlignment(Qt::AlignRight);
    state->addWidget(_dndState);
    state->addWidget(_dndStatus);
    bannerRow->addLayout(state);
    _bannerChevron = new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::onPrimary);
    bannerRow->addWidget(_bannerChevron, 0, Qt::AlignVCenter);
    // These are the light theme's colours; applyBannerColours() sets the right ones before the
    // constructor ends. No tap action is given here, as sync() adds it once editing is allowed.
    _dndBanner = new AppCard({.child = bannerBox, .padding = QMargins(22, 18, 22, 18),
                              .backgroundColor = ThemeColor(PaletteRole::text),
                              .borderColor = ThemeColor(PaletteRole::text)});
    _dndBanner->setObjectName(QStringLiteral("notif-dnd"));

    QList<SettingsFlexItem *> items;
    for (const Card &card : cards()) {
        QList<QWidget *> children;
        // Counted by index because the divider depends on the position: the first row has none, so
        // a card of three rows shows two.
        for (qsizetype i = 0; i < card.rows.size(); ++i) {
            const Row &entry = card.rows[i];
            auto *row = new SettingsToggleRow({.title = QString::fromUtf8(entry.title),
                                               .subtitle = QString::fromUtf8(entry.subtitle),
                                               .switchKey = QString::fromLatin1(entry.key) + QStringLiteral("-switch"),
                                               .topDivider = i > 0});
            row->setObjectName(QString::fromLatin1(entry.key));
            // sync() reaches the rows only through this map; a row left out would never get its
            // value or its handler.
            _rows.insert(entry.category, row);
            children << row;
        }
        auto *settingsCard = new SettingsCard({.title = QString::fromUtf8(card.heading), .children = children, .gap = 0});
        items << new SettingsFlexItem(380, 1, settingsCard);
    }
    // The banner, the cards and the note share one widget so that the skeleton can stand in for
    // all of them together.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(_dndBanner);
    column->addWidget(new SettingsFlexWrap(items, 16));
    column->addWidget(new SettingsInfoNote(QStringLiteral("Lo que apagues acá no te llega nunca. Lo que dejes prendido "
                                                          "respeta tu horario de No Molestar.")));
    _skeleton = new AppSkeleton({.loading = false, .child = content});
    // Never loaded: no switch and no do-not-disturb state stands as the therapist's.
    _loadFailed->withhold(_skeleton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The error and the load notice are placed beside the skeleton, not inside it, so withholding
    // the content does not take them away too.
    layout->addWidget(new DesktopPage({.header = header, .children = {_error, _loadFailed, _skeleton}}));
    // The signal reports later changes only, hence the direct sync() below for the state the view
    // model already has. Both calls that follow use the widgets without null checks, so they must
    // stay after all of them are created.
    connect(_vm, &core::BaseViewModel::changed, this, &NotificacionesDesktopLayout::sync);
    applyBannerColours();
    sync();
}

bool NotificacionesDesktopLayout::darkTheme()
{
    // Judged by the background actually in use. Lightness runs from 0 to 255: a white background
    // gives 255 and counts as light, while #121212 gives 18 and counts as dark.
    return AppPalette::current().color(PaletteRole::background).lightness() < 128;
}

// The banner stays dark in both themes: ink on the light theme, the muted
// surface (with the theme's own text) on the dark one.
void NotificacionesDesktopLayout::applyBannerColours()
{
    const bool dark = darkTheme();
    const ThemeColor background = dark ? ThemeColor(PaletteRole::surfaceMuted) : ThemeColor(PaletteRole::text);
    const PaletteRole ink = dark ? PaletteRole::text : PaletteRole::onPrimary;
    // Changes a copy of the current parameters and hands the whole set back, which keeps the
    // child, the padding and any tap action sync() has installed. Starting from fresh parameters
    // would lose them.
    AppCard::Params banner = _dndBanner->params();
    banner.backgroundColor = background;
    banner.borderColor = background;
    _dndBanner->setParams(banner);
    AppCard::Params tile = _bannerTile->params();
    tile.backgroundColor = ThemeColor(ink, 0.14);
    tile.borderColor = ThemeColor(ink, 0.14);
    _bannerTile->setParams(tile);
    _bannerIcon->setColor(ThemeColor(ink));
    _bannerChevron->setColor(ThemeColor(ink));
    _bannerTitle->setColor(ThemeColor(ink));
    _bannerText->setColor(ThemeColor(ink, 0.8));
    _dndState->setColor(ThemeColor(ink));
    _dndStatus->setColor(ThemeColor(ink, 0.8));
    // Remembered so that changeEvent() can tell a real switch of theme from other palette or style
    // changes.
    _bannerDark = dark;
}

void NotificacionesDesktopLayout::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette and style events also arrive when the theme stays as it was; the banner is
    // recoloured only if light and dark have swapped since the last time.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && darkTheme() != _bannerDark)
        applyBannerColours();
}

void NotificacionesDesktopLayout::sync()
{
    // The handlers set below outlive this call, so they hold a guarded pointer and check it when
    // tapped.
    QPointer<NotificacionesViewModel> guard(_vm);
    _skeleton->setLoading(_vm->busy(NotificacionesViewModel::loadKey()));
    _error->setVisible(_vm->errorMessage().has_value());
    // Without an error the text is emptied too, so an old message does not linger in the hidden
    // line.
    _error->setText(_vm->errorMessage().value_or(QString()));
    const bool editable = _vm->canEdit();
    const bool on = _vm->dndEnabled();
    _dndState->setText(on ? QStringLiteral("Activo") : QStringLiteral("Desactivado"));
    // "Activo" in green, readable on the dark banner of either theme.
    const QColor green(0x4A, 0xDE, 0x80);
    // When off, no fixed colour is passed and the text goes by the ink that applyBannerColours()
    // chose.
    _dndState->setFixedColor(on ? std::optional<QColor>(green) : std::nullopt);
    _dndStatus->setVisible(on);
    _dndStatus->setText(on ? _vm->dndStatus() : QString());
    // The banner is touched only when its action no longer matches: editable without an action
    // installs one, not editable with an action removes it. An action already in place stays
    // correct, since it depends on nothing but the guard.
    if (editable != _dndBanner->hasAction()) {
        AppCard::Params banner = _dndBanner->params();
        banner.onTap = editable ? std::function<void()>([guard] {
            if (guard)
                guard->openDnd();
        })
                                : std::function<void()>();
        _dndBanner->setParams(banner);
    }
    for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
        // Copied by value because the handler runs long after this loop and its iterator are gone.
        const StaffNotificationCategory category = it.key();
        // Value and handler are renewed on every sync; while editing is not allowed, the row gets
        // an empty handler.
        it.value()->setValue(_vm->enabled(category),
                             editable ? std::function<void(bool)>([guard, category](bool value) {
                                 // A plain callback cannot await, so the task from toggle() is
                                 // handed to core::spawn, under a name that tells where it was
                                 // started.
                                 if (guard)
                                     core::spawn(guard->toggle(category, value), "NotificacionesDesktop.toggle");
                             })
                                      : std::function<void(bool)>());
    }
}

#include "moc_notificaciones_desktop_layout.cpp"
