/*
 * Lays out the desktop editor of an intake form and the page around it, both driven by one view
 * model. User input goes to the view model through callbacks, and its changed signal brings both
 * widgets back to sync(), which updates what can be updated in place and rebuilds a part only when
 * the value it was built from differs. Questions are tied to their cards by their clave, not by
 * position, so cards and their editors can outlive a reorder. Replaced parts go through
 * replaceIn(), which keeps one live widget per slot.
 */
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_editor_body.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_drag_handle.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_editor_header.h"
#include "ui/widgets/common/desktop_editor_message.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_section_title.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One segment of the audience selector.
class Segment : public TapSurface
{
public:
    Segment(const QString &label, bool current, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _label(label), _current(current)
    {
        setAccessibleName(label);
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleChecked(current);
        // The current segment gets no action, so a tap on it does not report a value that is
        // already set.
        if (!current)
            setAction(std::move(onTap));
        setFixedHeight(32);
        // Leaves 28 beyond the measured label, 14 on each side of the centred text: a label 60
        // wide gives a segment at least 88 wide.
        setMinimumWidth(int(TextLine::advance(label, AppDesktopText::label()) + 28));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(minimumWidth(), 32); }
    bool isCurrent() const { return _current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset of half a pixel puts the centre of the 1 wide border on pixel centres, so the
        // line stays sharp and is not cut off at the widget's edge.
        shape.addRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (_current) {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        } else {
            paintStateLayer(painter, shape, palette.text);
        }
        const AppTextStyle style = _current ? AppDesktopText::metaStrong() : AppDesktopText::meta();
        painter.setFont(style.font());
        painter.setPen(_current ? palette.text : palette.textMuted);
        painter.drawText(rect(), Qt::AlignCenter, _label);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    bool _current;
};

// "Adultos" and "Niños y adolescentes" on a rounded track 40 high.
class _AudienciaSelector : public QWidget
{
public:
    _AudienciaSelector(bool esInfantojuvenil, std::function<void(bool)> onChanged, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("audiencia-selector"));
        setFixedHeight(40);
        auto *row = new QHBoxLayout(this);
        // Margins of 4 above and below leave 32 of the track's 40, which is the fixed height of a
        // segment.
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(4);
        // Each segment holds its own copy of the callback and reports a fixed value, false for
        // adults and true for children. The selector does not move the mark itself: that happens
        // when rebuildAudience() makes a new selector from the view model.
        auto *adultos = new Segment(QStringLiteral("Adultos"), !esInfantojuvenil, [onChanged] { onChanged(false); });
        adultos->setObjectName(QStringLiteral("audiencia-adultos"));
        auto *ninos = new Segment(QStringLiteral("Niños y adolescentes"), esInfantojuvenil,
                                  [onChanged] { onChanged(true); });
        ninos->setObjectName(QStringLiteral("audiencia-ninos"));
        row->addWidget(adultos);
        row->addWidget(ninos);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 12, 12);
        painter.fillPath(shape, AppPalette::current().surfaceMuted);
    }
};

