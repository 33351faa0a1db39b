/*
 * Builds the editing controls for one intake-form question and keeps them in step with the view
 * model, which holds the actual data. The question is known by its key, and its position is looked
 * up again at each edit, so moving or removing other questions does not send an edit to the wrong
 * one. Edits go out through callbacks into the view model; sync() brings back the type, switch,
 * button actions and option rows, while showTexts() brings back the texts. The text, description
 * and footer are made once, and only the part that depends on the type is replaced. The question
 * must already be in the view model when its editor is constructed.
 */
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_editor_body.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/model_state_layout.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using models::TipoPregunta;

namespace {

// A sample of the answer field: muted text in a dashed box, not announced.
class _Pista : public QWidget
{
public:
    explicit _Pista(const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pregunta-pista"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 10, 14, 10);
        auto *line = new TextLine(text, AppTextStyles::meta(), PaletteRole::textMuted);
        line->setObjectName(QStringLiteral("pregunta-pista-text"));
        layout->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppPalette::current().borderStrong, 1, Qt::DashLine));
        // A 1-pixel pen is centred on the outline, so the half-pixel inset keeps the whole stroke
        // inside the widget instead of having its outer half clipped.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// The answer style of an option: a square for ticks, a circle otherwise.
class OptionMark : public QWidget
{
public:
    explicit OptionMark(bool square, QWidget *parent = nullptr) : QWidget(parent), _square(square)
    {
        setFixedSize(18, 18);
        setObjectName(square ? QStringLiteral("op-mark-square") : QStringLiteral("op-mark-circle"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppPalette::current().borderStrong, 2));
        // The 2-pixel pen reaches 1 pixel to each side of the outline. In the fixed 18 by 18
        // widget the box runs from 1 to 17, and the stroke then fills exactly 0 to 18.
        const QRectF box = rect().toRectF().adjusted(1, 1, -1, -1);
        if (_square)
            painter.drawRoundedRect(box, 4, 4);
        else
            painter.drawEllipse(box);
    }

private:
    bool _square;
};

// The key becomes the field's object name. showTexts() pairs the same names with the model's
// texts, so a prefix changed here or at a caller has to change there too.
DesktopTextField *textField(const QString &key, const QString &initial, const QString &hint,
                            std::function<void(const QString &)> onChanged, bool number = false,
                            const QString &semantic = {})
{
    DesktopTextField::Params p;
    p.initialValue = initial;
    p.hint = hint;
    p.onChanged = std::move(onChanged);
    p.semanticLabel = semantic;
    if (number)
        p.keyboardType = DesktopTextField::KeyboardType::number;
    auto *field = new DesktopTextField(p);
    field->setObjectName(key);
    return field;
}

// The suffix is joined straight onto the label, so callers pass it with its own leading space.
QWidget *labelled(const QString &label, QWidget *field, const QString &suffix = {})
{
    auto *box = new DesktopField(label + suffix, field);
    return box;
}

} // namespace

// Scans in list order and returns the first match. With keys 7, 3, 9, key 9 gives 2 and key 4
// gives -1, which must not be used to index the list.
int indiceDeClave(const FormularioAdmisionEditorViewModel &viewModel, int clave)
{
    const auto &preguntas = viewModel.preguntas();
    for (int i = 0; i < preguntas.size(); ++i)
        if (preguntas[i].clave == clave)
            return i;
    return -1;
}

// ---- Type picker ------------------------------------------------------------------------------

TipoPreguntaSelect::TipoPreguntaSelect(TipoPregunta tipo, std::function<void(TipoPregunta)> onChanged,
                                       QWidget *parent)
    : AppSelect(parent)
{
    // Each entry carries its type as item data, so setTipo() and the callback work by type and do
    // not depend on the order or wording of the entries.
    for (TipoPregunta t : models::allTiposPregunta())
        addItem(models::tipoPreguntaLabel(t), int(t));
    setTipo(tipo);
    // QComboBox emits activated for a user's choice, even when the current entry is picked again,
    // so onChanged may receive the type the question already has.
    connect(this, &QComboBox::activated, this, [this, onChanged](int index) {
        if (_setting || index < 0)
            return;
        onChanged(TipoPregunta(itemData(index).toInt()));
    });
}

