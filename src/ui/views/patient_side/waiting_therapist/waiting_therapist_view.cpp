/*
 * Builds the page's widgets once in the constructor and afterwards only updates them: each changed
 * signal of the view model runs refresh(), which copies the whole state into the widgets again.
 * The first show starts the load. The activation form is made late, when it is first revealed, and
 * made anew when the country changes, because its labels, hints and filters are fixed as it is
 * built. The typed text lives in the view model, so a new form can be filled from it. One failure
 * line serves both the page column and the form, and must be out of the form before an old form is
 * deleted.
 */
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/failure_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using Country = WaitingTherapistViewModel::Country;

// Side of the square check mark in pixels. The icon, its place in the box and the room kept free
// of text all use it, so they change together.
constexpr int kMarkSize = 18;

// Keeps a field's check mark at the right end of the box typed into, on its
// middle, as the box changes size.
class TrailingMark final : public QObject
{
public:
    // The box is the QObject parent of this filter and also becomes the parent of the mark, so all
    // three go together and the raw pointers do not outlive what they point to.
    TrailingMark(InputFrame *box, QWidget *mark) : QObject(box), _box(box), _mark(mark)
    {
        mark->setParent(box);
        // A click on the mark lands in the field.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->installEventFilter(this);
        // Places the mark for the size the box has now; later sizes arrive through the event
        // filter.
        place();
    }

protected:
    // Only watches: the event goes on to the base class, so the box still handles its own resize
    // and show.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _box && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        // Measured from the right edge, inside the box's own padding. In a box 48 high the mark
        // starts at (48 - 18) / 2 = 15, which leaves 15 above and 15 below.
        _mark->setGeometry(_box->width() - InputFrame::kPaddingH - kMarkSize, (_box->height() - kMarkSize) / 2,
                           kMarkSize, kMarkSize);
    }

    InputFrame *_box;
    QWidget *_mark;
};

// A field of the activation form with its check mark inside the box, at its
// right end: the box is as wide as the controls above and below it, and the
// typed text stops before the mark.
QWidget *checkedField(AppTextArea *field, QWidget *check)
{
    // No pointer is kept here because the field's frame owns the new object.
    new TrailingMark(field->frame(), check);
    // Text margins belong to QLineEdit, so an editor of another kind gets the mark but no room
    // reserved for it.
    if (auto *line = qobject_cast<QLineEdit *>(field->editor())) {
        QMargins margins = line->textMargins();
        // Leaves 18 + 8 = 26 pixels free at the right, the mark and a gap of 8. The other three
        // margins stay as they were.
        margins.setRight(kMarkSize + 8);
        line->setTextMargins(margins);
    }
    return field;
}

} // namespace