// The contact data every intake asks, whatever the form.
class _ContactoBox : public QWidget
{
public:
    _ContactoBox()
    {
        setObjectName(QStringLiteral("contacto-box"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(10);
        column->addWidget(new TextLine(QStringLiteral("Datos de contacto · siempre incluidos"),
                                       AppDesktopText::metaStrong(), PaletteRole::text));
        QList<QWidget *> tags;
        // The labels are narrow literals with an accented letter among them, so they are decoded
        // as UTF-8; reading them as Latin-1 would garble \"Teléfono\".
        for (const char *label : {"Nombre y apellido", "Teléfono", "Email"})
            tags.append(new DesktopTag({QString::fromUtf8(label), PaletteRole::textMuted, PaletteRole::surface,
                                        PaletteRole::border}));
        column->addWidget(new WrapRow({tags, 8, 8}));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 12, 12);
        painter.fillPath(shape, AppPalette::current().surfaceMuted);
    }
};

QString tituloDe(const PreguntaDraft &p)
{
    // Trimming serves the test only: a title of nothing but spaces gets the placeholder, while any
    // other title is returned with its spaces as typed.
    return p.pregunta.trimmed().isEmpty() ? QStringLiteral("Pregunta sin título") : p.pregunta;
}

// Makes an empty holder without margins and hands its layout back through the pointer. The holder
// keeps its place in the card while replaceIn() swaps what is inside it. It has no parent yet, so
// the caller has to put it into one.
QWidget *host(QVBoxLayout **layout)
{
    auto *widget = new QWidget;
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Swaps the widget in a slot for a new one. The old widget is hidden at once, so the two are not
// seen together, but deleted later, because the swap may be running inside a tap on that very
// widget. The slot is a QPointer, so a widget destroyed elsewhere reads as null and is skipped.
void replaceIn(QVBoxLayout *layout, QPointer<QWidget> &slot, QWidget *next)
{
    if (slot) {
        layout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    slot = next;
    layout->addWidget(next);
}

} // namespace

FormularioAdmisionEditorDesktop::FormularioAdmisionEditorDesktop(FormularioAdmisionEditorViewModel *viewModel,
                                                                 QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("formulario-admision-editor-desktop"));
    AppButton::Params preview;
    preview.label = QStringLiteral("Vista previa");
    preview.icon = LucideIcons::eye;
    preview.variant = AppButtonVariant::secondary;
    preview.size = AppButtonSize::small;
    preview.onPressed = [this] { core::spawn(_vm->abrirVistaPrevia(), "FormularioAdmisionEditor.vistaPrevia"); };
    auto *previewButton = new AppButton(preview);
    previewButton->setObjectName(QStringLiteral("formulario-vista-previa"));
    AppButton::Params save;
    save.label = QStringLiteral("Guardar");
    save.icon = LucideIcons::check;
    save.size = AppButtonSize::small;
    // Made without an action on purpose: sync() gives it one when saving is possible, and the
    // constructor ends with a call to sync().
    _guardar = new AppButton(save);
    _guardar->setObjectName(QStringLiteral("formulario-guardar"));
    _header = new DesktopEditorHeader(QStringLiteral("Formulario de admisión"), _vm->tituloVisible(),
                                      {previewButton, _guardar});

    _message = new DesktopEditorMessage(QString());
    _message->setObjectName(QStringLiteral("formulario-error"));
    AppButton::Params retry;
    retry.label = QStringLiteral("Reintentar");
    retry.variant = AppButtonVariant::secondary;
    retry.size = AppButtonSize::small;
    retry.onPressed = [this] { core::spawn(_vm->load(), "FormularioAdmisionEditor.reintentar"); };
    _retry = new AppButton(retry);
    _retry->setObjectName(QStringLiteral("formulario-reintentar"));

    _fieldsHost = host(&_fieldsLayout);
    _audienceHost = host(&_audienceLayout);
    _sectionHost = host(&_sectionLayout);

    DesktopReorderableList::Params list;
    // The key follows the question and not its place: a question with clave 7 stays \"pregunta-7\"
    // when it moves from index 2 to index 0.
    list.keyOf = [this](int i) { return QStringLiteral("pregunta-") + QString::number(_vm->preguntas()[i].clave); };
    // `existing` may be null, in which case buildItem() makes a card; otherwise it refreshes the
    // one it is given.
    list.itemBuilder = [this](int i, QWidget *existing) { return buildItem(i, existing); };
    list.onReorder = [this](int from, int to) { _vm->reordenar(from, to); };
    list.gap = 12;
    _list = new DesktopReorderableList(list);
    _list->setObjectName(QStringLiteral("formulario-preguntas"));

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    AppButton::Params add;
    add.label = QStringLiteral("Agregar pregunta");
    add.icon = LucideIcons::plus;
    add.variant = AppButtonVariant::secondary;
    add.size = AppButtonSize::small;
    add.onPressed = [this] { _vm->agregarPregunta(); };
    auto *addButton = new AppButton(add);
    addButton->setObjectName(QStringLiteral("formulario-agregar-pregunta"));
    actionRow->addWidget(addButton);
    actionRow->addStretch(1);
    // Decided once, when the editor is built: a form without an id has nothing to delete and gets
    // no button, which is why sync() tests the pointer before using it.
    if (_vm->formularioId()) {
        _eliminar = new DesktopDangerButton({QStringLiteral("Eliminar formulario"), {}});
        _eliminar->setObjectName(QStringLiteral("formulario-eliminar"));
        actionRow->addWidget(_eliminar);
    }

    // Ctrl+S reaches the view model only while no load, save or delete runs.
    _card = new DesktopEditorCard({_header, _message, _retry, _fieldsHost, _audienceHost, new _ContactoBox,
                                   _sectionHost, _list, actions},
                                  [this] {
                                      if (_vm->puedeGuardar())
                                          core::spawn(_vm->guardar(), "FormularioAdmisionEditor.ctrlS");
                                  });
    _skeleton = new AppSkeleton({false, _card});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_skeleton);
    // The signal reports later changes only, so the direct call below is what first fills the
    // title, the fields, the audience and the questions.
    connect(_vm, &core::BaseViewModel::changed, this, &FormularioAdmisionEditorDesktop::sync);
    sync();
}

