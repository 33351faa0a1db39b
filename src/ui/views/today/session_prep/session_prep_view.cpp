/*
 * Puts the page before a session on screen and keeps its compact face in step with the view model.
 * A LayoutHost receives two builders, one for the compact column made here and one for the desktop
 * layout, and both work on the same view model. Taps go from the widgets to the view model, whose
 * changed signal leads back to refreshCompact, which copies the state into the widgets. The
 * compact widgets are shared between building and refreshing through one heap-allocated struct, so
 * a refresh does nothing until the screen in it exists.
 */
#include "ui/views/today/session_prep/session_prep_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/today/session_prep/session_prep_desktop_layout.h"
#include "ui/views/today/session_prep/session_prep_view_model.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_check_box.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/box_rows.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/today/today_initials_circle.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using models::PrepRecapSource;

// Holds pointers into the compact face that refreshCompact writes to. It owns none of the widgets:
// deleting the struct leaves them to their Qt parents.
struct SessionPrepView::Compact {
    // Turns null by itself when the screen is destroyed. The other widget pointers here are raw
    // and live inside that screen, so this one is tested before any of them is used.
    QPointer<AppScreen> screen;
    AppTopBar *topBar = nullptr;
    TodayInitialsCircle *initials = nullptr;
    TextLine *name = nullptr;
    TextLine *meta = nullptr;
    AiBlock *recap = nullptr;
    // The texts the recap block was last built from, joined into one string; refreshCompact
    // compares against it.
    QString recapKey;
    AppCard *ask = nullptr;
    TextLine *askText = nullptr;
    IconGlyph *consentIcon = nullptr;
    TextLine *consentText = nullptr;
    AppCheckBox *procesar = nullptr;
    TapSurface *procesarRow = nullptr;
    AppButton *wav = nullptr;
    TextLine *error = nullptr;
    LoadFailedNotice *failure = nullptr;
};