// Without a view model given, the view makes its own. Either way the view becomes its parent and
// so its owner, and the caller must not delete it.
WaitingTherapistView::WaitingTherapistView(WaitingTherapistViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new WaitingTherapistViewModel)
{
    setObjectName(QStringLiteral("waiting-therapist-view"));
    _viewModel->setParent(this);
    WaitingTherapistViewModel *vm = _viewModel;

    auto *overline = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary);
    overline->setUpperCase(true);
    _title = new TextLine(WaitingTherapistViewModel::nobodyTitle(), AppTextStyles::displayLg());
    _title->setObjectName(QStringLiteral("waiting-therapist-shell"));
    _title->setHeading(true);
    _text = new TextLine(QStringLiteral("Cuando tu profesional te envíe el enlace de admisión, abrilo en este "
                                             "dispositivo. Ahí vas a ver su nombre, el formulario y los horarios "
                                             "disponibles."),
                              AppTextStyles::bodyMd(), PaletteRole::textMuted);
    _notice = new NoticeBanner(NoticeBanner::Params{
        .message = QStringLiteral("No hay turnos ni chat hasta que abras el enlace que te envíe tu terapeuta."),
        .icon = AppIcon(LucideIcons::info),
        .tone = NoticeBannerTone::primary});
    // No room kept while nothing failed: it comes under the buttons, where it
    // moves none of them.
    _error = new FailureLine(QString(), AppTextStyles::body());
    _error->setObjectName(QStringLiteral("waiting-therapist-error"));
    _checked = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _checked->setObjectName(QStringLiteral("waiting-therapist-checked"));
    _register = new AppButton(AppButton::Params{.label = QStringLiteral("Registrarme como Terapeuta"),
                                                .variant = AppButtonVariant::secondary,
                                                .fullWidth = true});
    _register->setObjectName(QStringLiteral("waiting-therapist-register"));
    // The holder keeps the form's place in the column, between the register button and the reload
    // button, while the form inside it is absent, hidden or replaced.
    _formHolder = new QWidget;
    _formLayout = new QVBoxLayout(_formHolder);
    _formLayout->setContentsMargins(0, 0, 0, 0);
    _reload = new AppButton(AppButton::Params{.label = QStringLiteral("Actualizar"),
                                              .variant = AppButtonVariant::secondary,
                                              .fullWidth = true});
    _reload->setObjectName(QStringLiteral("waiting-therapist-reload"));
    _logout = new AppButton(AppButton::Params{.label = QStringLiteral("Cerrar sesión"),
                                              .variant = AppButtonVariant::text,
                                              .fullWidth = true});
    _logout->setObjectName(QStringLiteral("waiting-therapist-logout"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    _column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *child : {static_cast<QWidget *>(overline), static_cast<QWidget *>(_title), static_cast<QWidget *>(_text),
                           static_cast<QWidget *>(_notice), static_cast<QWidget *>(_register),
                           _formHolder, static_cast<QWidget *>(_reload),
                           // Under the button it answers, which stays under the pointer.
                           static_cast<QWidget *>(_checked), static_cast<QWidget *>(_logout),
                           static_cast<QWidget *>(_error)})
        column->addWidget(child);
    _error->hide();
    _skeleton = new AppSkeleton(AppSkeleton::Params{.child = content});

    auto *screen = new AppScreen(AppScreen::Params{.children = {_skeleton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    // The view is the context object, so Qt drops this connection when the view is destroyed.
    connect(vm, &WaitingTherapistViewModel::changed, this, [this] { refresh(); });
    // Comes last because refresh() uses the skeleton and the widgets made above, and nothing has
    // been signalled yet that would fill them.
    refresh();
}

WaitingTherapistView::~WaitingTherapistView()
{
    // Runs before the QWidget destructor deletes the children, so the view model is still whole
    // when it is told to stop.
    _viewModel->dispose();
}

void WaitingTherapistView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after being hidden; only the first show
    // loads. The flag is set before the task starts, so another show during the load does not
    // start a second one.
    if (_loaded)
        return;
    _loaded = true;
    core::spawn(_viewModel->load(), "WaitingTherapistViewModel.load");
}

// Makes the form for the current country and puts it in the holder. It leaves the marks, the hint,
// the count and the button's action unset; refresh() fills them right after calling this.
void WaitingTherapistView::rebuildForm()
{
    WaitingTherapistViewModel *vm = _viewModel;
    if (_form) {
        // Takes the failure line back to the page column first. Left inside, it would be deleted
        // with the old form while _error still pointed to it.
        placeFailureLine(false);
        _formLayout->removeWidget(_form);
        // A press on the country tabs can lead here, and those tabs are inside this form. Deleting
        // later lets their callback return before they are destroyed.
        _form->deleteLater();
    }
    // The old pointers belong to the form being deleted, and refresh() reads the marks by
    // position, so the list has to start again from zero.
    _checks.clear();
    // Remembers which country the form was built for, so refresh() can tell when it is out of
    // date. The starting value of -1 stands for no form yet.
    _formCountry = int(vm->country());
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("waiting-therapist-form"));
    auto *column = new QVBoxLayout(_form);
    _formColumn = column;
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(14);
    auto *title = new TextLine(QStringLiteral("Datos profesionales"), AppTextStyles::title());
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(new TextLine(QStringLiteral("Completá tus datos y pedí la activación por WhatsApp."),
                                   AppTextStyles::body(), PaletteRole::textMuted));
    column->addWidget(new TextLine(QStringLiteral("País"), AppTextStyles::label()));
    // Index 0 is Uruguay and 1 is Argentina in the labels, the keys, the selection and the
    // callback; a new order has to be made in all four.
    column->addWidget(new SegmentedTabs(SegmentedTabs::Params{
        .labels = {QStringLiteral("Uruguay"), QStringLiteral("Argentina")},
        .selectedIndex = vm->country() == Country::uy ? 0 : 1,
        .onChanged = [vm](int index) { vm->setCountry(index == 0 ? Country::uy : Country::ar); },
        .keys = {QStringLiteral("waiting-therapist-uy"), QStringLiteral("waiting-therapist-ar")}}));

    // Each call adds its mark to _checks, so the order of the calls below (name, phone, license,
    // document) is the order refresh() expects.
    const auto check = [this] {
        auto *mark = new IconGlyph(AppIcon(LucideIcons::check), kMarkSize, ThemeColor(PaletteRole::primary));
        mark->setObjectName(QStringLiteral("waiting-therapist-check"));
        _checks.append(mark);
        return mark;
    };
    const auto field = [](const QString &key, AppTextArea::Params params) {
        auto *area = new AppTextArea(std::move(params));
        area->setObjectName(key);
        return area;
    };
    AppTextArea::Params name;
    name.label = QStringLiteral("Nombre completo *");
    name.hint = QStringLiteral("Como figura en tu matrícula");
    // Starts from the stored text. After a change of country the name comes back, while the other
    // three fields start empty because setCountry() cleared them.
    name.initialValue = vm->nameText();
    name.onChanged = [vm](const QString &t) { vm->setNameText(t); };
    column->addWidget(checkedField(field(QStringLiteral("waiting-therapist-name"), name), check()));

    AppTextArea::Params phone;
    phone.label = QStringLiteral("Teléfono celular *");
    phone.hint = vm->phoneHint();
    phone.initialValue = vm->phoneText();
    phone.keyboardType = AppTextArea::KeyboardType::phone;
    // One line, so the country code can stand inside it before the number.
    phone.maxLines = 1;
    // The formatter ignores the text before the edit and filters the text after it. It is the same
    // filter setPhoneText() applies, so the field and the view model hold the same digits.
    phone.inputFormatters = {[](const QString &, const QString &after) { return WaitingTherapistViewModel::filterDigits(after); }};
    phone.onChanged = [vm](const QString &t) { vm->setPhoneText(t); };
    AppTextArea *phoneField = field(QStringLiteral("waiting-therapist-phone"), phone);
    // The country code stands before the number, inside the field.
    if (auto *line = qobject_cast<QLineEdit *>(phoneField->editor()))
        (new FieldPrefix(line, vm->phonePrefix()))->setObjectName(QStringLiteral("waiting-therapist-phone-prefix"));
    column->addWidget(checkedField(phoneField, check()));

    // Captured by value in the two filters below, so they keep the rules of the country this form
    // was built for.
    const Country country = vm->country();
    AppTextArea::Params license;
    license.label = vm->licenseLabel();
    license.hint = vm->licenseHint();
    license.initialValue = vm->licenseText();
    // A Uruguayan license keeps digits only, while the Argentine one also lets letters through, so
    // it needs the full keyboard.
    license.keyboardType = country == Country::uy ? AppTextArea::KeyboardType::number : AppTextArea::KeyboardType::text;
    license.inputFormatters = {[country](const QString &, const QString &after) {
        return WaitingTherapistViewModel::filterLicense(after, country);
    }};
    license.onChanged = [vm](const QString &t) { vm->setLicenseText(t); };
    column->addWidget(checkedField(field(QStringLiteral("waiting-therapist-license"), license), check()));

    AppTextArea::Params document;
    document.label = vm->documentLabel();
    document.hint = vm->documentHint();
    document.initialValue = vm->documentText();
    document.keyboardType = AppTextArea::KeyboardType::number;
    document.inputFormatters = {[country](const QString &, const QString &after) {
        return WaitingTherapistViewModel::filterDocument(after, country);
    }};
    document.onChanged = [vm](const QString &t) { vm->setDocumentText(t); };
    column->addWidget(checkedField(field(QStringLiteral("waiting-therapist-document"), document), check()));
    _ciHint = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
    _ciHint->setObjectName(QStringLiteral("waiting-therapist-ci-hint"));
    column->addWidget(_ciHint);

    _whatsApp = new AppButton(AppButton::Params{.label = QStringLiteral("Pedir activación por WhatsApp"), .fullWidth = true});
    _whatsApp->setObjectName(QStringLiteral("waiting-therapist-whatsapp"));
    column->addWidget(_whatsApp);
    _count = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _count->setObjectName(QStringLiteral("waiting-therapist-count"));
    _count->setAlignment(Qt::AlignHCenter);
    column->addWidget(_count);
    _formLayout->addWidget(_form);
}

void WaitingTherapistView::placeFailureLine(bool inForm)
{
    // Where the person is looking, moving no button: a check that failed
    // under "Cerrar sesión", the last of the buttons (just under
    // "Actualizar"/"Reintentar", which was pressed), taking no room before
    // it first says something; with the activation form open, just above
    // "Pedir activación por WhatsApp", in the one line kept for WhatsApp
    // that did not open.
    QVBoxLayout *target = inForm && _formColumn ? _formColumn : _column;
    // Moves the line only when it stands in the other column. refresh() comes here on each change,
    // typing included, and otherwise would lift it out and put it back every time.
    if (_error->parentWidget() != target->parentWidget()) {
        if (QWidget *from = _error->parentWidget(); from && from->layout())
            from->layout()->removeWidget(_error);
        // Inserting at the button's own index pushes the button down by one. With the rows built
        // above, the button has index 9, so the line takes 9 and the button moves to 10.
        if (target == _formColumn)
            target->insertWidget(target->indexOf(_whatsApp), _error);
        else
            target->addWidget(_error);
    }
    // In the form, room is kept for the WhatsApp message, so its arrival does not push the button.
    // In the page column the reserve is empty.
    _error->setReserve(target == _formColumn ? WaitingTherapistViewModel::whatsAppFailedText() : QString());
    // Asked after the reserve is set, and refresh() has set the failure by then, so the answer
    // fits the column the line now stands in.
    _error->setVisible(_error->keepsRoom());
}

// Safe to run at any time after construction, as it derives everything from the view model and
// keeps no record of what changed.
void WaitingTherapistView::refresh()
{
    WaitingTherapistViewModel *vm = _viewModel;
    // Two different questions: the skeleton shows only while the page's own content loads, but the
    // buttons lose their actions while any work runs, signing out included.
    const bool loading = vm->busy(WaitingTherapistViewModel::contentKey());
    const bool busy = vm->isBusy();
    _skeleton->setLoading(loading);
    // A check that failed before any worked says nothing of a therapist: the
    // page says it could not check and offers to try again, and none of what
    // it says to a patient known to have nobody.
    const bool unchecked = vm->failureStandsAlone();
    _title->setText(unchecked ? WaitingTherapistViewModel::uncheckedTitle() : WaitingTherapistViewModel::nobodyTitle());
    _text->setVisible(!unchecked);
    _notice->setVisible(!unchecked);
    _reload->setLabel(unchecked ? QStringLiteral("Reintentar") : QStringLiteral("Actualizar"));
    // A check tried again that failed again says when it was tried, so the
    // press does not look ignored.
    std::optional<QString> failure = vm->errorText();
    if (failure && vm->pageLoadFailed() && !vm->pageRetryNote().isEmpty())
        failure = *failure + QLatin1Char(' ') + vm->pageRetryNote();
    _error->setFailure(failure);
    // Hidden during a load, so an answer from an earlier check is not read as the result of the
    // one under way.
    _checked->setVisible(vm->checkedText().has_value() && !loading);
    _checked->setText(vm->checkedText().value_or(QString()));
    _register->setVisible(!vm->therapistFormVisible() && !unchecked);
    // An empty function leaves the button without an action, so a second press cannot start the
    // same work twice. The two buttons below follow the same rule.
    _register->setOnPressed(busy ? std::function<void()>() : [vm] { vm->revealTherapistForm(); });
    _reload->setOnPressed(busy ? std::function<void()>() : [vm] {
        core::spawn(vm->reload(), "WaitingTherapistViewModel.reload");
    });
    _logout->setOnPressed(busy ? std::function<void()>() : [vm] {
        core::spawn(vm->logout(), "WaitingTherapistViewModel.logout");
    });
    // A form already revealed is only hidden while the check stands failed; its widgets and typed
    // text are still there when a later check works.
    _formHolder->setVisible(vm->therapistFormVisible() && !unchecked);
    // Returns before the lines that use _ciHint, _whatsApp and _count, which are null until the
    // form has been built once.
    if (!vm->therapistFormVisible()) {
        placeFailureLine(false);
        return;
    }
    // True on the first reveal, when there is no form, and after a change of country, when the
    // form still carries the labels and filters of the other one.
    if (!_form || _formCountry != int(vm->country()))
        rebuildForm();
    // By WhatsApp's button, unless a check failed (that one speaks under
    // the button pressed for it).
    placeFailureLine(!vm->errorText() || vm->errorText() == WaitingTherapistViewModel::whatsAppFailedText());
    // Same order as the check() calls in rebuildForm(): the first value belongs to the first mark,
    // and so on.
    const bool valid[] = {vm->nameValid(), vm->phoneValid(), vm->cajaValid(), vm->ciValid()};
    // Bounded by both the list and the array, so neither is read past its end.
    for (int i = 0; i < _checks.size() && i < 4; ++i)
        _checks[i]->setVisible(valid[i]);
    _ciHint->setVisible(vm->ciHint().has_value());
    _ciHint->setText(vm->ciHint().value_or(QString()));
    // The action exists only while all four fields are valid and nothing runs; refresh() decides
    // this again after each keystroke.
    _whatsApp->setOnPressed(vm->canOpenWhatsApp() ? std::function<void()>([vm] { vm->openWhatsApp(); })
                                                  : std::function<void()>());
    _count->setText(QStringLiteral("Completaste ") + QString::number(vm->completedCount()) + QStringLiteral(" de 4 datos"));
}
