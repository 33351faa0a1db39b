/*
 * Shows the patient list as compact cards or as the desktop table, switched by LayoutHost, with
 * one view model behind both. Showing the view starts the first load; from then on the view
 * model's changed signal runs refreshCompact, which chooses between loading, failed, empty and
 * list, and matches cards to patients by id. Taps go the other way, as coroutines spawned on the
 * view model. buildCompact must have stored its widgets before refreshCompact can use them, so it
 * calls it as its last step.
 */
#include "ui/views/patients/patients/patients_view.h"

#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/patients/patients_desktop.h"
#include "ui/views/patients/patients/patients_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_search_field.h"
#include "ui/widgets/patients/patient_card.h"
#include "ui/widgets/shell/app_bottom_nav.h"

#include <QVBoxLayout>

using models::PacienteListaDto;

namespace {

// Fills a card with sample text so the loading skeleton has the shape of a real one; it gets no
// callbacks.
PatientCard *placeholderCard()
{
    PatientCard::Params params;
    params.name = QStringLiteral("Nombre del paciente");
    params.lastSession = QStringLiteral("Última sesión · 12 mar");
    params.style = QStringLiteral("SOAP");
    params.summary = QStringLiteral("Resumen de la última sesión con el paciente.");
    params.hasAccount = true;
    return new PatientCard(params);
}

} // namespace

PatientsView::PatientsView(PatientsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new PatientsViewModel)
{
    setObjectName(QStringLiteral("patients-view"));
    // Qt parenting gives the view ownership of a view model that was passed in as well as of one
    // made here.
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _host = new LayoutHost([this] { return buildCompact(); }, [this] { return new PatientsDesktop(_viewModel); },
                           LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
    // Connecting after the host is made loses nothing, because buildCompact fills the layout
    // itself and refreshCompact returns while there is no compact screen.
    connect(_viewModel, &core::BaseViewModel::changed, this, &PatientsView::refreshCompact);
    bindReloadKey(this, _viewModel);
}

PatientsView::~PatientsView()
{
    // Runs before QWidget's destructor deletes the child view model, so its pending search is
    // cancelled while it still exists.
    _viewModel->dispose();
}

void PatientsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can come many times; initialise() ignores every call after the first.
    _viewModel->initialise();
}

QList<PatientCard *> PatientsView::cards() const
{
    return _order;
}