void FormularioAdmisionEditorDesktop::sync()
{
    _skeleton->setLoading(_vm->cargandoPrimeraVez());
    _header->titleLine()->setText(_vm->tituloVisible());
    // Saving and deleting hang on the same condition. When it is false, both buttons receive an
    // empty function, which takes away the action from the previous pass, so neither can be
    // started from here while the other runs.
    const bool puede = _vm->puedeGuardar();
    _guardar->setOnPressed(puede ? std::function<void()>([this] {
        core::spawn(_vm->guardar(), "FormularioAdmisionEditor.guardar");
    })
                                 : std::function<void()>());
    if (_eliminar)
        _eliminar->setAction(puede ? std::function<void()>([this] {
            core::spawn(_vm->eliminarFormulario(), "FormularioAdmisionEditor.eliminar");
        })
                                      : std::function<void()>());
    _message->setVisible(_vm->error().has_value());
    _message->setMessage(_vm->error().value_or(QString()));
    // Hidden while the model is busy, so a second load cannot be started from this button while
    // the first is under way.
    _retry->setVisible(_vm->cargaFallida() && !_vm->ocupado());
    // The fields are remade only when the load count moves. Remaking them on each change would
    // replace the field under the user's cursor, since typing goes to the same view model.
    if (_fieldsCargas != _vm->cargas())
        rebuildFields();
    rebuildAudience();
    const QString resumen = _vm->resumenPreguntas();
    // The test for a missing title covers the first call, when an empty summary would equal the
    // still empty _sectionText and nothing would be built.
    if (!_section || resumen != _sectionText) {
        _sectionText = resumen;
        replaceIn(_sectionLayout, _section, new DesktopSectionTitle(QStringLiteral("Preguntas"), resumen));
    }
    _list->setItemCount(int(_vm->preguntas().size()));
}

// The title and description fields, made again after each completed load so
// they show what was loaded ("f-titulo-" and "f-desc-" with the load count).
void FormularioAdmisionEditorDesktop::rebuildFields()
{
    // Recorded before the fields are made, so the next sync() sees equal counts and leaves them
    // alone. The same number goes into the object names, which showModelState() puts together
    // again to find the fields.
    _fieldsCargas = _vm->cargas();
    const QString cargas = QString::number(_fieldsCargas);
    DesktopTextField::Params titulo;
    titulo.initialValue = _vm->titulo();
    titulo.hint = QStringLiteral("Ej.: Admisión general");
    titulo.onChanged = [this](const QString &text) { _vm->setTitulo(text); };
    auto *tituloField = new DesktopTextField(titulo);
    tituloField->setObjectName(QStringLiteral("f-titulo-") + cargas);
    DesktopTextField::Params desc;
    desc.initialValue = _vm->descripcion();
    // Three lines from the start: the kit's multi-line field of one or two
    // lines is shorter than its own editor's smallest height.
    desc.minLines = 3;
    desc.maxLines = 4;
    desc.onChanged = [this](const QString &text) { _vm->setDescripcion(text); };
    auto *descField = new DesktopTextField(desc);
    descField->setObjectName(QStringLiteral("f-desc-") + cargas);
    replaceIn(_fieldsLayout, _fields,
              new DesktopFieldGrid({{new DesktopField(QStringLiteral("Título"), tituloField),
                                     new DesktopField(QStringLiteral("Descripción para el paciente"), descField)},
                                    2, 12, 12, 480, {}}));
}

