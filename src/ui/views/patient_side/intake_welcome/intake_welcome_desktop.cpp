/*
 * Builds the wide page once and then keeps it in step with the view model. The constructor makes
 * the widgets and ties their actions to view model calls; refresh() copies the state back into
 * them, once at the end of construction and again on each changed signal. A ticked consent
 * therefore goes from the row to the view model and returns through refresh(). The page holds no
 * state of its own and does not own the view model.
 */
#include "ui/views/patient_side/intake_welcome/intake_welcome_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/intake_welcome/intake_consent_row.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_step.h"
#include "ui/widgets/patient_side/client_person_row.h"
#include "ui/widgets/patient_side/client_warn_notice.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QVBoxLayout>

namespace {

// The text opens with the name, so the literal begins with a blank. The compact page has its own
// copy of this sentence, and a change of wording has to be made in both.
QString introText(const QString &firstName)
{
    return firstName
           + QStringLiteral(" te pide completar un formulario breve, de unos 8 minutos, para conocerte. Tus respuestas "
                            "solo las ve el equipo que te atienda.");
}

} // namespace

IntakeWelcomeDesktop::IntakeWelcomeDesktop(IntakeWelcomeViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("intake-welcome-desktop"));
    // A local copy of the pointer lets the callbacks below capture the view model itself and not
    // this page.
    IntakeWelcomeViewModel *vm = viewModel;
    // Only the preview gets a bar with a way back and a title.
    auto *bar = vm->preview() ? new PatientDesktopBrandBar([vm] { vm->goBack(); }, vm->previewTitle())
                              : new PatientDesktopBrandBar();

    // Introduction card.
    _introBody = new QWidget;
    auto *intro = new QVBoxLayout(_introBody);
    intro->setContentsMargins(0, 0, 0, 0);
    intro->setSpacing(16);
    // These texts are placeholders under the skeleton. refresh() leaves them alone while loading
    // and replaces them once loading is over.
    _therapist = new ClientPersonRow(ClientPersonRow::Params{.initials = QStringLiteral("AM"),
                                                             .name = QStringLiteral("Nombre del terapeuta"),
                                                             .subtitle = QStringLiteral("Especialidad de la consulta"),
                                                             .avatarSize = 56,
                                                             .nameKey = QStringLiteral("intake-therapist")});
    intro->addWidget(_therapist);
    auto *heading = new TextLine(QStringLiteral("Antes de pedir tu turno"), AppDesktopText::heading());
    heading->setHeading(true);
    intro->addWidget(heading);
    _intro = new TextLine(introText(QStringLiteral("Terapeuta")), AppDesktopText::body(), PaletteRole::textMuted);
    intro->addWidget(_intro);
    // The steps get a container of their own, so that refresh() can empty this column without
    // touching the rest of the card.
    auto *steps = new QWidget;
    _stepsColumn = new QVBoxLayout(steps);
    _stepsColumn->setContentsMargins(0, 4, 0, 0);
    _stepsColumn->setSpacing(14);
    intro->addWidget(steps);
    // This line is inside the skeleton's child. It can still be read when needed, because
    // loadFailed() is true only when loading is over, and refresh() has then switched the skeleton
    // off.
    _failure = new TextLine(QStringLiteral("No se pudo cargar la agenda."), AppDesktopText::body(), PaletteRole::danger);
    _failure->setObjectName(QStringLiteral("intake-welcome-error"));
    intro->addWidget(_failure);
    _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = _introBody});
    auto *introCard = new AppCard(AppCard::Params{.child = _skeleton, .padding = QMargins(28, 28, 28, 28)});

    // Consent card.
    auto *consentBody = new QWidget;
    auto *consent = new QVBoxLayout(consentBody);
    consent->setContentsMargins(0, 0, 0, 0);
    consent->setSpacing(16);
    consent->addWidget(new ClientCardTitle(QStringLiteral("Consentimiento")));
    // The row reports the wanted value and the view model stores it. The box gets its final state
    // from setState() in refresh().
    _consent = new IntakeConsentRow([vm](bool value) { vm->setConsentsToCare(value); }, [vm] { vm->openPrivacyPage(); });
    consent->addWidget(_consent);
    _start = new AppButton(AppButton::Params{.label = QStringLiteral("Comenzar"), .fullWidth = true});
    _start->setObjectName(QStringLiteral("intake-start"));
    consent->addWidget(_start);
    consent->addWidget(new ClientWarnNotice(QStringLiteral("¿Es una emergencia? Llama al 911 o a tu línea de crisis local.")));
    auto *consentCard = new AppCard(AppCard::Params{.child = consentBody, .padding = QMargins(24, 24, 24, 24)});

    // The minimum widths and the gap add up to 440 + 24 + 320 = 784, and 17 to 10 is a share of
    // about 63 to 37 percent.
    auto *columns = new DesktopColumns(DesktopColumns::Params{.first = introCard,
                                                              .second = consentCard,
                                                              .firstFlex = 17,
                                                              .secondFlex = 10,
                                                              .firstMinWidth = 440,
                                                              .secondMinWidth = 320,
                                                              .gap = 24});
    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = bar, .children = {columns}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // With this page as the context object, Qt drops the connection when the page is destroyed,
    // even if the view model lives on.
    connect(vm, &IntakeWelcomeViewModel::changed, this, [this] { refresh(); });
    // The first fill cannot wait for a signal: the view model may have finished loading before
    // this page was built.
    refresh();
}

// Can run any number of times, as it sets each value from the view model and adds nothing to what
// an earlier run left.
void IntakeWelcomeDesktop::refresh()
{
    const bool loading = _vm->busy(IntakeWelcomeViewModel::contentKey());
    _skeleton->setLoading(loading);
    // While loading, the person row keeps what it had. The introduction and the steps below are
    // set regardless, since the view model has defaults for them.
    if (!loading) {
        _therapist->avatar()->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 56});
        _therapist->name()->setText(_vm->therapistName());
        _therapist->subtitle()->setText(_vm->specialty());
    }
    _intro->setText(introText(_vm->therapistFirstName()));
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so both are deleted here. The loop ends when takeAt(0) finds the column empty and
    // returns null.
    while (QLayoutItem *item = _stepsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<IntakeStep> steps = _vm->steps();
    // Works for any number of steps, numbered from 1: the entry at index 0 shows 1.
    for (int i = 0; i < steps.size(); ++i)
        _stepsColumn->addWidget(new ClientDesktopStep(ClientDesktopStep::Params{
            .number = i + 1, .title = steps[i].title, .subtitle = steps[i].subtitle, .size = 32}));
    _failure->setVisible(_vm->loadFailed());
    _consent->setState(_vm->consentsToCare(), _vm->therapistFirstName());
    IntakeWelcomeViewModel *vm = _vm;
    // Without a form the button gets an empty action, so pressing it cannot start the intake.
    // Consent is not part of the condition. The action is set anew on each refresh because the
    // form can arrive later than the page.
    _start->setOnPressed(_vm->form() ? std::function<void()>([vm] { vm->start(); }) : std::function<void()>());
}
