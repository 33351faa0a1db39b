/*
 * Puts two layouts of the intake welcome over a single view model and starts its loading. The view
 * takes ownership of the view model, and a layout host receives one factory for each layout, so
 * what was loaded or ticked does not depend on the page on screen. The compact page is defined
 * here: it builds its widgets once and lets refresh() fill them from the view model, at
 * construction and on each changed signal. Loading begins with the first show event, not in the
 * constructor, and runs beside the interface without being waited for.
 */
#include "ui/views/patient_side/intake_welcome/intake_welcome_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/intake_welcome/intake_consent_row.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_desktop.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_person_row.h"
#include "ui/widgets/patient_side/patient_brand_bar.h"

#include <QVBoxLayout>

namespace {

// The desktop page has its own copy of this sentence, so the wording has to be changed in both.
// The anonymous namespaces keep the two functions of the same name apart.
QString introText(const QString &firstName)
{
    return firstName
           + QStringLiteral(" te pide completar un formulario breve, de unos 8 minutos, para conocerte. Tus respuestas "
                            "solo las ve el equipo que te atienda.");
}

// The compact page: brand, therapist card, steps, consent and "Comenzar".
class IntakeWelcomeCompact : public QWidget
{
public:
    explicit IntakeWelcomeCompact(IntakeWelcomeViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("intake-welcome-compact"));
        // Collects the widgets in the order in which the screen receives them, so the optional top
        // bar has to be added first.
        QList<QWidget *> children;
        // Outside the preview there is no top bar and _previewTitle stays null, which refresh()
        // checks before using it.
        if (vm->preview()) {
            _previewTitle = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
            // The title can contain the form's name, whose length is not known, so it is kept to
            // one line and cut short if needed.
            _previewTitle->setMaxLines(1);
            _previewTitle->setElide(true);
            children << new AppTopBar(AppTopBar::Params{.onLeading = [vm] { vm->goBack(); },
                                                        .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                        .leadingLabel = QStringLiteral("Volver"),
                                                        .middle = _previewTitle});
        }
        children << new PatientBrandBar;

        // Placeholder texts, covered by the skeleton until refresh() finds that loading has ended.
        _person = new ClientPersonRow(ClientPersonRow::Params{.initials = QStringLiteral("AM"),
                                                              .name = QStringLiteral("Nombre del terapeuta"),
                                                              .subtitle = QStringLiteral("Especialidad de la consulta"),
                                                              .avatarSize = 48,
                                                              .nameKey = QStringLiteral("intake-therapist")});
        auto *card = new AppCard(AppCard::Params{.child = _person});
        // The card and the steps have a skeleton each, because the heading and the introduction
        // between them stay readable during loading. refresh() has to switch both.
        _cardSkeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = card});
        children << _cardSkeleton;

        auto *heading = new TextLine(QStringLiteral("Antes de pedir tu turno"), AppTextStyles::displayMd());
        heading->setHeading(true);
        _intro = new TextLine(introText(QStringLiteral("Terapeuta")), AppTextStyles::bodyMd(), PaletteRole::textMuted);
        children << heading << _intro;

        auto *steps = new QWidget;
        auto *stepsColumn = new QVBoxLayout(steps);
        stepsColumn->setContentsMargins(0, 0, 0, 0);
        stepsColumn->setSpacing(12);
        // The number of steps is fixed at three here, in the _steps array and in the loop of
        // refresh(). A change in what the view model's steps() returns has to be carried to all
        // three places.
        for (int i = 0; i < 3; ++i) {
            // Only the number is known now. Title and subtitle come with the refresh() at the end
            // of the constructor.
            _steps[i] = new NumberedStep(NumberedStep::Params{.number = i + 1});
            stepsColumn->addWidget(_steps[i]);
        }
        _stepsSkeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = steps});
        children << _stepsSkeleton;

        _failure = new TextLine(QStringLiteral("No se pudo cargar la agenda."), AppTextStyles::body(), PaletteRole::danger);
        _failure->setObjectName(QStringLiteral("intake-welcome-error"));
        children << _failure;

        auto *consentBody = new QWidget;
        auto *consentColumn = new QVBoxLayout(consentBody);
        consentColumn->setContentsMargins(0, 0, 0, 0);
        consentColumn->setSpacing(10);
        auto *caption = new TextLine(QStringLiteral("Consentimiento"), AppTextStyles::overline(), PaletteRole::textMuted);
        caption->setUpperCase(true);
        consentColumn->addWidget(caption);
        // The callbacks hold the view model and not this page. The ticked value returns to the row
        // through refresh().
        _consent = new IntakeConsentRow([vm](bool value) { vm->setConsentsToCare(value); },
                                        [vm] { vm->openPrivacyPage(); });
        consentColumn->addWidget(_consent);
        children << new AppCard(AppCard::Params{.child = consentBody});

        _start = new AppButton(AppButton::Params{.label = QStringLiteral("Comenzar"), .fullWidth = true});
        _start->setObjectName(QStringLiteral("intake-start"));
        auto *note = new TextLine(QStringLiteral("¿Es una emergencia? Llama al 911 o a tu línea de crisis local."),
                                  AppTextStyles::meta(), PaletteRole::textMuted);
        note->setAlignment(Qt::AlignHCenter);
        // The button and the emergency note are in the bottom bar and not among the screen's
        // children.
        auto *bar = new StickyBottomBar(StickyBottomBar::Params{.children = {_start, note}});

        auto *screen = new AppScreen(AppScreen::Params{.children = children, .bottomBar = bar});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // The page is the context object, so the connection ends with it while the view model may
        // go on serving another layout.
        connect(vm, &IntakeWelcomeViewModel::changed, this, [this] { refresh(); });
        // Needed for a page built after loading, for example when the window changes its width
        // class: no further signal has to come for it to show the current state.
        refresh();
    }

