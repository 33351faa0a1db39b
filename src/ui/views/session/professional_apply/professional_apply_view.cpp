/*
 * Builds the therapist application form and keeps it in step with its view model. Typed text goes
 * through the bound controllers to the view model, which announces a change, and refresh() then
 * rewrites labels, hints, check marks, error, caption and button from its getters. The widgets
 * keep no state of their own about validity; here the fields only limit which characters and how
 * many can be typed. The constructor must create the widgets before the first refresh(), which
 * uses them without null checks. Submitting runs as a spawned task, and its result comes back
 * through the same change signal.
 */
#include "ui/views/session/professional_apply/professional_apply_view.h"

#include "text/typed_prefix.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session/professional_apply/professional_apply_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_field_binding.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using utils::TherapistCountry;

// One labelled input: the label, the field in its frame with an optional
// prefix before it and a check mark at its end while the value is valid, and
// an optional line under it.
class ProfessionalApplyView::Input final : public QWidget
{
public:
    // The key names the field and is the stem of the other object names:
    // "professional-apply-phone" gives "professional-apply-phone-prefijo",
    // "professional-apply-phone-valid" and "professional-apply-phone-hint". Label, placeholder and
    // visibility are not decided here, so set() has to run before the row is shown.
    Input(const char *key, TextController *controller, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _label = new TextLine(QString(), AppTextStyles::titleSm(), PaletteRole::text, this);
        column->addWidget(_label);

        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        _prefix = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted, box);
        _prefix->setMaxLines(1);
        _prefix->setObjectName(QString::fromLatin1(key) + QStringLiteral("-prefijo"));
        row->addWidget(_prefix);
        field = new QLineEdit(box);
        field->setObjectName(QString::fromLatin1(key));
        field->setFont(AppTextStyles::body().font());
        row->addWidget(field, 1);
        _check = new IconGlyph(AppIcon(LucideIcons::check), 20, ThemeColor(PaletteRole::primary), box);
        _check->setObjectName(QString::fromLatin1(key) + QStringLiteral("-valid"));
        row->addWidget(_check);
        InputFrame::makeBare(field);
        // Focus given to the box is passed on to the line edit, the part of the row that takes
        // typing.
        box->setFocusProxy(field);
        field->installEventFilter(this);
        _frame = new InputFrame(box, this);
        column->addWidget(_frame);

        _below = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger, this);
        _below->setObjectName(QString::fromLatin1(key) + QStringLiteral("-hint"));
        column->addWidget(_below);
        bindTextField(field, controller);
        // A number typed with its own country code shows the code once.
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { showPrefix(); });
    }

    // Rewrites everything around the typed text but never the text itself, so it can run on each
    // keystroke without disturbing the cursor. The lower line depends on whether a value is
    // present, not on its length: std::nullopt hides it, while an empty string would still show
    // it.
    void set(const QString &label, const QString &hint, const QString &prefix, bool valid,
             const std::optional<QString> &below)
    {
        _label->setText(label);
        field->setPlaceholderText(hint);
        field->setAccessibleName(label);
        _prefix->setText(prefix);
        // Comes after the new prefix is stored, because showPrefix() reads it back from the label.
        // On a switch from "+598" to "+54" the typed text would otherwise be compared with the old
        // code.
        showPrefix();
        _check->setVisible(valid);
        _below->setText(below.value_or(QString()));
        _below->setVisible(below.has_value());
    }

    // Public because the view sets validators and the length limit on it and listens to its edits
    // directly.
    QLineEdit *field;

protected:
    // Only watches. The event goes on to the base class and is not consumed, so the line edit
    // still handles its own focus change.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame outlines the field while it has the focus.
        if (watched == field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            _frame->update();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Needs both a prefix and a typed text that does not already carry it. Rows given an empty
    // prefix, such as the name, therefore never show one. Runs on text changes as well as from
    // set(), since either side of the comparison can change.
    void showPrefix() { _prefix->setVisible(!_prefix->text().isEmpty() && !ui::typedCarriesPrefix(field->text(), _prefix->text())); }

    TextLine *_label;
    TextLine *_prefix;
    InputFrame *_frame;
    IconGlyph *_check;
    TextLine *_below;
};

