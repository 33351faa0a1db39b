/*
 * Shows the choice between patient and professional, with a way to sign out, and passes each press
 * to the view model. The constructor builds the column once; after that refresh() runs on each
 * change signal and sets the failure line, the patient label and the three actions. The saving
 * state of the patient choice governs all three buttons, so no other road can be taken while it is
 * being recorded.
 */
#include "ui/views/session/role_chooser/role_chooser_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/views/session/role_chooser/role_chooser_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

RoleChooserView::RoleChooserView(RoleChooserViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new RoleChooserViewModel)
{
    setObjectName(QStringLiteral("role-chooser-view"));
    // The view becomes the owner, also of a view model that was passed in with another parent.
    _viewModel->setParent(this);

    auto *overline = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary);
    overline->setUpperCase(true);
    auto *title = new TextLine(QStringLiteral("¿Cómo vas a usar la app?"), AppTextStyles::displayLg(), PaletteRole::text);
    title->setObjectName(QStringLiteral("role-chooser-shell"));
    title->setHeading(true);
    auto *text = new TextLine(
        QStringLiteral("Elegí una opción. Podés cambiar después solo si te convertís en profesional."),
        AppTextStyles::bodyMd(), PaletteRole::textMuted);
    // The room of the longest failure stays under the text: an offline
    // choice that fails moves neither button, and the retry lands on
    // "Soy paciente" again.
    _error = new FailureLine(RoleChooserViewModel::failureReserve(), AppTextStyles::bodyMd());
    _error->setObjectName(QStringLiteral("role-chooser-error"));

    // Has no label here, unlike the other two, because its text depends on the saving state and
    // refresh() sets it.
    AppButton::Params patient;
    patient.variant = AppButtonVariant::primary;
    patient.fullWidth = true;
    _patient = new AppButton(patient);
    _patient->setObjectName(QStringLiteral("role-chooser-patient"));
    AppButton::Params professional;
    professional.label = QStringLiteral("Soy profesional");
    professional.variant = AppButtonVariant::secondary;
    professional.fullWidth = true;
    _professional = new AppButton(professional);
    _professional->setObjectName(QStringLiteral("role-chooser-professional"));
    AppButton::Params logout;
    logout.label = QStringLiteral("Cerrar sesión");
    logout.variant = AppButtonVariant::text;
    logout.fullWidth = true;
    _logout = new AppButton(logout);
    _logout->setObjectName(QStringLiteral("role-chooser-logout"));

    AppScreen::Params params;
    params.children = {overline, title, text, _error, _patient, _professional, _logout};
    params.spacing = 16;
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);

    connect(_viewModel, &core::BaseViewModel::changed, this, &RoleChooserView::refresh);
    // Gives the buttons their first actions; it has to come after all the widgets it touches are
    // created.
    refresh();
}

void RoleChooserView::refresh()
{
    // Asks for the patient key alone, the one choosePatient() holds from before its first wait
    // until it ends. Opening the professional page or signing out does not set it.
    const bool saving = _viewModel->busy(RoleChooserViewModel::patientKey());
    const std::optional<QString> error = _viewModel->error();
    _error->setFailure(error);
    _patient->setLabel(saving ? QStringLiteral("Guardando…") : QStringLiteral("Soy paciente"));
    // An empty function takes the action away. Once saving ends, with or without a failure, the
    // next refresh puts it back, so a failed choice can be tried again.
    _patient->setOnPressed(saving ? std::function<void()>() : [this] {
        core::spawn(_viewModel->choosePatient(), "RoleChooserView.choosePatient");
    });
    _professional->setOnPressed(saving ? std::function<void()>() : [this] { _viewModel->chooseProfessional(); });
    // Also withdrawn while saving, so signing out cannot start in the middle of the request that
    // records the choice.
    _logout->setOnPressed(saving ? std::function<void()>() : [this] {
        core::spawn(_viewModel->logout(), "RoleChooserView.logout");
    });
}
