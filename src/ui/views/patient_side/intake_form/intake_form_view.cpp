/*
 * Hosts the intake form in a compact and a desktop layout over one view model, and holds the
 * pieces both share: the labelled field and the patient data keyed by field name. Entries go from
 * the controls to the view model, whose changed signal makes a layout refresh itself. When the
 * view model refuses the entries, the view looks in the layout on screen for the first thing to
 * fix, scrolls to it and gives it the focus. That search goes by object names and visibility, so
 * the names set in the layouts are part of how it works.
 */
#include "ui/views/patient_side/intake_form/intake_form_view.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/intake_form/intake_form_desktop.h"
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/model_state_layout.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/intake_forms/pregunta_admision_input.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString stepText(const IntakeFormViewModel *vm)
{
    return QStringLiteral("Paso ") + QString::number(vm->currentStep()) + QStringLiteral(" de ")
           + QString::number(vm->totalSteps());
}

// The compact page: top bar, step bar, the four fields, the modality chips,
// the questions, and "Continuar" at the bottom.
class IntakeFormCompact : public QWidget, public ModelStateLayout
{
public:
    // Creates the whole page once from what the view model holds at that moment. Later changes
    // reach the message, the chips and the inputs through refresh(); the heading, the step text
    // and the list of questions are not rebuilt.
    explicit IntakeFormCompact(IntakeFormViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("intake-form-compact"));
        QList<QWidget *> children;
        AppTopBar::Params top{.onLeading = [vm] { vm->goBack(); },
                              .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                              .leadingLabel = QStringLiteral("Volver")};
        // A preview shows its title in the middle of the bar, cut to one line, and no step count;
        // the real form shows the count at the end of the bar.
        if (vm->preview()) {
            auto *title = new TextLine(vm->previewTitle(), AppTextStyles::title());
            title->setMaxLines(1);
            title->setElide(true);
            top.middle = title;
        } else {
            auto *step = new TextLine(stepText(vm), AppTextStyles::overline(), PaletteRole::textMuted);
            step->setUpperCase(true);
            step->setObjectName(QStringLiteral("intake-form-step"));
            top.trailing = step;
        }
        children << new AppTopBar(top);
        children << new StepProgress(StepProgress::Params{.current = 2, .total = 4});

        const QString name = vm->formName();
        auto *caption = new TextLine(name.isEmpty() ? QStringLiteral("Formulario de admisión") : name,
                                     AppTextStyles::overline(), PaletteRole::primary);
        caption->setUpperCase(true);
        const QString description = vm->formDescription();
        auto *heading = new TextLine(description.isEmpty()
                                         ? QStringLiteral("Completá estas preguntas antes de elegir un horario.")
                                         : description,
                                     AppTextStyles::displayMd());
        heading->setHeading(true);
        children << caption << heading;

        _formError = new FailureLine(IntakeFormViewModel::requiredQuestionsText(), AppTextStyles::body());
        _formError->setObjectName(QStringLiteral("intake-form-error"));
        children << _formError;

        // The names match those of the desktop fields, so patientData() and the search for the
        // first refusal work on either layout.
        children << IntakeFormView::labelledField(QStringLiteral("Tu nombre"), QStringLiteral("intake-name"),
                                                  vm->patientName(), [vm](const QString &t) { vm->setPatientName(t); });
        children << IntakeFormView::labelledField(QStringLiteral("Apellido"), QStringLiteral("intake-surname"),
                                                  vm->patientSurname(),
                                                  [vm](const QString &t) { vm->setPatientSurname(t); });
        children << IntakeFormView::labelledField(QStringLiteral("Teléfono"), QStringLiteral("intake-phone"),
                                                  vm->patientPhone().value_or(QString()),
                                                  [vm](const QString &t) { vm->setPatientPhone(t); },
                                                  AppTextArea::KeyboardType::phone);
        children << IntakeFormView::labelledField(QStringLiteral("Email"), QStringLiteral("intake-email"),
                                                  vm->patientEmail().value_or(QString()),
                                                  [vm](const QString &t) { vm->setPatientEmail(t); },
                                                  AppTextArea::KeyboardType::emailAddress);