// Shows a type without reporting it as a choice. The flag is up while the index changes, so a
// selection set by sync() cannot come back through onChanged as an edit.
void TipoPreguntaSelect::setTipo(TipoPregunta tipo)
{
    _setting = true;
    setCurrentIndex(findData(int(tipo)));
    _setting = false;
    update();
}

// Decides by the type in the item data, so only the closed field's text is shortened and the entry
// keeps its full label.
QString TipoPreguntaSelect::shownText() const
{
    const TipoPregunta tipo = TipoPregunta(currentData().toInt());
    return tipo == TipoPregunta::casillas ? QStringLiteral("Casillas") : currentText();
}

// ---- The question's editor ----------------------------------------------------------------------

PreguntaEditorBody::PreguntaEditorBody(FormularioAdmisionEditorViewModel *viewModel, int clave, bool desktop,
                                       QWidget *parent)
    : QWidget(parent), _vm(viewModel), _clave(clave), _desktop(desktop)
{
    setObjectName(QStringLiteral("pregunta-editor-") + QString::number(clave));
    const int i = index();
    // This reference is only for filling the fields during construction. The callbacks below
    // capture the editor instead and look the question up again, because the view model's list can
    // change after this.
    const PreguntaDraft &p = _vm->preguntas()[i];
    const QString k = QString::number(clave);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);

    // index() runs when the text changes, not now. If the question was third when built and has
    // since moved up one, the text goes to index 1 and not to 2.
    auto *pregunta = textField(QStringLiteral("q-") + k, p.pregunta, QStringLiteral("Escribe la pregunta"),
                               [this](const QString &text) { _vm->setPregunta(index(), text); });
    _tipo = new TipoPreguntaSelect(p.tipo, [this](TipoPregunta tipo) { _vm->setTipo(index(), tipo); });
    _tipo->setObjectName(QStringLiteral("tipo-") + k);
    _column->addWidget(new DesktopFieldGrid({{labelled(QStringLiteral("Pregunta"), pregunta),
                                              labelled(QStringLiteral("Tipo de respuesta"), _tipo)},
                                             2, 12, 12, 440, {2, 1}}));
    auto *descripcion = textField(QStringLiteral("qd-") + k, p.descripcion,
                                  QStringLiteral("Ayuda o aclaración para el paciente"),
                                  [this](const QString &text) { _vm->setPreguntaDescripcion(index(), text); });
    _column->addWidget(labelled(desktop ? QStringLiteral("Descripción") : QStringLiteral("Descripción"), descripcion,
                                QStringLiteral(" (opcional)")));

    // Footer: "Agregar opción" at the left on desktop, the switch and the buttons at the right.
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("pregunta-footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    AppButton::Params add;
    add.label = QStringLiteral("Agregar opción");
    add.icon = LucideIcons::plus;
    add.variant = AppButtonVariant::text;
    add.size = AppButtonSize::small;
    add.onPressed = [this] { _vm->agregarOpcion(index()); };
    auto *addButton = new AppButton(add);
    addButton->setObjectName(QStringLiteral("agregar-opcion-") + k);
    _addOption = addButton;
    // On desktop the button lives in the footer, which outlasts rebuilds of the options, and
    // sync() hides it for types without options. The compact layout gets its own button from
    // buildOpciones(), under the option rows.
    if (desktop)
        row->addWidget(addButton);
    row->addStretch(1);
    // The label sits on the switch's middle.
    row->addWidget(new TextLine(QStringLiteral("Obligatoria"), AppDesktopText::label(), PaletteRole::text), 0,
                   Qt::AlignVCenter);
    _obligatoria = new AppSwitch({p.obligatoria, [this](bool value) { _vm->toggleObligatoria(index(), value); },
                                  QStringLiteral("Pregunta obligatoria")});
    _obligatoria->setObjectName(QStringLiteral("obligatoria-") + k);
    row->addWidget(_obligatoria, 0, Qt::AlignVCenter);
    auto *divider = new QWidget;
    divider->setFixedSize(1, 24);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppPalette::current().border.name()));
    row->addWidget(divider);
    // The four buttons start with empty actions. The sync() at the end of the constructor sets
    // them, since which ones apply depends on the question's position and on how many questions
    // there are.
    _up = new DesktopIconButton({LucideIcons::arrowUp, QStringLiteral("Subir pregunta"), {}});
    _down = new DesktopIconButton({LucideIcons::arrowDown, QStringLiteral("Bajar pregunta"), {}});
    _duplicate = new DesktopIconButton({LucideIcons::copy, QStringLiteral("Duplicar pregunta"), {}});
    _delete = new DesktopIconButton({LucideIcons::trash2, QStringLiteral("Eliminar pregunta"), {}, PaletteRole::danger});
    _up->setObjectName(QStringLiteral("subir-") + k);
    _down->setObjectName(QStringLiteral("bajar-") + k);
    _duplicate->setObjectName(QStringLiteral("duplicar-") + k);
    _delete->setObjectName(QStringLiteral("eliminar-pregunta-") + k);
    for (QWidget *button : {static_cast<QWidget *>(_up), static_cast<QWidget *>(_down),
                            static_cast<QWidget *>(_duplicate), static_cast<QWidget *>(_delete)})
        row->addWidget(button);
    _column->addWidget(footer);
    // This call cannot be left to sync(). The remembered state starts as textoCorto with no
    // options, so for a question that is just that, sync() would see no difference and the sample
    // would never be built. sync() comes last because it uses the picker, the switch and all the
    // footer buttons.
    rebuildTypePart();
    sync();
}

