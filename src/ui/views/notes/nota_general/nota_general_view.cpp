/*
 * Builds the page where a patient's general note is written and keeps it in step with its view
 * model. The constructor creates the widgets once; refresh then fills in the error, the button's
 * label and its action on each change signal. Closing by the button or by Escape goes through the
 * same request to the view model, which decides whether the page may go.
 */
#include "ui/views/notes/nota_general/nota_general_view.h"

#include "core/focus_keeper.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/nota_general/nota_general_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_general_editor.h"
#include "ui/widgets/notes/note_editor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextEdit>
#include <QVBoxLayout>

// The view model is used at once and without a check, so it must not be null.
NotaGeneralView::NotaGeneralView(NotaGeneralViewModel *viewModel, QString nombrePaciente, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("nota-general-view"));
    _viewModel->setParent(this);

    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    CircleIconButton::Params close;
    close.icon = AppIcon(LucideIcons::x);
    close.label = QStringLiteral("Cerrar");
    close.onTap = [this] { core::spawn(_viewModel->pedirSalir(), "NotaGeneralView.close"); };
    auto *closeButton = new CircleIconButton(close, top);
    closeButton->setObjectName(QStringLiteral("nota-general-cerrar"));
    topRow->addWidget(closeButton);
    topRow->addStretch();
    auto *overline = new TextLine(QStringLiteral("NOTA GENERAL"), AppTextStyles::overline(), PaletteRole::textMuted, top);
    topRow->addWidget(overline, 0, Qt::AlignVCenter);

    auto *heading = new TextLine(QStringLiteral("Lo que ya sabes de ") + nombrePaciente, AppTextStyles::displayLg(),
                                 PaletteRole::text);
    heading->setObjectName(QStringLiteral("nota-general-titulo"));
    heading->setHeading(true);
    auto *lead = new TextLine(
        QStringLiteral("Es el punto de partida de su historial. Puedes volver a completarla cuando quieras."),
        AppTextStyles::bodyMd(), PaletteRole::textMuted);
    // The editor works on the view model's own editing state, so the page itself holds no copy of
    // the note.
    _editor = new NotaGeneralEditor(_viewModel->editing(), nombrePaciente);
    // The page exists to write the note: the caret starts in it.
    core::FocusKeeper::markEntry(_editor->editor()->textEdit());

    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("nota-general-error"));
    AppButton::Params save;
    save.fullWidth = true;
    // Created without label or action; the first refresh supplies both.
    _save = new AppButton(save);
    _save->setObjectName(QStringLiteral("nota-general-guardar"));
    auto *bar = new StickyBottomBar({{_error, _save}, 12});

    AppScreen::Params params;
    params.children = {top, heading, lead, _editor};
    params.bottomBar = bar;
    params.topPadding = 20;
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);

    connect(_viewModel, &core::BaseViewModel::changed, this, &NotaGeneralView::refresh);
    // Called by hand because the signal reports only later changes, and the button would stay
    // blank until one came.
    refresh();
}

NotaGeneralView::~NotaGeneralView()
{
    // The view model is a child and still exists here; it is disposed before the base class
    // deletes it.
    _viewModel->dispose();
}

// Handles Escape and leaves other keys to the base class.
void NotaGeneralView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // While the note is being saved the key goes on to the window's back
        // keys, which say why it waits; the answer closes the page itself.
        if (_viewModel->guardando()) {
            // Key events arrive accepted, so this is what lets the key travel on to the parent.
            event->ignore();
            return;
        }
        core::spawn(_viewModel->pedirSalir(), "NotaGeneralView.back");
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotaGeneralView::refresh()
{
    _editor->refresh();
    const std::optional<QString> error = _viewModel->errorMessage();
    _error->setText(error.value_or(QString()));
    // The line is hidden when there is no message, so it takes no room above the button.
    _error->setVisible(error.has_value());
    const bool guardando = _viewModel->guardando();
    _save->setLabel(guardando ? QStringLiteral("Guardando…") : QStringLiteral("Guardar nota"));
    // Saving needs a change and no save in progress. An edited note gives true; once its save
    // starts this turns false, and the empty function passed below keeps a second press from
    // saving twice.
    const bool enabled = _viewModel->cambio() && !guardando;
    _save->setOnPressed(enabled ? std::function<void()>([this] {
        core::spawn(_viewModel->guardar(), "NotaGeneralView.guardar");
    })
                                : std::function<void()>());
}
