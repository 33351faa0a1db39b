/*
 * Shows the new-patient form in one of two layouts over a single view model, and passes keys and
 * button presses to it. The compact layout is built by buildCompact() with empty texts and partly
 * unwired buttons; refreshCompact() then fills in texts, visibility and actions from the view
 * model, and runs again at its change signal. The first show starts the loading, once. The typed
 * data lives in the view model and not in the widgets, so either layout can be built from it.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_aviso_carga.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_desktop.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_pasos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The position here is the step number: refreshCompact() compares it with the current step, so the
// order must match the list of step widgets there.
const char *const kStepNames[] = {"Datos", "Sesiones", "Notas", "Nota general"};

} // namespace

NuevoPacienteView::NuevoPacienteView(NuevoPacienteViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new NuevoPacienteViewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-view"));
    // The view takes ownership of a view model passed in as well as of one it made itself.
    _viewModel->setParent(this);
    // A click on the page takes the keys (Esc) away from a field; Tab goes
    // to the fields and buttons, never to the page itself.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Nuevo paciente"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The compact members stay null until the first of these builders has run.
    _host = new LayoutHost([this] { return buildCompact(); },
                           [this] { return new NuevoPacienteDesktop(_viewModel); }, LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
    // F5 asks again for what did not arrive (what did stays as chosen).
    bindReloadKey(this, _viewModel);
    // The signal also arrives while no compact layout exists; refreshCompact() returns at once in
    // that case.
    connect(_viewModel, &core::BaseViewModel::changed, this, &NuevoPacienteView::refreshCompact);
}

NuevoPacienteView::~NuevoPacienteView()
{
    // This body runs before the QWidget destructor deletes the children, so the view model still
    // exists here and can be disposed before it is deleted.
    _viewModel->dispose();
}

void NuevoPacienteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be hidden and shown many times; the flag keeps a later show from starting
    // init() again.
    if (_initialised)
        return;
    _initialised = true;
    core::spawn(_viewModel->init(), "NuevoPacienteView.init");
}

void NuevoPacienteView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape && event->key() != Qt::Key_Back) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Nothing leaves or moves while the patient is being created: the key
    // goes on to the window's back keys, which say why it waits and go back
    // once the answer is in, if the wizard is still there.
    if (_viewModel->creando()) {
        event->ignore();
        return;
    }
    // The desktop form has no steps, so the key cancels there at once. In the compact layout
    // manejarAtras() takes the key while there is a step to go back to: from step 2 it moves to 1
    // and the wizard stays, while at step 0 it returns false and cancelar() runs. The event stays
    // accepted, so it does not travel on to the parent widget.
    if (_host->showsDesktop() || !_viewModel->manejarAtras())
        _viewModel->cancelar();
}

// Creates the compact widgets and their fixed parts. Whatever depends on the step or on a running
// create is left to refreshCompact(), which is called at the end, so the returned screen already
// shows the current step, even when the wizard was further along.
QWidget *NuevoPacienteView::buildCompact()
{
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    CircleIconButton::Params close;
    close.icon = AppIcon(LucideIcons::x);
    close.label = QStringLiteral("Cancelar y volver a Pacientes");
    _close = new CircleIconButton(close);
    _close->setObjectName(QStringLiteral("nuevo-paciente-cerrar"));
    headerRow->addWidget(_close);
    headerRow->addStretch();
    _overline = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
    _overline->setObjectName(QStringLiteral("nuevo-paciente-paso"));
    headerRow->addWidget(_overline, 0, Qt::AlignVCenter);

    auto *progress = new QWidget;
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    _progress = new StepProgress({1, NuevoPacienteViewModel::kPasos, false});
    progressColumn->addWidget(_progress);
    auto *names = new QWidget;
    auto *namesRow = new QHBoxLayout(names);
    namesRow->setContentsMargins(0, 0, 0, 0);
    namesRow->setSpacing(4);
    for (const char *name : kStepNames) {
        auto *line = new TextLine(QString::fromUtf8(name), AppTextStyles::caption(), PaletteRole::text);
        line->setMaxLines(1);
        line->setAccessibleName(QString());
        _stepNames.append(line);
        namesRow->addWidget(line, 1);
    }
    progressColumn->addWidget(names);

    _title = new TextLine(QString(), AppTextStyles::displayLg(), PaletteRole::text);
    _title->setObjectName(QStringLiteral("nuevo-paciente-titulo"));
    _title->setHeading(true);
    _subtitle = new TextLine(QString(), AppTextStyles::bodyMd(), PaletteRole::textMuted);
    _subtitle->setObjectName(QStringLiteral("nuevo-paciente-bajada"));

    _steps = new QWidget;
    auto *stepsColumn = new QVBoxLayout(_steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    _datos = new PasoDatos(_viewModel);
    _sesiones = new PasoSesiones(_viewModel);
    _notas = new PasoNotas(_viewModel);
    _notaGeneral = new PasoNotaGeneral(_viewModel);
    // The four steps exist side by side in one column, and moving between them changes only their
    // visibility, so their widgets are kept.
    for (QWidget *step : QList<QWidget *>{_datos, _sesiones, _notas, _notaGeneral})
        stepsColumn->addWidget(step);

    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("nuevo-paciente-error"));
    auto *buttons = new QWidget;
    auto *buttonsRow = new QHBoxLayout(buttons);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->setSpacing(10);
    AppButton::Params atras;
    atras.label = QStringLiteral("Atrás");
    atras.variant = AppButtonVariant::secondary;
    _atras = new AppButton(atras);
    _atras->setObjectName(QStringLiteral("nuevo-paciente-atras"));
    buttonsRow->addWidget(_atras);
    AppButton::Params continuar;
    continuar.label = QStringLiteral("Continuar");
    continuar.fullWidth = true;
    // This action is the same in any state and is set once; the back, create and complete-later
    // actions are set by refreshCompact(), which takes them away when they must not run.
    continuar.onPressed = [this] { _viewModel->continuar(); };
    _continuar = new AppButton(continuar);
    _continuar->setObjectName(QStringLiteral("nuevo-paciente-continuar"));
    buttonsRow->addWidget(_continuar, 1);
    AppButton::Params crear;
    crear.label = QStringLiteral("Crear paciente");
    crear.fullWidth = true;
    _crear = new AppButton(crear);
    _crear->setObjectName(QStringLiteral("nuevo-paciente-crear"));
    buttonsRow->addWidget(_crear, 1);
    TextLink::Params despues;
    despues.text = QStringLiteral("Completar después");
    despues.style = AppTextStyles::label();
    despues.underline = false;
    _despues = new TextLink(despues);
    _despues->setObjectName(QStringLiteral("nuevo-paciente-despues"));
    auto *despuesRow = new QWidget;
    auto *despuesLayout = new QHBoxLayout(despuesRow);
    despuesLayout->setContentsMargins(0, 0, 0, 0);
    despuesLayout->addStretch();
    despuesLayout->addWidget(_despues);
    despuesLayout->addStretch();
    // The link remembers the row that centres it, so that refreshCompact() can hide the whole row
    // and leave no gap. It must be read back as the same pointer type, QWidget *, or the value
    // comes back null.
    _despues->setProperty("row", QVariant::fromValue<QWidget *>(despuesRow));
    auto *bar = new StickyBottomBar({{_error, buttons, despuesRow}, 12});

    AppScreen::Params params;
    // What did not arrive says so above every step: the steps that need it
    // show nothing in its place, and nothing is created meanwhile.
    auto *aviso = new NuevoPacienteAvisoCarga(_viewModel, NuevoPacienteAvisoCarga::Parte::todo, false);
    params.children = {header, progress, _title, _subtitle, aviso, _steps};
    params.bottomBar = bar;
    params.topPadding = 20;
    _screen = new AppScreen(params);
    _screen->setObjectName(QStringLiteral("nuevo-paciente-compacto"));
    // -1 equals no step, so the refresh below treats the current step as new and scrolls to the
    // top. `_screen` has to be set before that call, which otherwise returns without doing
    // anything.
    _shownPaso = -1;
    refreshCompact();
    return _screen;
}

void NuevoPacienteView::refreshCompact()
{
    if (!_screen)
        return;
    NuevoPacienteViewModel &vm = *_viewModel;
    const int paso = vm.paso();
    const bool creando = vm.creando();
    // An empty function leaves the button without an action while the create is running; the real
    // one comes back with the refresh after it ends.
    _close->setOnTap(creando ? std::function<void()>() : std::function<void()>([this] { _viewModel->cancelar(); }));
    // Steps count from 0 in the view model and from 1 on the screen: step 1 reads as "PASO 2".
    _overline->setText(QStringLiteral("NUEVO PACIENTE · PASO %1 DE %2").arg(paso + 1).arg(NuevoPacienteViewModel::kPasos));
    _progress->setParams({paso + 1, NuevoPacienteViewModel::kPasos, false});
    // The current name is heavier, and names still ahead are muted. At step 1, "Datos" is plain,
    // "Sesiones" is heavy, and "Notas" and "Nota general" are muted.
    for (int i = 0; i < _stepNames.size(); ++i) {
        _stepNames[i]->setStyle(AppTextStyles::sans(i == paso ? 800 : 600, 12, 16));
        _stepNames[i]->setColor(i > paso ? PaletteRole::textMuted : PaletteRole::text);
    }
    _title->setText(vm.tituloPaso(paso));
    _subtitle->setText(vm.bajadaPaso(paso));
    const QList<QWidget *> steps{_datos, _sesiones, _notas, _notaGeneral};
    for (int i = 0; i < steps.size(); ++i)
        steps[i]->setVisible(i == paso);
    // The hidden steps are refreshed too, so a step is already up to date when it becomes visible.
    _datos->refresh();
    _sesiones->refresh();
    _notas->refresh();
    _notaGeneral->refresh();
    // Scrolls to the top only when the step changed. Typing a name also triggers this refresh, and
    // without the check the page would jump at every letter.
    if (paso != _shownPaso) {
        _shownPaso = paso;
        if (_screen->scrollArea())
            _screen->scrollArea()->ensureVisible(0, 0);
    }

    // Visibility follows whether there is an error and not whether its text is empty, so the line
    // takes no room when nothing is wrong.
    const std::optional<QString> error = vm.error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    _atras->setVisible(paso > 0);
    _atras->setOnPressed(creando ? std::function<void()>() : std::function<void()>([this] { _viewModel->atras(); }));
    const bool last = paso == NuevoPacienteViewModel::kPasos - 1;
    _continuar->setVisible(!last);
    _crear->setVisible(last);
    _crear->setLabel(creando ? QStringLiteral("Creando…") : QStringLiteral("Crear paciente"));
    // Creating and completing later share this condition, since both create the patient; the
    // second just leaves out the general note.
    const bool puedeCrear = vm.puedeCrear();
    _crear->setOnPressed(!puedeCrear ? std::function<void()>() : std::function<void()>([this] {
        core::spawn(_viewModel->crear(true), "NuevoPacienteView.crear");
    }));
    _despues->property("row").value<QWidget *>()->setVisible(last);
    _despues->setOnPressed(!puedeCrear ? std::function<void()>() : std::function<void()>([this] {
        core::spawn(_viewModel->crear(false), "NuevoPacienteView.despues");
    }));
}