// Builds the compact screen once per call and keeps the parts that change in members. Skeleton,
// message, failure notice and list share one column, and refreshCompact decides which of its own
// three is visible.
QWidget *PatientsView::buildCompact()
{
    auto *title = new TextLine(QStringLiteral("Pacientes"), AppTextStyles::displayLg(), PaletteRole::text);
    title->setHeading(true);
    auto *search = new DeskSearchField(QStringLiteral("Buscar por nombre o apellido"),
                                       [this](const QString &text) { _viewModel->setFilter(text); }, 320);
    search->setObjectName(QStringLiteral("patients-search"));
    _search = search;

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *placeholders = new QWidget;
    auto *placeholderColumn = new QVBoxLayout(placeholders);
    placeholderColumn->setContentsMargins(0, 0, 0, 0);
    placeholderColumn->setSpacing(12);
    for (int i = 0; i < 5; ++i)
        placeholderColumn->addWidget(placeholderCard());
    _skeleton = new AppSkeleton(AppSkeleton::Params{true, placeholders});
    _skeleton->setObjectName(QStringLiteral("patients-loading"));
    contentColumn->addWidget(_skeleton);
    _message = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _message->setObjectName(QStringLiteral("patients-message"));
    contentColumn->addWidget(_message);
    contentColumn->addWidget(new LoadFailedNotice(_viewModel, {.name = QStringLiteral("patients-load-error"),
                                                               .message = QStringLiteral(
                                                                   "No se pudo cargar la lista de pacientes.")}));
    _list = new QWidget;
    _list->setObjectName(QStringLiteral("patients-list"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);
    contentColumn->addWidget(_list);

    AppButton::Params fab;
    fab.label = QStringLiteral("Crear paciente");
    fab.icon = LucideIcons::plus;
    fab.height = 60;
    fab.onPressed = [this] { core::spawn(_viewModel->crearPaciente(), "PatientsViewModel.crearPaciente"); };
    auto *create = new AppButton(fab);
    create->setObjectName(QStringLiteral("patients-new"));

    AppBottomNav::Params nav;
    nav.currentTab = AppTab::patients;
    nav.onTap = [this](AppTab tab) { core::spawn(_viewModel->onTabSelected(tab), "PatientsView.onTabSelected"); };

    AppScreen::Params screen;
    screen.children = {title, search, content};
    screen.floatingButton = create;
    screen.bottomNavigation = new AppBottomNav(nav);
    // The task is returned to the screen instead of being spawned, so the screen can wait for the
    // reload.
    screen.onRefresh = [this] { return _viewModel->refresh(); };
    _screen = new AppScreen(screen);
    _screen->setObjectName(QStringLiteral("patients-view-compact"));
    // Must follow the assignment of _screen, since refreshCompact returns at once while that
    // pointer is null.
    refreshCompact();
    return _screen;
}

// Brings the compact layout in line with the view model. Loading, failed, empty and list exclude
// one another; the failed case hides the skeleton, message and list, leaving LoadFailedNotice to
// speak.
void PatientsView::refreshCompact()
{
    // The QPointer is null before the compact layout is built and again after its screen is
    // deleted; the widget pointers below are only used past this check.
    if (!_screen)
        return;
    const PatientsViewModel &vm = *_viewModel;
    const bool loading = vm.isFirstLoad();
    // A list received before stays under a reload that failed.
    const bool failed = !loading && vm.failureStandsAlone();
    const bool empty = !loading && !failed && vm.pacientes().isEmpty();
    // What was searched in the desktop layout, when this one shows again.
    _search->setText(vm.filterText());
    _skeleton->setVisible(loading);
    _skeleton->setLoading(loading);
    _message->setVisible(empty);
    if (empty)
        _message->setText(vm.filterText().trimmed().isEmpty() ? QStringLiteral("Todavía no hay pacientes.")
                                                              : QStringLiteral("Ningún paciente coincide con la búsqueda."));
    const bool showList = !loading && !failed && !empty;
    _list->setVisible(showList);
    // The cards stay in _cards while the list is hidden, so they can be reused when it shows
    // again.
    if (!showList)
        return;

    // Cards still needed move from _cards into kept, so whatever is left in _cards afterwards
    // belongs to patients no longer in the answer.
    QHash<QString, PatientCard *> kept;
    QList<PatientCard *> order;
    for (const PacienteListaDto &paciente : vm.pacientes()) {
        PatientCard::Params params;
        params.name = paciente.nombreCompleto();
        params.lastSession = paciente.ultimaSesionEn()
                                 ? QStringLiteral("Última sesión · ") + date_labels::shortDate(ClinicTime::wall(*paciente.ultimaSesionEn()))
                                 : QStringLiteral("Sin sesiones");
        params.style = PatientsViewModel::noteStyle(paciente);
        params.summary = paciente.resumenUltimaSesion();
        params.milestones = paciente.hitosUltimaSesion();
        params.hasAccount = paciente.tieneCuenta();
        // The patient is captured by value, because the view model replaces its list on each
        // answer while the card lives on.
        params.onTap = [this, paciente] { core::spawn(_viewModel->openPatient(paciente), "PatientsViewModel.openPatient"); };
        // Params start fresh for each patient, so one who has since created an account is passed
        // no link callback.
        if (!paciente.tieneCuenta())
            params.onSendLink = [this, paciente] {
                core::spawn(_viewModel->enviarLink(paciente, false), "PatientsViewModel.enviarLink");
            };
        PatientCard *card = _cards.take(paciente.id());
        if (card)
            card->setCardParams(params);
        else
            card = new PatientCard(params);
        // The first card has a fixed name and the others their patient's id; names are set again
        // on each pass because the order can change.
        card->setObjectName(order.isEmpty() ? QStringLiteral("patient-row") : paciente.id());
        kept.insert(paciente.id(), card);
        order.append(card);
    }
    // Deleting a widget also takes it out of its layout, so no item for these cards remains below.
    for (PatientCard *gone : std::as_const(_cards))
        delete gone;
    _cards = kept;
    // Deleting a layout item does not delete its widget. Emptying the layout and adding the cards
    // again puts reused and new ones in the order of the answer.
    while (QLayoutItem *item = _listLayout->takeAt(0))
        delete item;
    for (PatientCard *card : std::as_const(order))
        _listLayout->addWidget(card);
    _order = order;
}

#include "moc_patients_view.cpp"