// A view model passed in is adopted and the reservation is then ignored; with null, a new one is
// made from the reservation.
SessionPrepView::SessionPrepView(std::optional<models::ReservationDto> reservation, SessionPrepViewModel *viewModel,
                                 QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new SessionPrepViewModel(std::move(reservation))),
      _c(new Compact)
{
    setObjectName(QStringLiteral("session-prep-view"));
    // Makes the view the owner, also of a view model that was passed in, so the caller must not
    // delete it afterwards.
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The compact builder captures this and runs whenever the host asks for it, so it relies on
    // _viewModel and _c, both already set by the initialiser list.
    _host = new LayoutHost([this] { return buildCompact(); },
                           [this] { return new SessionPrepDesktopLayout(_viewModel); }, LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
    connect(_viewModel, &core::BaseViewModel::changed, this, &SessionPrepView::refreshCompact);
    // Started last, after the connection above, so that a change notified early in the load
    // already reaches refreshCompact.
    core::spawn(_viewModel->load(), "SessionPrepViewModel.load");
}

// The order matters: dispose runs while _c still exists, so a notification sent from it would
// still find the struct in refreshCompact. The view model and the widgets are children and are
// deleted only after this body, by the base class.
SessionPrepView::~SessionPrepView()
{
    _viewModel->dispose();
    delete _c;
}

QWidget *SessionPrepView::buildCompact()
{
    Compact &c = *_c;
    // The callbacks below capture this guarded pointer by value and test it when they run, because
    // widgets and view model are separate children and one may be deleted before the other.
    QPointer<SessionPrepViewModel> vm(_viewModel);
    // Turns a view model coroutine into a tap callback: given startSession, it returns a function
    // that spawns startSession() if the view model is still alive. The label is kept as a bare
    // pointer, so it has to be a string literal or something else that outlives the button.
    const auto run = [vm](core::Task<> (SessionPrepViewModel::*operation)(), const char *where) {
        return [vm, operation, where] {
            if (vm)
                core::spawn((vm.data()->*operation)(), where);
        };
    };

    AppTopBar::Params bar;
    bar.onLeading = [vm] {
        if (vm)
            vm->goBack();
    };
    bar.leadingIcon = LucideIcons::chevronLeft;
    bar.leadingLabel = QStringLiteral("Volver");
    bar.eyebrow = _viewModel->sessionLabel();
    c.topBar = new AppTopBar(bar);
    c.topBar->setObjectName(QStringLiteral("session-prep-top-bar"));

    // The patient.
    c.initials = new TodayInitialsCircle(QString(), 48, TodayInitialsCircle::Tone::primary);
    c.name = new TextLine(QString(), AppTextStyles::displayMd());
    c.name->setObjectName(QStringLiteral("session-prep-name"));
    c.name->setHeading(true);
    c.meta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    c.meta->setObjectName(QStringLiteral("session-prep-patient-line"));
    auto *patient = BoxRows::row({c.initials, BoxRows::column({c.name, c.meta}, 2)}, 12, {0, 1});

    // The recap: filled on each change of its texts.
    c.recap = new AiBlock({.label = QStringLiteral("Repaso")});
    c.recap->setObjectName(QStringLiteral("session-prep-recap"));

    // A question for the assistant about this patient.
    c.askText = new TextLine(QString(), AppTextStyles::label());
    c.askText->setMaxLines(1);
    c.askText->setElide(true);
    c.ask = new AppCard({.child = BoxRows::row({new IconGlyph(LucideIcons::sparkles, 20, ThemeColor(PaletteRole::ai)), c.askText,
                                        new IconGlyph(LucideIcons::arrowRight, 18, ThemeColor(PaletteRole::textMuted))},
                                       12, {0, 1, 0}),
                         .onTap = run(&SessionPrepViewModel::askAboutPatient, "SessionPrepViewModel.askAboutPatient")});
    c.ask->setObjectName(QStringLiteral("session-prep-ask"));

    // The bottom bar: consent, start, process-immediately, WAV test, error.
    c.consentIcon = new IconGlyph(LucideIcons::shieldCheck, 16, ThemeColor(PaletteRole::primary));
    c.consentText = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::primary);
    c.consentText->setObjectName(QStringLiteral("session-prep-consent"));
    auto *consent = BoxRows::row({c.consentIcon, c.consentText}, 8, {0, 1});

    AppButton::Params start;
    start.label = QStringLiteral("Iniciar sesión y grabar");
    start.icon = LucideIcons::mic;
    start.fullWidth = true;
    start.onPressed = run(&SessionPrepViewModel::startSession, "SessionPrepViewModel.startSession");
    auto *startButton = new AppButton(start);
    startButton->setObjectName(QStringLiteral("session-prep-start"));

    c.procesar = new AppCheckBox;
    c.procesar->setObjectName(QStringLiteral("session-prep-procesar"));
    c.procesar->setAccessibleName(QStringLiteral("Procesar inmediato"));
    // The comparison stops an echo. When the view model holds true and refreshCompact checks the
    // box, toggled(true) arrives here, matches the value already held and writes nothing back.
    connect(c.procesar, &AppCheckBox::toggled, this, [vm](bool checked) {
        if (vm && vm->procesarInmediato() != checked)
            vm->setProcesarInmediato(checked);
    });
    auto *procesarRow = new TapSurface(TapSurface::WithoutAction::inert);
    procesarRow->setObjectName(QStringLiteral("session-prep-procesar-row"));
    // The row is the choice: heard as a check box with its caption.
    procesarRow->setAccessibleRole(QAccessible::CheckBox);
    c.procesarRow = procesarRow;
    {
        auto *row = new QHBoxLayout(procesarRow);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        row->addWidget(c.procesar);
        row->addWidget(new TextLine(QStringLiteral("Procesar inmediato"), AppTextStyles::label()), 1);
    }
    // Flips the value in the view model and leaves the box alone; the box takes the new value in
    // refreshCompact.
    procesarRow->setAction([vm] {
        if (vm)
            vm->setProcesarInmediato(!vm->procesarInmediato());
    });

    AppButton::Params wav;
    wav.label = QStringLiteral("Probar con archivo WAV");
    wav.icon = LucideIcons::fileAudio;
    wav.variant = AppButtonVariant::secondary;
    wav.fullWidth = true;
    wav.onPressed = run(&SessionPrepViewModel::startFromFile, "SessionPrepViewModel.startFromFile");
    c.wav = new AppButton(wav);
    c.wav->setObjectName(QStringLiteral("session-prep-wav"));

    c.error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
    c.error->setObjectName(QStringLiteral("session-prep-error"));

    // A patient that could not be read: the failure under the appointment's
    // name, and no recap or consent it did not receive.
    c.failure = new LoadFailedNotice(_viewModel, {.name = QStringLiteral("session-prep-load-error"),
                                                  .message = QStringLiteral("No se pudo cargar el paciente.")});
    // Visibility of the recap and of the consent row is left to the notice: refreshCompact changes
    // their content but does not show or hide them.
    c.failure->withhold(c.recap);
    c.failure->withhold(consent);

    AppScreen::Params screen;
    screen.children = {c.topBar, patient, c.failure, c.recap, c.ask};
    screen.bottomBar = new StickyBottomBar({.children = {consent, startButton, procesarRow, c.wav, c.error}, .topPadding = 12});
    c.screen = new AppScreen(screen);
    c.screen->setObjectName(QStringLiteral("session-prep-compact"));
    // Has to follow the assignment of c.screen, since refreshCompact returns at once without it
    // and the new widgets would keep their empty texts.
    refreshCompact();
    return c.screen;
}