        children << new TextLine(QStringLiteral("¿Cómo preferís atenderte?"), AppTextStyles::label());
        QList<QWidget *> chips;
        for (const QString &option : vm->modalityOptions()) {
            // As with the desktop tiles, the label is the stored value as well: refresh() finds
            // the selected chip by comparing the two.
            auto *chip = new SelectChip(SelectChip::Params{.label = option, .onTap = [vm, option] { vm->setModality(option); }});
            chip->setObjectName(QStringLiteral("intake-modality-") + option);
            _chips.append(chip);
            chips << chip;
        }
        children << new WrapRow(WrapRow::Params{.items = chips, .spacing = 8, .runSpacing = 8});

        for (const models::PreguntaAdmision &question : vm->preguntas()) {
            auto *input = new PreguntaAdmisionInput(PreguntaAdmisionInput::Params{
                .pregunta = question,
                .respuesta = vm->answerFor(question),
                .onChanged = [vm](const models::RespuestaPreguntaDto &a) { vm->setAnswer(a); },
                .error = vm->questionError(question)});
            // Each input starts with the model's answer and error, and is kept so that refresh()
            // can replace them later.
            _inputs.append(input);
            children << input;
        }

        auto *note = new TextLine(vm->keepingNote(), AppTextStyles::meta(), PaletteRole::textMuted);
        note->setObjectName(QStringLiteral("intake-form-keeping"));
        auto *next = new AppButton(AppButton::Params{.label = QStringLiteral("Continuar"), .onPressed = [vm] { vm->next(); }});
        next->setObjectName(QStringLiteral("intake-continue"));
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(note, 1, Qt::AlignVCenter);
        rowLayout->addWidget(next);
        auto *bar = new StickyBottomBar(StickyBottomBar::Params{.children = {row}});

        auto *screen = new AppScreen(AppScreen::Params{.children = children, .bottomBar = bar});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // Comes after all the controls exist, since refresh() goes through the message, the chips
        // and the inputs.
        connect(vm, &IntakeFormViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

    void showModelState() override
    {
        // Brings the inputs' answers up to date before their text is shown again, then writes the
        // four patient fields, which refresh() leaves alone.
        refresh();
        showTexts(this, IntakeFormView::patientData(_vm));
        for (PreguntaAdmisionInput *input : std::as_const(_inputs))
            input->showAnswerText();
    }

private:
    void refresh()
    {
        _formError->setFailure(_vm->formError());
        // Every chip is compared, so the old choice is cleared along with selecting the new one.
        for (SelectChip *chip : std::as_const(_chips))
            chip->setSelected(chip->params().label == _vm->modality());
        for (PreguntaAdmisionInput *input : std::as_const(_inputs)) {
            // A copy with only the answer and the error replaced, so the question and its callback
            // go back as they were.
            PreguntaAdmisionInput::Params params = input->params();
            auto answer = _vm->answerFor(params.pregunta);
            auto error = _vm->questionError(params.pregunta);
            // Only the inputs whose answer or error changed are touched.
            if (answer == params.respuesta && error == params.error)
                continue;
            params.respuesta = std::move(answer);
            params.error = std::move(error);
            input->setParams(params);
        }
    }

    IntakeFormViewModel *_vm;
    FailureLine *_formError;
    QList<SelectChip *> _chips;
    QList<PreguntaAdmisionInput *> _inputs;
};

} // namespace

// The preview flag matters only when no view model is passed in; one that is given keeps its own
// mode.
IntakeFormView::IntakeFormView(bool preview, IntakeFormViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new IntakeFormViewModel(preview))
{
    setObjectName(QStringLiteral("intake-form-view"));
    // The view takes ownership here, also of a view model passed in by the caller.
    _viewModel->setParent(this);
    // Called before the host exists, because the layouts create their question inputs from the
    // view model once, in their constructors.
    _viewModel->load();
    IntakeFormViewModel *vm = _viewModel;
    // The host gets two functions that make the layouts, not the layouts themselves. Both capture
    // the same view model, so what is entered in one is there for the other.
    _host = new LayoutHost([vm] { return new IntakeFormCompact(vm); }, [vm] { return new IntakeFormDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    // After the page has drawn the errors and laid itself out again.
    connect(vm, &IntakeFormViewModel::entriesRefused, this, [this] {
        // The inner timer starts only when the outer one has fired, which puts the call two turns
        // of the event loop later. With this as the context, a pending call is dropped if the view
        // is destroyed meanwhile.
        QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { pointAtFirstRefusal(); }); });
    });
}