void FormularioAdmisionEditorDesktop::rebuildAudience()
{
    const bool ninos = _vm->esInfantojuvenil();
    const bool enLink = _vm->enLink();
    // The row carries the two values it was built from as properties, and equal values leave it
    // untouched. This keeps an unrelated change, such as a typed letter, from replacing the switch
    // or the selector while it has the focus.
    if (_audience && _audience->property("ninos").toBool() == ninos && _audience->property("enLink").toBool() == enLink)
        return;
    auto *who = new QWidget;
    auto *whoColumn = new QVBoxLayout(who);
    whoColumn->setContentsMargins(0, 0, 0, 0);
    whoColumn->setSpacing(6);
    whoColumn->addWidget(new TextLine(QStringLiteral("¿Para quién es?"), AppDesktopText::label(), PaletteRole::text));
    whoColumn->addWidget(new _AudienciaSelector(ninos, [this](bool value) { _vm->setEsInfantojuvenil(value); }));
    auto *link = new QWidget;
    auto *linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 0, 0, 4);
    linkRow->setSpacing(10);
    auto *toggle = new AppSwitch({enLink, [this](bool value) { _vm->setEnLink(value); },
                                  QStringLiteral("Usar en mi link de admisión")});
    toggle->setObjectName(QStringLiteral("formulario-en-link"));
    linkRow->addWidget(toggle, 0, Qt::AlignVCenter);
    auto *text = new TextLine(QStringLiteral("Usar en mi link de admisión"), AppDesktopText::body(), PaletteRole::text);
    text->setObjectName(QStringLiteral("formulario-en-link-texto"));
    const QString tooltip = enLink ? QStringLiteral("Es el que ven los pacientes nuevos en tu link")
                                   : QStringLiteral("Hoy tu link usa otro formulario");
    text->setToolTip(tooltip);
    toggle->setToolTip(tooltip);
    linkRow->addWidget(text, 0, Qt::AlignVCenter);
    auto *row = new WrapRow({{who, link}, 24, 12, Qt::AlignBottom});
    // The next call compares against these two, so a further value shown in this row needs a
    // property and a test of its own.
    row->setProperty("ninos", ninos);
    row->setProperty("enLink", enLink);
    replaceIn(_audienceLayout, _audience, row);
}