// Can run at any time and any number of times, as it reads everything afresh from the view model.
void SessionPrepView::refreshCompact()
{
    Compact &c = *_c;
    if (!c.screen)
        return;
    const SessionPrepViewModel &vm = *_viewModel;
    QPointer<SessionPrepViewModel> guard(_viewModel);

    if (TextLine *eyebrow = c.topBar->eyebrowLine())
        eyebrow->setText(vm.sessionLabel());
    c.initials->setInitials(vm.patientInitials());
    // A missing reservation, a reservation without a name and an empty name all end as an empty
    // string here, which the next line shows as "Paciente".
    const QString appointmentName =
        vm.reservation() ? vm.reservation()->ownerName().value_or(QString()) : QString();
    c.name->setText(appointmentName.isEmpty() ? QStringLiteral("Paciente") : appointmentName);
    // The note's template is the patient's: not named while it was not read.
    c.meta->setText(vm.failureStandsAlone() ? vm.patientMeta()
                                            : vm.patientMeta() + QStringLiteral(" · ") + vm.noteTemplateName());

    // The recap, rebuilt only when its texts change.
    const QStringList points = vm.recapPoints();
    const QList<PrepRecapSource> links = vm.recapLinks();
    const QString heading = points.isEmpty() ? QStringLiteral("Repaso") : vm.recapHeading();
    // With heading H, points A and B and one link with id 7 and label L, the key is H, A, B and
    // 7|L, each on its own line. The id belongs in it because a chip opens the link it captured:
    // the same label with another id still needs a new chip.
    QString key = heading + u'\n' + (points.isEmpty() ? vm.noRecapMessage() : points.join(u'\n'));
    for (const PrepRecapSource &link : links)
        key += u'\n' + link.sesionId + u'|' + link.label;
    if (key != c.recapKey) {
        c.recapKey = key;
        AiBlock::Params params;
        params.label = heading;
        // Without points the block shows just the message; links are left out even if there are
        // some.
        if (points.isEmpty()) {
            auto *empty = new TextLine(vm.noRecapMessage(), AppTextStyles::body(), PaletteRole::textMuted);
            empty->setObjectName(QStringLiteral("session-prep-no-recap"));
            params.children.append(empty);
        } else {
            for (const QString &point : points)
                params.children.append(BoxRows::row({new TextLine(QStringLiteral("•"), AppTextStyles::body(), PaletteRole::ai),
                                             new TextLine(point, AppTextStyles::body())},
                                            8, {0, 1}));
            if (!links.isEmpty()) {
                QList<QWidget *> chips;
                int index = 0;
                for (const PrepRecapSource &link : links) {
                    // The link is captured by value, since the list it comes from is local and
                    // gone by the time the chip is tapped.
                    auto *chip = new SourceChip({.label = link.label, .onTap = [guard, link] {
                                                     if (guard)
                                                         core::spawn(guard->openRecapSource(link),
                                                                     "SessionPrepViewModel.openRecapSource");
                                                 }});
                    chip->setObjectName(QStringLiteral("session-prep-source-%1").arg(index++));
                    chips.append(chip);
                }
                params.children.append(new WrapRow({.items = chips, .spacing = 8, .runSpacing = 8}));
            }
        }
        c.recap->setParams(params);
    }

    // The question is about a patient, so the card stays hidden while there is no patient id.
    c.ask->setVisible(vm.patientId().has_value());
    c.askText->setText(QStringLiteral("Pregúntale algo sobre ") + vm.patientFirstName() + QStringLiteral("…"));

    // Icon, colour and text follow the same flag and replace the values given at build time, so a
    // pending consent is not told by colour alone.
    const ThemeColor consentColour = vm.hasConsent() ? ThemeColor(PaletteRole::primary) : ThemeColor(PaletteRole::warning);
    c.consentIcon->setIcon(vm.hasConsent() ? LucideIcons::shieldCheck : LucideIcons::shieldAlert);
    c.consentIcon->setColor(consentColour);
    c.consentText->setColor(consentColour);
    c.consentText->setText(vm.hasConsent()
                               ? QStringLiteral("Consentimiento de registro de consultas y notas vigente")
                               : QStringLiteral("Consentimiento pendiente: pedí autorización al iniciar."));
    if (c.procesar->isChecked() != vm.procesarInmediato())
        c.procesar->setChecked(vm.procesarInmediato());
    // The row is announced as the check box, so it needs the checked state as well as the box
    // inside it.
    c.procesarRow->setAccessibleChecked(vm.procesarInmediato());
    c.wav->setEnabled(!vm.isBusy());
    // Hidden when there is no message, so that an empty line takes no room in the bottom bar.
    c.error->setVisible(vm.errorMessage().has_value());
    c.error->setText(vm.errorMessage().value_or(QString()));
}

#include "moc_session_prep_view.cpp"