private:
    // Updates the existing widgets in place. Unlike the desktop page it neither creates nor
    // deletes a step.
    void refresh()
    {
        const bool loading = _vm->busy(IntakeWelcomeViewModel::contentKey());
        if (_previewTitle)
            _previewTitle->setText(_vm->previewTitle());
        _cardSkeleton->setLoading(loading);
        _stepsSkeleton->setLoading(loading);
        // The person row changes only once loading is over, whether it succeeded or failed. After
        // a failure it shows whatever the view model holds, which may be its defaults.
        if (!loading) {
            // The avatar gets a whole new set of parameters, so the size has to be given again and
            // match the 48 used in the constructor.
            _person->avatar()->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 48});
            _person->name()->setText(_vm->therapistName());
            _person->subtitle()->setText(_vm->specialty());
        }
        _intro->setText(introText(_vm->therapistFirstName()));
        const QList<IntakeStep> steps = _vm->steps();
        // Reads entries 0 to 2 without checking the length, so steps() must return at least three,
        // as it does both with and without a form.
        for (int i = 0; i < 3; ++i)
            _steps[i]->setParams(NumberedStep::Params{.number = i + 1, .title = steps[i].title, .subtitle = steps[i].subtitle});
        _failure->setVisible(_vm->loadFailed());
        _consent->setState(_vm->consentsToCare(), _vm->therapistFirstName());
        IntakeWelcomeViewModel *vm = _vm;
        // The action is empty until a form is known, and is replaced on a later refresh once it
        // is. The consent tick plays no part in it.
        _start->setOnPressed(_vm->form() ? std::function<void()>([vm] { vm->start(); }) : std::function<void()>());
    }

    IntakeWelcomeViewModel *_vm;
    TextLine *_previewTitle = nullptr;
    ClientPersonRow *_person;
    AppSkeleton *_cardSkeleton;
    AppSkeleton *_stepsSkeleton;
    TextLine *_intro;
    NumberedStep *_steps[3] = {};
    TextLine *_failure;
    IntakeConsentRow *_consent;
    AppButton *_start;
};

} // namespace

// The preview argument counts only when no view model is given. A supplied one keeps its own
// preview value, whatever is passed here.
IntakeWelcomeView::IntakeWelcomeView(bool preview, IntakeWelcomeViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new IntakeWelcomeViewModel(preview))
{
    setObjectName(QStringLiteral("intake-welcome-view"));
    // Makes the view the owner, also of a view model handed in by the caller, who must not delete
    // it afterwards.
    _viewModel->setParent(this);
    IntakeWelcomeViewModel *vm = _viewModel;
    // The factories capture the view model pointer, so each page they make works on the same data
    // and can be created at any later time while the view exists.
    _host = new LayoutHost([vm] { return new IntakeWelcomeCompact(vm); }, [vm] { return new IntakeWelcomeDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

// Qt deletes child objects only after this body has run, so the view model still exists when
// dispose() is called on it.
IntakeWelcomeView::~IntakeWelcomeView()
{
    _viewModel->dispose();
}

void IntakeWelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after being hidden. The flag is set before
    // loading starts, so it means that loading has begun, not that it succeeded, and a later show
    // does not start it again.
    if (_loaded)
        return;
    _loaded = true;
    core::spawn(_viewModel->load(), "IntakeWelcomeViewModel.load");
}