int PreguntaEditorBody::index() const
{
    return indiceDeClave(*_vm, _clave);
}

// Texts of existing fields are left alone here, so a sync while the user is typing does not
// overwrite the field or move its cursor. showTexts() is the call that refreshes them.
void PreguntaEditorBody::sync()
{
    const int i = index();
    // The question may have been removed while its editor still exists; the controls then stay as
    // they are.
    if (i < 0)
        return;
    const PreguntaDraft &p = _vm->preguntas()[i];
    QList<int> opciones;
    for (const OpcionDraft &o : p.opciones)
        opciones.append(o.clave);
    // Option keys are compared in order, and their texts are not. Going from keys 4, 5 to 4, 5, 6
    // or to 5, 4 rebuilds the rows, while typing into option 5 leaves them, and the field in use,
    // in place.
    if (p.tipo != _builtTipo || opciones != _builtOpciones)
        rebuildTypePart();
    _tipo->setTipo(p.tipo);
    _obligatoria->setValue(p.obligatoria);
    _addOption->setVisible(_desktop && esTipoConOpciones(p.tipo));
    const int count = int(_vm->preguntas().size());
    // An empty function takes the action away at the ends of the list. With three questions, index
    // 0 cannot move up, index 2 cannot move down, and index 1 can do both, so the view model is
    // not asked to move a question past either end.
    _up->setOnPressed(i > 0 ? std::function<void()>([this] { _vm->mover(index(), -1); }) : std::function<void()>());
    _down->setOnPressed(i < count - 1 ? std::function<void()>([this] { _vm->mover(index(), +1); })
                                      : std::function<void()>());
    _duplicate->setOnPressed([this] { _vm->duplicar(index()); });
    // The last remaining question gets no delete action, so this button cannot empty the form.
    _delete->setOnPressed(count > 1 ? std::function<void()>([this] { _vm->eliminar(index()); })
                                    : std::function<void()>());
}