QWidget *FormularioAdmisionEditorDesktop::buildItem(int i, QWidget *existing)
{
    const PreguntaDraft &p = _vm->preguntas()[i];
    // The view model names one open question by index, so at most one card is expanded at a time.
    const bool expanded = _vm->expandida() == i;
    QList<TextLine::Run> runs;
    if (p.obligatoria)
        runs.append({QStringLiteral(" *"), AppDesktopText::title(), PaletteRole::danger});
    // The cast gives null both for no widget and for one of another type, so either case leads to
    // a new card.
    auto *card = qobject_cast<DesktopCollapsibleCard *>(existing);
    if (!card) {
        auto *body = new QWidget;
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        DesktopCollapsibleCard::Params params;
        params.number = i + 1;
        params.title = tituloDe(p);
        params.titleRuns = runs;
        params.summary = _vm->metaDe(p);
        params.expanded = expanded;
        params.body = body;
        params.dragHandle = new DesktopDragHandle(i);
        card = new DesktopCollapsibleCard(params);
        card->setObjectName(QStringLiteral("pregunta-") + QString::number(p.clave));
    } else {
        // A kept card may have moved, so everything that depends on its position is written again:
        // at index 0 it shows number 1 and its handle drags item 0. Its object name rests on the
        // clave and needs no change.
        card->setNumber(i + 1);
        card->setTitle(tituloDe(p), runs);
        card->setSummary(_vm->metaDe(p));
        card->setExpanded(expanded);
        card->dragHandle()->setIndex(i);
    }
    // Copied out because the toggle callback lives longer than this call. The callback looks up
    // the index when it is pressed, so a card dragged from place 3 to place 1 still opens its own
    // question.
    const int clave = p.clave;
    card->setOnToggle([this, clave] { _vm->toggle(indiceDeClave(*_vm, clave)); });
    // The editor is made when the question is first opened and then kept.
    auto *editor = card->body()->findChild<PreguntaEditorBody *>(QString(), Qt::FindDirectChildrenOnly);
    // A question that was never opened has no editor and costs nothing here. An existing editor is
    // synced even while its card is closed, so it is up to date when the card opens again.
    if (expanded && !editor) {
        editor = new PreguntaEditorBody(_vm, clave, true);
        card->body()->layout()->addWidget(editor);
    } else if (editor) {
        editor->sync();
    }
    return card;
}

// ---- Page -----------------------------------------------------------------------------------------

FormularioAdmisionEditorDesktopPage::FormularioAdmisionEditorDesktopPage(FormularioAdmisionEditorViewModel *viewModel,
                                                                         QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("formulario-admision-editor-desktop-page"));
    auto *headerHost = new QWidget;
    // The header gets a holder of its own above the editor, so sync() can replace it without
    // touching the page's other child.
    _headerLayout = new QVBoxLayout(headerHost);
    _headerLayout->setContentsMargins(0, 0, 0, 0);
    _editor = new FormularioAdmisionEditorDesktop(_vm);
    DesktopPage::Params page;
    page.children = {headerHost, _editor};
    page.maxWidth = 900;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage(page));
    connect(_vm, &core::BaseViewModel::changed, this, &FormularioAdmisionEditorDesktopPage::sync);
    sync();
}

void FormularioAdmisionEditorDesktopPage::sync()
{
    const QString visible = _vm->tituloVisible();
    // The header is rebuilt only when the visible title differs from the one it was made for; the
    // test for a missing header lets the first call through.
    if (_header && visible == _headerFor)
        return;
    _headerFor = visible;
    DesktopPageHeader::Params header;
    header.title = _vm->formularioId() ? QStringLiteral("Editar formulario") : QStringLiteral("Nuevo formulario");
    // The first crumb goes back through the view model, and the last one names the current form
    // and has no action.
    header.breadcrumbs = {{QStringLiteral("Formularios de admisión"), [this] { _vm->goBack(); }}, {visible, {}}};
    auto *next = new DesktopPageHeader(header);
    next->setObjectName(QStringLiteral("formulario-editor-page-header"));
    replaceIn(_headerLayout, _header, next);
}

// Brings the fields in line with the view model when its values changed without a load, as
// rebuildFields() reads them only when it makes the fields. The names carry the load count of the
// fields now in place, so replaced fields still waiting for deletion do not match.
void FormularioAdmisionEditorDesktopPage::showModelState()
{
    const QString cargas = QString::number(_editor->fieldsLoad());
    showTexts(this, {{QStringLiteral("f-titulo-") + cargas, _vm->titulo()},
                     {QStringLiteral("f-desc-") + cargas, _vm->descripcion()}});
    // Reaches the editors of closed cards too, since an editor is kept once made; questions never
    // opened have none and will read the model when they are.
    for (PreguntaEditorBody *body : findChildren<PreguntaEditorBody *>())
        body->showTexts();
}

#include "moc_formulario_admision_editor_desktop.cpp"