// The message of a refused "Continuar" is scrolled into view and the first
// entry to fix takes the focus: the name under the form's message, else the
// first question with its own message under it.
void IntakeFormView::pointAtFirstRefusal()
{
    // Only the layout on screen: the other one is kept, with controls of the same names.
    QWidget *layout = _host->currentView();
    if (!layout)
        return;
    QWidget *shown = nullptr;
    QWidget *toFix = nullptr;
    for (auto *input : layout->findChildren<PreguntaAdmisionInput *>()) {
        if (!input->isVisible() || !input->params().error)
            continue;
        // Picks the topmost input by its position in the layout, not by its place in the list of
        // children. With refused questions at y = 900 and y = 400, the one at 400 is taken.
        if (!toFix || toFix->mapTo(layout, QPoint()).y() > input->mapTo(layout, QPoint()).y())
            toFix = input;
    }
    shown = toFix;
    auto *formError = layout->findChild<TextLine *>(QStringLiteral("intake-form-error"));
    // Reached when no visible question has an error of its own. The form's message is scrolled to,
    // while the focus goes to the name if that is blank and to the "Online" option if it isn't.
    if (!toFix && formError && formError->isVisible()) {
        shown = formError;
        const bool noName = _viewModel->patientName().trimmed().isEmpty();
        const auto fields = layout->findChildren<QWidget *>(noName ? QStringLiteral("intake-name")
                                                                  : QStringLiteral("intake-modality-Online"));
        for (QWidget *field : fields)
            if (field->isVisible())
                toFix = field;
    }
    if (!shown)
        return;
    // Goes up to the nearest scroll area around the widget and stops there. The 24 keeps some
    // space above or below it; sideways no margin is asked for.
    for (QWidget *ancestor = shown->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
            area->ensureWidgetVisible(shown, 0, 24);
            break;
        }
    }
    if (!toFix)
        return;
    // The widget found may be a container that takes no focus itself. In that case its first
    // visible, enabled descendant that Tab can reach is used; if there is none, the focus stays
    // where it was.
    QWidget *focus = toFix->focusPolicy() & Qt::TabFocus ? toFix : nullptr;
    for (QWidget *candidate : toFix->findChildren<QWidget *>()) {
        if (focus)
            break;
        if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisible() && candidate->isEnabled())
            focus = candidate;
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

IntakeFormView::~IntakeFormView()
{
    // Runs in the destructor's body, while the view model still exists: as a child of this view it
    // is deleted afterwards, by the base class.
    _viewModel->dispose();
}

// Pairs each field's object name with the model's text, for showTexts() in both layouts. The names
// must equal the keys given to labelledField(). A missing phone or email becomes an empty string.
QList<QPair<QString, QString>> IntakeFormView::patientData(const IntakeFormViewModel *viewModel)
{
    return {{QStringLiteral("intake-name"), viewModel->patientName()},
            {QStringLiteral("intake-surname"), viewModel->patientSurname()},
            {QStringLiteral("intake-phone"), viewModel->patientPhone().value_or(QString())},
            {QStringLiteral("intake-email"), viewModel->patientEmail().value_or(QString())}};
}

// Returns a box without a parent, to be placed by the caller. The value is only the starting text;
// edits leave through onChanged.
QWidget *IntakeFormView::labelledField(const QString &label, const QString &key, const QString &value,
                                       std::function<void(const QString &)> onChanged, AppTextArea::KeyboardType keyboard)
{
    auto *box = new QWidget;
    // The suffix keeps the box's name apart from the field's, so that "intake-name" finds the
    // field and not the box around it.
    box->setObjectName(key + QStringLiteral("-box"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    AppTextArea::Params params;
    params.label = label;
    params.initialValue = value;
    params.onChanged = std::move(onChanged);
    params.maxLines = 1;
    params.keyboardType = keyboard;
    auto *field = new AppTextArea(std::move(params));
    field->setObjectName(key);
    column->addWidget(field);
    return box;
}