// Replaces the controls that depend on the type. The question must exist: the constructor relies
// on its precondition, and sync() has checked the index before calling.
void PreguntaEditorBody::rebuildTypePart()
{
    const PreguntaDraft &p = _vm->preguntas()[index()];
    // Remember what this part is built for, so that the next sync() compares against it and leaves
    // the part alone until the type or the option keys differ.
    _builtTipo = p.tipo;
    _builtOpciones.clear();
    for (const OpcionDraft &o : p.opciones)
        _builtOpciones.append(o.clave);
    if (_typePart) {
        _column->removeWidget(_typePart);
        // Taking a widget out of a layout does not hide it, and deleteLater() waits for the event
        // loop, so without this the old part would stay visible along with the new one until then.
        _typePart->hide();
        _typePart->deleteLater(); // a click on one of its buttons may be running
    }
    QWidget *part = nullptr;
    // Three cases: option rows for types with options, bounds for numero and escala, and a sample
    // of the answer for the rest.
    if (esTipoConOpciones(p.tipo))
        part = buildOpciones(p);
    else if (p.tipo == TipoPregunta::numero || p.tipo == TipoPregunta::escala)
        part = buildRango(p);
    else
        part = new _Pista(models::pistaRespuesta(p.tipo));
    _typePart = part;
    // The column holds the text and type grid at 0 and the description at 1, so position 2 puts
    // the part between the description and the footer. Another widget added above means changing
    // this number.
    _column->insertWidget(2, part);
}

// Makes one row per option in the model's order. The spoken numbers count from 1 and are fixed
// when built; they stay right because a change in the option keys makes sync() build all the rows
// again.
QWidget *PreguntaEditorBody::buildOpciones(const PreguntaDraft &p)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("opciones-") + QString::number(_clave));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextLine(QStringLiteral("Opciones"), AppDesktopText::metaStrong(), PaletteRole::text));
    QList<QWidget *> rows;
    for (int j = 0; j < p.opciones.size(); ++j) {
        const OpcionDraft &o = p.opciones[j];
        // The key is copied because the callbacks outlive this loop, and the reference to the
        // option may not survive a change of the list.
        const int opcionClave = o.clave;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("op-") + QString::number(opcionClave));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new OptionMark(p.tipo == TipoPregunta::casillas));
        // Options are found by key when typed into, so a removal before them does not misdirect the text.
        const auto opcionIndex = [this, opcionClave] {
            // Both positions are looked up at the time of the edit. With option keys 4, 7, 9, the
            // field of 9 finds index 2; once 4 is gone it finds 1.
            const int i = index();
            const auto &opciones = _vm->preguntas()[i].opciones;
            for (int k = 0; k < opciones.size(); ++k)
                if (opciones[k].clave == opcionClave)
                    return k;
            return -1;
        };
        DesktopTextField::Params field;
        field.initialValue = o.texto;
        field.hint = QStringLiteral("Opción");
        field.compact = true;
        field.semanticLabel = QStringLiteral("Opción %1").arg(j + 1);
        field.onChanged = [this, opcionIndex](const QString &text) { _vm->setOpcion(index(), opcionIndex(), text); };
        auto *text = new DesktopTextField(field);
        text->setObjectName(QStringLiteral("op-text-") + QString::number(opcionClave));
        h->addWidget(text, 1);
        auto *remove = new DesktopIconButton({LucideIcons::x, QStringLiteral("Quitar opción %1").arg(j + 1),
                                              [this, opcionIndex] { _vm->quitarOpcion(index(), opcionIndex()); }});
        remove->setObjectName(QStringLiteral("quitar-op-") + QString::number(opcionClave));
        h->addWidget(remove);
        rows.append(row);
    }
    // Desktop hands the rows to a grid, while compact stacks them and ends with its own add
    // button, which is made again with each rebuild of this part.
    if (_desktop) {
        column->addWidget(new DesktopFieldGrid({rows, 2, 12, 8, 520, {}}));
    } else {
        for (QWidget *row : rows)
            column->addWidget(row);
        AppButton::Params add;
        add.label = QStringLiteral("Agregar opción");
        add.icon = LucideIcons::plus;
        add.variant = AppButtonVariant::text;
        add.size = AppButtonSize::small;
        add.onPressed = [this] { _vm->agregarOpcion(index()); };
        auto *button = new AppButton(add);
        button->setObjectName(QStringLiteral("agregar-opcion-compact-") + QString::number(_clave));
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    return box;
}

