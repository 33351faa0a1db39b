/*
 * Offers a list of intake forms in a bottom sheet and hands back the one to preview. The function
 * at the end registers a builder with the sheet service, waits for the response and reads an index
 * from it. The sheet answers with that index rather than a form, so both must work on the same
 * list in the same order. Inside the sheet a tap on a row runs `select`, which may wait for a
 * confirmation before it stores the chosen id. `refresh` then derives the marks and the button's
 * action from that id.
 */
#include "ui/widgets/intake_forms/preview_intake_form_sheet.h"

#include "core/service_locator.h"
#include "models/intake_forms/formulario_meta.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The builder is registered under this key and the sheet is requested with it, so both calls have
// to use the same value.
constexpr int kPreviewSheetType = 3402;

// The round mark of a row: a thick accent ring when chosen.
class ChoiceMark : public QWidget
{
public:
    explicit ChoiceMark(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(22, 22); }
    void setChosen(bool chosen)
    {
        _chosen = chosen;
        update();
    }
    bool chosen() const { return _chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the circle is inset by half the pen width to stay
        // inside the 22 px square. With the chosen ring of 6 the inset is 3, which leaves an open
        // centre 10 px across.
        const double border = _chosen ? 6 : 1.5;
        painter.setPen(QPen(_chosen ? palette.primary : palette.borderStrong, border));
        painter.drawEllipse(rect().toRectF().adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }

private:
    bool _chosen = false;
};

// One tappable form: mark, name, audience badge and a line of details. The mark comes from outside
// because the sheet keeps a pointer to it for `refresh`; the layout makes it a child of the row,
// which then owns it.
class Row : public TapSurface
{
public:
    Row(const models::FormularioAdmision &form, ChoiceMark *mark, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert)
    {
        setObjectName(QStringLiteral("preview-intake-row-") + form.id());
        setAccessibleName(form.nombre());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 12, 20, 12);
        row->setSpacing(12);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(8);
        auto *name = new TextLine(form.nombre(), AppTextStyles::label(), PaletteRole::text);
        name->setElide(true);
        name->setMaxLines(1);
        // The stretch gives the name the width the badge leaves over, and a longer name is elided
        // on its single line.
        first->addWidget(name, 1);
        first->addWidget(new FormularioAudienceBadge(form.esInfantojuvenil()));
        texts->addLayout(first);
        texts->addWidget(new TextLine(formularioMeta(form), AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        setAction(std::move(onTap));
    }
};

} // namespace

PreviewIntakeFormSheet::PreviewIntakeFormSheet(QList<models::FormularioAdmision> formularios,
                                               core::SheetCompleter completer, QWidget *parent)
    : QWidget(parent), _formularios(std::move(formularios)), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("preview-intake-sheet"));
    // The first form of the link wins, since the loop sets the id only while it is unset: with A
    // not on the link and B and C on it, B is taken.
    for (const auto &form : _formularios)
        if (!_selectedId && form.enLink())
            _selectedId = form.id();
    // An empty list leaves the id unset, and `refresh` then gives the button no action.
    if (!_selectedId && !_formularios.isEmpty())
        _selectedId = _formularios.first().id();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 20);
    column->setSpacing(0);
    auto *handle = new QWidget;
    handle->setFixedSize(36, 4);
    handle->setObjectName(QStringLiteral("preview-intake-handle"));
    handle->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 12, 8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new TextLine(QStringLiteral("¿Qué formulario querés ver?"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    titles->addWidget(title);
    titles->addWidget(new TextLine(QStringLiteral("Lo ves como lo vería un paciente nuevo."), AppTextStyles::meta(),
                                   PaletteRole::textMuted));
    header->addLayout(titles, 1);
    // Closing answers unconfirmed, which the awaiting function turns into no form.
    auto *close = new CircleIconButton({LucideIcons::x, QStringLiteral("Cerrar"),
                                        [this] { _completer(core::SheetResponse{false, {}}); }});
    close->setObjectName(QStringLiteral("preview-intake-close"));
    close->setToolTip(QStringLiteral("Cerrar"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    for (int i = 0; i < _formularios.size(); ++i) {
        if (i > 0) {
            auto *divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("preview-intake-divider"));
            divider->setAttribute(Qt::WA_StyledBackground);
            column->addWidget(divider);
        }
        // Marks are appended in the order of `_formularios`, because `refresh` pairs the two lists
        // by index.
        auto *mark = new ChoiceMark;
        _marks.append(mark);
        const models::FormularioAdmision form = _formularios[i];
        // The row's action holds its own copy of the form, and `select` takes another by value, so
        // the coroutine does not depend on the row while a dialog is open.
        column->addWidget(new Row(form, mark, [this, form] { core::spawn(select(form), "PreviewIntakeFormSheet"); }));
    }
    column->addSpacing(16);
    AppButton::Params confirm;
    confirm.label = QStringLiteral("Vista previa");
    confirm.icon = LucideIcons::eye;
    confirm.fullWidth = true;
    auto *button = new AppButton(confirm);
    button->setObjectName(QStringLiteral("preview-intake-confirm"));
    // Stored as a plain widget and cast back to `AppButton` in `refresh`, so it must not be given
    // a widget of another type.
    _confirm = button;
    auto *buttonBox = new QHBoxLayout;
    buttonBox->setContentsMargins(20, 0, 20, 0);
    buttonBox->addWidget(button);
    column->addLayout(buttonBox);
    setStyleSheet(QStringLiteral("#preview-intake-handle { background: %1; border-radius: 2px; }"
                                 "#preview-intake-divider { background: %2; }")
                      .arg(AppPalette::current().borderStrong.name(), AppPalette::current().border.name()));
    refresh();
}

// Looks the id up in the sheet's own list on each call, so the result is a copy of one of its
// entries. It is empty when no id is set or none matches.
std::optional<models::FormularioAdmision> PreviewIntakeFormSheet::selected() const
{
    for (const auto &form : _formularios)
        if (_selectedId && form.id() == *_selectedId)
            return form;
    return std::nullopt;
}

core::Task<> PreviewIntakeFormSheet::select(models::FormularioAdmision formulario)
{
    // Tapping the form already chosen ends here, so a children's form is not confirmed a second
    // time. An unset id equals no string and passes on.
    if (_selectedId == formulario.id())
        co_return;
    if (formulario.esInfantojuvenil()) {
        // The sheet can be destroyed while the dialog waits for an answer. The pointer is checked
        // after the wait and before any member is touched.
        QPointer<PreviewIntakeFormSheet> self(this);
        const bool ok = co_await showKidFormConfirmationDialog(this, formulario);
        if (!ok || !self)
            co_return;
    }
    _selectedId = formulario.id();
    refresh();
}

// Answers with the position of the selected form in the list. `indexOf` compares whole forms, so
// the position is that of the first equal entry.
void PreviewIntakeFormSheet::confirm()
{
    const std::optional<models::FormularioAdmision> form = selected();
    if (!form)
        return;
    _completer(core::SheetResponse{true, QVariant(int(_formularios.indexOf(*form)))});
}

// Has to run after each change of `_selectedId`; nothing else updates the marks or the button. The
// cast relies on `_marks` holding only `ChoiceMark` widgets.
void PreviewIntakeFormSheet::refresh()
{
    for (int i = 0; i < _marks.size(); ++i)
        static_cast<ChoiceMark *>(_marks[i])->setChosen(_selectedId && _formularios[i].id() == *_selectedId);
    static_cast<AppButton *>(_confirm)->setOnPressed(selected() ? std::function<void()>([this] { confirm(); })
                                                                : std::function<void()>());
}

void PreviewIntakeFormSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The shape reaches 20 px below the widget, so its lower rounded corners are cut off and only
    // the upper ones show. A sheet 400 px high is filled with a shape of 420 px.
    shape.addRoundedRect(rect().toRectF().adjusted(0, 0, 0, 20), 20, 20);
    painter.fillPath(shape, AppPalette::current().surface);
}

core::Task<std::optional<models::FormularioAdmision>>
showPreviewIntakeFormSheet(QWidget *, QList<models::FormularioAdmision> formularios)
{
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    // Registered for this opening: the builder carries the forms to offer.
    QHash<int, core::SheetBuilder> builders;
    // The builder keeps a copy of the list, while the coroutine keeps its own for reading the
    // index afterwards.
    builders.insert(kPreviewSheetType, [formularios](const core::SheetRequest &, core::SheetCompleter completer) {
        return new PreviewIntakeFormSheet(formularios, std::move(completer));
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    const std::optional<core::SheetResponse> response = co_await sheets.showCustomSheet(kPreviewSheetType, request);
    // A sheet dismissed without a response counts the same as one closed by its button.
    if (!response || !response->confirmed)
        co_return std::nullopt;
    // The index is checked before use: with three forms only 0 to 2 pass, and a -1 from a failed
    // `indexOf` gives no form.
    const int index = response->data.toInt();
    if (index < 0 || index >= formularios.size())
        co_return std::nullopt;
    auto chosen = formularios[index];
    co_return chosen;
}

#include "moc_preview_intake_form_sheet.cpp"