namespace {

// The validator matches the whole text, and the star lets an empty field through so that it can be
// cleared. A line edit does not take ownership of its validator, so the parent passed in has to
// keep it alive; callers pass the field itself.
QValidator *digitsOnly(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace

ProfessionalApplyView::ProfessionalApplyView(ProfessionalApplyViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ProfessionalApplyViewModel)
{
    setObjectName(QStringLiteral("professional-apply-view"));
    // Makes the view the owner even when the caller passed a view model with another parent; it is
    // then deleted with the view's children.
    _viewModel->setParent(this);

    auto *overline = new TextLine(QStringLiteral("Paso · Datos profesionales"), AppTextStyles::overline(),
                                  PaletteRole::primary);
    overline->setUpperCase(true);
    auto *title = new TextLine(QStringLiteral("Tus datos profesionales"), AppTextStyles::displayLg(), PaletteRole::text);
    title->setObjectName(QStringLiteral("professional-apply-shell"));
    title->setHeading(true);
    auto *text = new TextLine(QStringLiteral("Los usamos para verificar tu matrícula y configurar tu espacio en Halvora."),
                              AppTextStyles::bodyMd(), PaletteRole::textMuted);
    auto *countryLabel = new TextLine(QStringLiteral("País"), AppTextStyles::titleSm(), PaletteRole::text);
    // The order of the tabs is a contract with refresh(): index 0 is Uruguay and 1 is Argentina,
    // in the callback as well as in the index set back there.
    _country = new SegmentedTabs({{QStringLiteral("Uruguay"), QStringLiteral("Argentina")},
                                  0,
                                  [this](int index) {
                                      _viewModel->setCountry(index == 1 ? TherapistCountry::ar : TherapistCountry::uy);
                                  },
                                  {QStringLiteral("professional-apply-country-uy"),
                                   QStringLiteral("professional-apply-country-ar")}});
    _country->setObjectName(QStringLiteral("professional-apply-country"));

    _name = new Input("professional-apply-full-name", _viewModel->name());
    _phone = new Input("professional-apply-phone", _viewModel->phone());
    // A typed plus sign is refused, so a country code can only be entered as digits, such as 598.
    _phone->field->setValidator(digitsOnly(_phone->field));
    _license = new Input("professional-apply-caja", _viewModel->license());
    _document = new Input("professional-apply-ci", _viewModel->document());
    _document->field->setValidator(digitsOnly(_document->field));
    // Argentine registrations are typed in capitals.
    connect(_license->field, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Runs on textEdited, which a line edit emits for user edits but not for setText(), so
        // writing the capitals back does not call this handler again.
        if (_viewModel->country() == TherapistCountry::ar && text != text.toUpper()) {
            // Replacing the text of a line edit moves its cursor to the end. Typing "n" inside "M
            // 123" would then throw the user behind the 3; the saved position stays right because
            // capitals do not change the length of the characters the validator allows.
            const int cursor = _license->field->cursorPosition();
            _viewModel->license()->setText(text.toUpper());
            _license->field->setCursorPosition(cursor);
        }
    });

    _error = new TextLine(QString(), AppTextStyles::bodyMd(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("professional-apply-error"));
    AppButton::Params submit;
    submit.variant = AppButtonVariant::primary;
    submit.fullWidth = true;
    _submit = new AppButton(submit);
    _submit->setObjectName(QStringLiteral("professional-apply-submit"));
    _caption = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _caption->setObjectName(QStringLiteral("professional-apply-count"));
    _caption->setAlignment(Qt::AlignHCenter);

    AppScreen::Params params;
    params.children = {overline, title,    text,      countryLabel, _country, _name,
                       _phone,   _license, _document, _error,       _submit,  _caption};
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);

    // Connected before the first refresh(), which fills in the texts left empty above: input
    // labels, button label and caption.
    connect(_viewModel, &core::BaseViewModel::changed, this, &ProfessionalApplyView::refresh);
    refresh();
}

ProfessionalApplyView::~ProfessionalApplyView()
{
    // This body runs before QWidget's destructor deletes the children, so the view model can still
    // be called here.
    _viewModel->disposeControllers();
}

// Writes the complete state each time instead of tracking what changed. It runs on every
// keystroke, so work that should happen once per country, such as replacing a validator, needs its
// own check.
void ProfessionalApplyView::refresh()
{
    ProfessionalApplyViewModel &vm = *_viewModel;
    const bool argentina = vm.country() == TherapistCountry::ar;
    // Should the tabs report this index back, setCountry() returns at once because the country is
    // the same, so nothing is cleared and no loop starts.
    _country->setSelectedIndex(argentina ? 1 : 0);
    _name->set(QStringLiteral("Nombre completo *"), QStringLiteral("Como figura en tu matrícula"), QString(),
               vm.nameValid(), std::nullopt);
    // The prefix comes with a trailing space ("+598 "), which is trimmed because the row's own
    // spacing already separates it from the number.
    _phone->set(QStringLiteral("Teléfono celular *"), vm.phoneHint(), vm.phonePrefix().trimmed(), vm.phoneValid(),
                std::nullopt);
    _license->set(vm.licenseLabel(), vm.licenseHint(), QString(), vm.cajaValid(), std::nullopt);
    if (argentina) {
        // Both countries use the same validator class, so the "validatorFor" property tells which
        // one is installed. It is unset at first, so the first refresh installs one in either
        // branch; later ones leave it alone until the country changes, rather than adding a new
        // child object per keystroke.
        if (!qobject_cast<const QRegularExpressionValidator *>(_license->field->validator()) ||
            _license->field->property("validatorFor").toString() != QStringLiteral("AR")) {
            // Small letters are let through on purpose: the textEdited handler turns them into
            // capitals, and refusing them here would mean that handler never saw them.
            _license->field->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[A-Za-z0-9.\\s]*")), _license->field));
            _license->field->setProperty("validatorFor", QStringLiteral("AR"));
        }
    } else if (_license->field->property("validatorFor").toString() != QStringLiteral("UY")) {
        _license->field->setValidator(digitsOnly(_license->field));
        _license->field->setProperty("validatorFor", QStringLiteral("UY"));
    }
    // The hint shows whenever it is set, even though the document then counts as valid.
    _document->set(vm.documentLabel(), vm.documentHint(), QString(), vm.ciValid(), vm.ciHint());
    // A limit of 0 means none, and a line edit would take it literally and accept no text. It
    // becomes 32767, the default of QLineEdit; Argentina's 8 is passed on as it is.
    _document->field->setMaxLength(vm.documentMaxLength() > 0 ? vm.documentMaxLength() : 32767);

    const std::optional<QString> error = vm.error();
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    _submit->setLabel(vm.isBusy() ? QStringLiteral("Guardando…") : QStringLiteral("Guardar y continuar"));
    // The action is set anew on each refresh, so the button loses it as soon as one value becomes
    // invalid or sending starts. The view model checks the same conditions again in submit().
    _submit->setOnPressed(vm.canSubmit() ? std::function<void()>([this] {
        core::spawn(_viewModel->submit(), "ProfessionalApplyView.submit");
    })
                                         : std::function<void()>());
    // With name, phone and document valid but not the registration, this reads "Completaste 3 de 4
    // datos".
    _caption->setText(QStringLiteral("Completaste ") + QString::number(vm.completedCount()) +
                      QStringLiteral(" de 4 datos"));
}