// Collects the model's texts under the object names given to the fields and leaves it to
// ModelStateLayout to put them in. It changes neither the type part nor the buttons, which are the
// business of sync().
void PreguntaEditorBody::showTexts()
{
    const int i = index();
    if (i < 0)
        return;
    const PreguntaDraft &p = _vm->preguntas()[i];
    const QString k = QString::number(_clave);
    // The test is for a value being present, not for it being nonzero: a bound of 0 is shown as
    // "0", and only a missing bound gives an empty text.
    const auto bound = [](const std::optional<int> &value) { return value ? QString::number(*value) : QString(); };
    // The list is the same for all types, although the min and max fields exist only for numero
    // and escala, and the emin and emax fields only for escala.
    QList<QPair<QString, QString>> values{{QStringLiteral("q-") + k, p.pregunta},
                                          {QStringLiteral("qd-") + k, p.descripcion},
                                          {QStringLiteral("min-") + k, bound(p.minimo)},
                                          {QStringLiteral("max-") + k, bound(p.maximo)},
                                          {QStringLiteral("emin-") + k, p.etiquetaMinimo},
                                          {QStringLiteral("emax-") + k, p.etiquetaMaximo}};
    for (const auto &opcion : p.opciones)
        values.append({QStringLiteral("op-text-") + QString::number(opcion.clave), opcion.texto});
    ModelStateLayout::showTexts(this, values);
}

// Gives two fields for numero and four for escala, which also has a text for each end of the
// scale.
QWidget *PreguntaEditorBody::buildRango(const PreguntaDraft &p)
{
    const bool escala = p.tipo == TipoPregunta::escala;
    const QString k = QString::number(_clave);
    const auto bound = [](const std::optional<int> &value) { return value ? QString::number(*value) : QString(); };
    // The typed text goes to the view model as it is, without being turned into a number here. The
    // 1 and 5 of a scale are only hints: a missing bound still leaves the field itself empty.
    auto *minimo = textField(QStringLiteral("min-") + k, bound(p.minimo),
                             escala ? QStringLiteral("1") : QStringLiteral("Opcional"),
                             [this](const QString &text) { _vm->setMinimo(index(), text); }, true);
    auto *maximo = textField(QStringLiteral("max-") + k, bound(p.maximo),
                             escala ? QStringLiteral("5") : QStringLiteral("Opcional"),
                             [this](const QString &text) { _vm->setMaximo(index(), text); }, true);
    QList<QWidget *> fields = {labelled(QStringLiteral("Mínimo"), minimo), labelled(QStringLiteral("Máximo"), maximo)};
    if (escala) {
        auto *bajo = textField(QStringLiteral("emin-") + k, p.etiquetaMinimo, QStringLiteral("Poco"),
                               [this](const QString &text) { _vm->setEtiquetaMinimo(index(), text); });
        auto *alto = textField(QStringLiteral("emax-") + k, p.etiquetaMaximo, QStringLiteral("Mucho"),
                               [this](const QString &text) { _vm->setEtiquetaMaximo(index(), text); });
        fields.append(labelled(QStringLiteral("Etiqueta mínimo"), bajo, QStringLiteral(" (opcional)")));
        fields.append(labelled(QStringLiteral("Etiqueta máximo"), alto, QStringLiteral(" (opcional)")));
    }
    auto *grid = new DesktopFieldGrid({fields, 2, 12, 12, 360, {}});
    grid->setObjectName(QStringLiteral("rango-") + k);
    return grid;
}

#include "moc_pregunta_editor_body.cpp"
