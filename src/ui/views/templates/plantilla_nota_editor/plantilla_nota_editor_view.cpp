/*
 * Builds the note-template editor on screen and keeps its compact page in step with one view
 * model. The outer view creates the view model, picks the embedded or stand-alone layout, and
 * starts the load once the layout is in place. On the compact page user input goes to the view
 * model's setters and tasks, and its change signal comes back to a single sync pass. That pass
 * refills keyed slots and collects one card per section, so widgets whose key is unchanged can
 * stay, along with the text being typed in them. Section callbacks look their section up by id
 * when they run, because positions shift under cards that are kept.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_desktop.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_vista_previa_sheet.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Spanish needs the singular for exactly one: 1 gives "1 sección", while 0 gives "0 secciones" and
// 4 gives "4 secciones".
QString cuenta(int n)
{
    return n == 1 ? QStringLiteral("1 sección") : QString::number(n) + QStringLiteral(" secciones");
}

// The small round badge with a section's position.
class Badge final : public QWidget
{
public:
    explicit Badge(const QString &text, QWidget *parent = nullptr) : QWidget(parent), _text(text)
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle is filled without an outline. The pen has to be set again further down,
        // because drawText() draws with the pen and would show nothing with Qt::NoPen.
        painter.setPen(Qt::NoPen);
        // Colours are resolved at each paint and not stored, so a repaint uses whatever the
        // palette gives at that moment.
        painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
        painter.drawEllipse(rect());
        painter.setPen(ThemeColor(PaletteRole::primary).resolve());
        QFont font = AppTextStyles::label().font();
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// The header of a compact section card: it opens and closes the card.
class SeccionHeader final : public TapSurface
{
public:
    // Lays out badge, title and chevron in one row. The position, title and chevron are fixed at
    // construction, so a moved, opened or closed section needs a new header; seccionCard() makes
    // one whenever the card's key changes.
    SeccionHeader(int posicion, const QString &titulo, bool abierta, std::function<void()> onTap)
        : TapSurface(TapSurface::WithoutAction::inert)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new Badge(QString::number(posicion)));
        title = new TextLine(titulo, AppTextStyles::titleSm(), PaletteRole::text);
        title->setObjectName(QStringLiteral("plantilla-seccion-titulo"));
        title->setMaxLines(1);
        title->setElide(true);
        // With an ignored width the title does not ask for room for its full text. A long name is
        // cut with an ellipsis inside the stretch the row gives it, and cannot push the chevron
        // out or widen the card.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        auto *chevron = new TextLine(abierta ? QStringLiteral("▲") : QStringLiteral("▼"), AppTextStyles::meta(),
                                     PaletteRole::textMuted);
        row->addWidget(chevron);
        // The tap action is handed over last, when the row is complete.
        setAction(std::move(onTap));
    }

    TextLine *title;
};

} // namespace

// Takes either the id of an own template or the number of a standard style, and passes both on
// unchanged. The view model is a child of this view and is created in the initialiser list,
// because both layout branches below need it.
PlantillaNotaEditorView::PlantillaNotaEditorView(std::optional<QString> plantillaId,
                                                 std::optional<int> estiloEstandar, bool embebido,
                                                 PlantillaNotaEditorViewModel::Callbacks callbacks, QWidget *parent)
    : QWidget(parent),
      _vm(new PlantillaNotaEditorViewModel(std::move(plantillaId), estiloEstandar, std::move(callbacks), this))
{
    setObjectName(QStringLiteral("plantilla-nota-editor-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (embebido) {
        // Embedded beside the list there is only the desktop form, so no layout host is needed to
        // choose between pages.
        layout->addWidget(new PlantillaNotaEditorDesktop(_vm));
    } else {
        // The builders capture this local pointer and not the view. Both pages get the same view
        // model, so the draft lives outside either page and does not depend on which one is
        // showing.
        PlantillaNotaEditorViewModel *vm = _vm;
        layout->addWidget(new LayoutHost([vm] { return new PlantillaNotaEditorCompact(vm); },
                                         [vm] { return new PlantillaNotaEditorDesktopPage(vm); }));
        // On its own page F5 reads the template again; beside the list the
        // list's page has the key.
        bindReloadKey(this, _vm);
    }
    // Loading starts only after the layout has been added, so the changes it brings find their
    // place on screen already set up.
    _vm->load();
}

// The body runs before QWidget's destructor deletes the children, so the view model still exists
// here and can be told to stop before it is destroyed.
PlantillaNotaEditorView::~PlantillaNotaEditorView()
{
    _vm->dispose();
}

// Creates the permanent frame of the page once: empty slots, the hint card, the bottom bar and the
// screen. Nothing here depends on the template; sync() fills the slots and gives the screen its
// children.
PlantillaNotaEditorCompact::PlantillaNotaEditorCompact(PlantillaNotaEditorViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("plantilla-editor-compact"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _topBar = new WidgetSlot(QStringLiteral("plantilla-editor-top"));
    _mensaje = new WidgetSlot(QStringLiteral("plantilla-editor-mensaje"));
    _campos = new WidgetSlot(QStringLiteral("plantilla-editor-campos"));
    _predeterminada = new WidgetSlot(QStringLiteral("plantilla-editor-predeterminada"));
    auto *hintText = new TextLine(QStringLiteral("El nombre y la explicación de cada sección definen qué incluir al "
                                                 "redactar. Cuanto más concreta, mejor la nota."),
                                  AppTextStyles::meta(), PaletteRole::ai);
    // The hint reads nothing from the model, so it is a plain card and not a slot, and sync() only
    // places it in the list.
    _hint = new AppCard({.child = hintText, .backgroundColor = ThemeColor(PaletteRole::aiSoft),
                         .borderColor = ThemeColor(PaletteRole::aiSoft)});
    _seccionesTitulo = new WidgetSlot(QStringLiteral("plantilla-editor-secciones-titulo"));
    _acciones = new WidgetSlot(QStringLiteral("plantilla-editor-acciones"));
    _bottomActions = new WidgetSlot(QStringLiteral("plantilla-editor-bottom"));
    _bottomBar = new StickyBottomBar({.children = {_bottomActions}});
    // The screen starts without children because the section cards are not known yet. Spacing,
    // padding and bottom bar are set only here; sync() keeps them by editing a copy of these
    // parameters.
    _screen = new AppScreen({.children = {}, .spacing = 14, .topPadding = 12, .bottomBar = _bottomBar});
    layout->addWidget(_screen);
    // Connected before the first sync(), so no later change of the view model is missed.
    connect(_vm, &core::BaseViewModel::changed, this, &PlantillaNotaEditorCompact::sync);
    // A read again that failed over the fields: said over the top of the
    // page, where it moves nothing (not in the message line); the fields
    // stay as they were.
    ReloadFailedBar::following(_vm, _mensaje, QStringLiteral("plantilla-editor-recarga"), false,
                               {.failed = [vm = _vm] { return vm->recargaFallida(); },
                                .message = [vm = _vm] { return vm->mensaje().value_or(QString()); },
                                .detail = [vm = _vm] { return vm->detalleRecargaFallida(); }});
    // The signal reports later changes only, so the first picture has to be drawn by hand.
    sync();
}

// Brings the whole page in line with the view model, and may run any number of times. Each slot
// gets a key made of the state its content depends on, and a builder for that content. The
// builders capture the locals of this method by reference, so they are only valid during the call.
// Callbacks that stay inside the widgets capture just `this` and ask the view model again when
// they run; a captured local would be gone by then.
void PlantillaNotaEditorCompact::sync()
{
    const bool estandar = _vm->esEstandar();
    const bool editable = _vm->editable();
    _topBar->fillFor(_vm->titulo() + QString::number(estandar) + QString::number(_vm->puedeEliminar()) +
                         QString::number(_vm->muestraEliminar()),
                     [&]() -> QWidget * {
                         AppTopBar::Params bar;
                         bar.onLeading = [this] { _vm->goBack(); };
                         bar.leadingIcon = LucideIcons::chevronLeft;
                         bar.leadingLabel = QStringLiteral("Volver");
                         // A standard template is not edited here, so its own name is the heading;
                         // in the other cases the heading is fixed and does not follow the name
                         // being typed.
                         auto *title = new TextLine(estandar ? _vm->nombre() : QStringLiteral("Editar plantilla"),
                                                    AppTextStyles::title(), PaletteRole::text);
                         title->setObjectName(QStringLiteral("plantilla-editor-titulo"));
                         title->setMaxLines(1);
                         title->setElide(true);
                         title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                         bar.middle = title;
                         if (_vm->muestraEliminar()) {
                             // Showing the button and allowing the deletion are two separate
                             // questions to the view model. When the button is shown but deletion
                             // is not allowed, the callback stays empty and a tap has nothing to
                             // run. Both answers are part of the slot's key.
                             std::function<void()> onDelete;
                             if (_vm->puedeEliminar())
                                 onDelete = [this] {
                                     core::spawn(_vm->eliminar(), "PlantillaNotaEditorCompact.eliminar");
                                 };
                             auto *eliminar = new CircleIconButton(
                                 {.icon = LucideIcons::trash2, .label = QStringLiteral("Eliminar"), .onTap = onDelete});
                             eliminar->setObjectName(QStringLiteral("plantilla-editor-eliminar"));
                             eliminar->setToolTip(QStringLiteral("Eliminar"));
                             bar.trailing = eliminar;
                         }
                         return new AppTopBar(bar);
                     });
    const std::optional<QString> mensaje = _vm->mensajeEnLinea();
    // Retrying is only offered together with a message, since the button sits below the message
    // line and has no place of its own.
    const bool reintentar = mensaje && _vm->ofreceReintentar();
    // The key is the message followed by the retry flag, so the same text with and without the
    // button counts as different content. Without a message the key is just "0" and the builder
    // returns null, which leaves the line empty.
    _mensaje->fillFor(mensaje.value_or(QString()) + QString::number(reintentar),
                      [&]() -> QWidget * {
                          if (!mensaje)
                              return nullptr;
                          auto *box = new QWidget;
                          auto *column = new QVBoxLayout(box);
                          column->setContentsMargins(0, 0, 0, 0);
                          auto *line = new TextLine(*mensaje, AppTextStyles::meta(), PaletteRole::danger);
                          line->setObjectName(QStringLiteral("plantilla-editor-mensaje-texto"));
                          column->addWidget(line);
                          if (reintentar) {
                              auto *retry = new AppButton({.label = QStringLiteral("Reintentar"),
                                                           .onPressed =
                                                               [this] {
                                                                   core::spawn(_vm->reload(),
                                                                               "PlantillaNotaEditorCompact.reintentar");
                                                               },
                                                           .variant = AppButtonVariant::secondary,
                                                           .size = AppButtonSize::small});
                              retry->setObjectName(QStringLiteral("plantilla-editor-reintentar"));
                              column->addWidget(retry, 0, Qt::AlignLeft);
                          }
                          return box;
                      });
    // The key holds the revision and whether the fields are editable, but not the texts. Putting
    // the texts in the key would make new fields at each keystroke and lose the cursor;
    // showModelState() is the way to write the model's texts into fields that already exist.
    _campos->fillFor(QString::number(_vm->revision()) + QString::number(editable), [&]() -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        AppTextArea::Params nombre;
        nombre.label = QStringLiteral("Nombre de la plantilla");
        nombre.initialValue = _vm->nombre();
        // A read-only field gets no change callback and its editor is disabled as well, so nothing
        // can reach setNombre() from it. The second field follows the same rule.
        if (editable)
            nombre.onChanged = [this](const QString &text) { _vm->setNombre(text); };
        auto *nombreArea = new AppTextArea(nombre);
        nombreArea->setObjectName(QStringLiteral("plantilla-editor-nombre"));
        nombreArea->editor()->setEnabled(editable);
        AppTextArea::Params cuando;
        cuando.label = QStringLiteral("Cuándo usarla (opcional)");
        cuando.initialValue = _vm->cuandoUsarla();
        cuando.minLines = 2;
        cuando.maxLines = 3;
        if (editable)
            cuando.onChanged = [this](const QString &text) { _vm->setCuando(text); };
        auto *cuandoArea = new AppTextArea(cuando);
        cuandoArea->setObjectName(QStringLiteral("plantilla-editor-cuando"));
        cuandoArea->editor()->setEnabled(editable);
        column->addWidget(nombreArea);
        column->addWidget(cuandoArea);
        return box;
    });
    // The key is three digits: standard, default, editable. An own editable template that is the
    // default gives "011"; switching it off gives "001" and so a new card with the switch in its
    // new position.
    _predeterminada->fillFor(QString::number(estandar) + QString::number(_vm->predeterminada()) +
                                 QString::number(editable),
                             [&]() -> QWidget * {
                                 auto *row = new QWidget;
                                 auto *layout = new QHBoxLayout(row);
                                 layout->setContentsMargins(0, 0, 0, 0);
                                 auto *texts = new QVBoxLayout;
                                 texts->setSpacing(2);
                                 texts->addWidget(new TextLine(QStringLiteral("Predeterminada"),
                                                               AppTextStyles::titleSm(), PaletteRole::text));
                                 texts->addWidget(new TextLine(QStringLiteral("Se aplica a los pacientes nuevos"),
                                                               AppTextStyles::meta(), PaletteRole::textMuted));
                                 layout->addLayout(texts, 1);
                                 QWidget *control = nullptr;
                                 // The two kinds of template set the default differently. For a
                                 // standard one the button calls the server at once, because there
                                 // is no draft to save. For an own one the switch only changes the
                                 // draft, and the value travels with the next save.
                                 if (estandar) {
                                     std::function<void()> usar;
                                     // Once the template is the default there is nothing left to
                                     // do, so the button keeps its place as a label with an empty
                                     // action.
                                     if (!_vm->predeterminada())
                                         usar = [this] {
                                             core::spawn(_vm->usarPredeterminada(),
                                                         "PlantillaNotaEditorCompact.usarPredeterminada");
                                         };
                                     control = new AppButton(
                                         {.label = _vm->predeterminada() ? QStringLiteral("Predeterminada")
                                                                         : QStringLiteral("Usar"),
                                          .onPressed = usar,
                                          .variant = AppButtonVariant::secondary,
                                          .size = AppButtonSize::small});
                                 } else {
                                     std::function<void(bool)> onChanged;
                                     if (editable)
                                         onChanged = [this](bool value) { _vm->setPredeterminada(value); };
                                     control = new AppSwitch({.value = _vm->predeterminada(),
                                                              .onChanged = onChanged,
                                                              .label = QStringLiteral("Predeterminada")});
                                 }
                                 // Button and switch share one object name, so the control can be
                                 // found without knowing which kind of template is open.
                                 control->setObjectName(QStringLiteral("plantilla-editor-predeterminada-control"));
                                 layout->addWidget(control, 0, Qt::AlignVCenter);
                                 return new AppCard({.child = row});
                             });
    const int count = int(_vm->secciones().size());
    // The count is the only thing the title shows, so it is the whole key; renaming or moving a
    // section leaves the title alone.
    _seccionesTitulo->fillFor(QString::number(count), [&]() -> QWidget * {
        return new SectionHeader({.title = QStringLiteral("Secciones"), .trailingText = cuenta(count)});
    });

    // Section cards by id: a card is made again only when its section is new
    // or changed between read-only and editable; otherwise it keeps its fields.
    QList<QWidget *> children{_topBar, _mensaje, _campos, _predeterminada, _hint, _seccionesTitulo};
    // Ids of the sections that exist now, used below to find cards whose section is gone.
    QSet<int> vivos;
    for (int i = 0; i < count; ++i) {
        const SeccionDraft &seccion = _vm->secciones()[i];
        vivos.insert(seccion.id);
        children.append(seccionCard(i));
    }
    // Forgets the cards of removed sections. Ids are not handed out twice, and a load gives all
    // sections new ones, so without this the two hashes would grow with entries nobody asks for
    // again.
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (!vivos.contains(it.key())) {
            // The key entry goes first because it.key() can no longer be read after the erase.
            // erase() returns the next entry, which is why the loop only steps forward itself in
            // the other branch.
            _cardKeys.remove(it.key());
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    _acciones->fillFor(QString::number(estandar) + QString::number(editable) + QString::number(count < 10),
                       [&]() -> QWidget * {
                           // A standard template cannot take new sections, so its one action is to
                           // turn it into an editable copy.
                           if (estandar) {
                               auto *duplicar = new AppButton({.label = QStringLiteral("Duplicar y editar"),
                                                               .onPressed = [this] { _vm->duplicar(); },
                                                               .variant = AppButtonVariant::secondary,
                                                               .fullWidth = true});
                               duplicar->setObjectName(QStringLiteral("plantilla-editor-duplicar"));
                               return duplicar;
                           }
                           // The button disappears at the same limit that agregar() enforces, so
                           // the user is not offered a tap that would do nothing.
                           if (!editable || count >= PlantillaNotaEditorViewModel::kMaxSecciones)
                               return nullptr;
                           auto *agregar = new AppButton({.label = QStringLiteral("Agregar sección"),
                                                          .onPressed = [this] { _vm->agregar(); },
                                                          .icon = LucideIcons::plus,
                                                          .variant = AppButtonVariant::text,
                                                          .fullWidth = true});
                           agregar->setObjectName(QStringLiteral("plantilla-editor-agregar"));
                           return agregar;
                       });
    children.append(_acciones);
    // Bottom actions depend on the kind of template, on whether saving is possible and on whether
    // the load is still pending. The texts are not in the key, so typing makes new buttons only
    // when it changes one of these answers.
    _bottomActions->fillFor(QString::number(estandar) + QString::number(_vm->puedeGuardar()) +
                                QString::number(_vm->esperaCarga()),
                            [&]() -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *preview = new AppButton({.label = QStringLiteral("Vista previa"),
                                       .onPressed =
                                           [this] {
                                               // Title and sections are read at the moment of the
                                               // tap, not when the button is made, so the preview
                                               // shows the current draft including unsaved edits.
                                               PlantillaNotaVistaPreviaSheet::abrir(_vm->tituloVistaPrevia(),
                                                                                    _vm->vistaPrevia());
                                           },
                                       .variant = AppButtonVariant::secondary,
                                       .fullWidth = true});
        preview->setObjectName(QStringLiteral("plantilla-editor-vista-previa"));
        column->addWidget(preview);
        // A stored template not read yet offers nothing to save.
        if (!estandar && !_vm->esperaCarga()) {
            // While the draft cannot be saved the button stays visible with an empty action, so
            // the bar keeps its height when saving becomes possible.
            std::function<void()> onSave;
            if (_vm->puedeGuardar())
                onSave = [this] { core::spawn(_vm->guardar(), "PlantillaNotaEditorCompact.guardar"); };
            auto *guardar = new AppButton({.label = QStringLiteral("Guardar"), .onPressed = onSave, .fullWidth = true});
            guardar->setObjectName(QStringLiteral("plantilla-editor-guardar"));
            column->addWidget(guardar);
        }
        return box;
    });

    // Works on a copy of the current parameters and replaces only the children; a fresh Params
    // would drop the spacing, the padding and the bottom bar.
    AppScreen::Params params = _screen->params();
    params.children = children;
    _screen->setParams(params);
}

// Returns the card for the section at this index, which must be valid. There are three outcomes:
// the existing card when its key is unchanged; a new card around the old fields when only
// position, count or open state changed; or a card with new fields when there is none yet or
// editability changed. In the last two cases the hashes are updated for the next pass.
QWidget *PlantillaNotaEditorCompact::seccionCard(int index)
{
    const QList<SeccionDraft> &secciones = _vm->secciones();
    const SeccionDraft &seccion = secciones[index];
    const int count = int(secciones.size());
    const bool editable = _vm->editable();
    const int id = seccion.id;
    // The key is index, count, then the editable and open flags: the first of three sections,
    // editable and open, gives "0/3/11". The count belongs in it because adding a fourth section
    // gives the third one a working "Bajar", and going from one section to two makes "Eliminar"
    // available.
    const QString key = QString::number(index) + QLatin1Char('/') + QString::number(count) + QLatin1Char('/') +
        QString::number(editable) + QString::number(seccion.expandida);
    // A reference to the hash entry, created empty if the id is new; the assignment near the end
    // writes through it. Nothing may be inserted into _cards in between, since that could move the
    // entry. The QPointer turns null if the card is deleted elsewhere, and the card is then simply
    // made again.
    QPointer<QWidget> &card = _cards[id];
    // Fields are kept across moves; the header and the controls follow the position.
    QPointer<QWidget> fields = card ? card->findChild<QWidget *>(QStringLiteral("plantilla-seccion-campos")) : nullptr;
    if (card && _cardKeys.value(id) == key)
        return card;
    // Callbacks and the enabled state are given to the fields only when they are made. Fields from
    // a card with the other editability would therefore keep the wrong behaviour, and are not
    // reused.
    const bool keepFields = card && fields && card->property("editable").toBool() == editable;

    // Finds the section's current index at the time a callback runs. Kept fields outlive moves: a
    // section made at index 2 and moved up to 0 must still write to its own draft, which a
    // captured index would miss. For a section that is gone the result is -1, and the view model's
    // methods ignore a negative index.
    auto indexOf = [this, id] {
        const QList<SeccionDraft> &all = _vm->secciones();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].id == id)
                return i;
        return -1;
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Positions are shown from 1. A name that is empty or only spaces is replaced by its number,
    // so the second section appears as "Sección 2"; the replacement is only shown and never
    // written to the draft.
    auto *header = new SeccionHeader(index + 1,
                                     seccion.nombre.trimmed().isEmpty()
                                         ? QStringLiteral("Sección ") + QString::number(index + 1)
                                         : seccion.nombre,
                                     seccion.expandida, [this, indexOf] { _vm->toggle(indexOf()); });
    header->setObjectName(QStringLiteral("plantilla-seccion-header"));
    column->addWidget(header);
    QWidget *campos = nullptr;
    if (keepFields) {
        campos = fields;
        // Takes the fields out of the old card before that card is deleted below; as its children
        // they would be destroyed with it, together with the cursor and the text being edited.
        campos->setParent(nullptr);
    } else {
        campos = new QWidget;
        campos->setObjectName(QStringLiteral("plantilla-seccion-campos"));
        auto *fieldColumn = new QVBoxLayout(campos);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->setSpacing(12);
        AppTextArea::Params nombre;
        nombre.label = QStringLiteral("Nombre de la sección");
        nombre.initialValue = seccion.nombre;
        if (editable)
            nombre.onChanged = [this, indexOf](const QString &text) { _vm->setSeccionNombre(indexOf(), text); };
        auto *nombreArea = new AppTextArea(nombre);
        nombreArea->setObjectName(QStringLiteral("plantilla-seccion-nombre"));
        // The object names are the same in all sections, so the id is stored on the field itself.
        // showSeccionTexts() uses it to match a field to its draft.
        nombreArea->setProperty(PlantillaNotaEditorCompact::kSeccionId, id);
        nombreArea->editor()->setEnabled(editable);
        AppTextArea::Params descripcion;
        descripcion.label = QStringLiteral("Qué incluir en esta sección");
        descripcion.initialValue = seccion.descripcion;
        descripcion.minLines = 3;
        descripcion.maxLines = 6;
        if (editable)
            descripcion.onChanged = [this, indexOf](const QString &text) {
                _vm->setSeccionDescripcion(indexOf(), text);
            };
        auto *descripcionArea = new AppTextArea(descripcion);
        descripcionArea->setObjectName(QStringLiteral("plantilla-seccion-descripcion"));
        descripcionArea->setProperty(PlantillaNotaEditorCompact::kSeccionId, id);
        descripcionArea->editor()->setEnabled(editable);
        fieldColumn->addWidget(nombreArea);
        fieldColumn->addWidget(descripcionArea);
    }
    // A folded card hides its fields but still holds them, so the next rebuild finds them by name
    // and opening the card brings the same fields back. The call also restores visibility after
    // setParent(), which hides a widget.
    campos->setVisible(seccion.expandida);
    column->addWidget(campos);
    // The move and delete controls are made anew with each card, because which of them has an
    // action depends on the position and the count.
    if (editable && seccion.expandida) {
        auto *row = new QHBoxLayout;
        // The first section has nowhere to go up and gets an empty action; the last one gets the
        // same treatment for "Bajar". With three sections, index 0 can only go down, 1 can go both
        // ways and 2 can only go up.
        auto *subir = new CircleIconButton({.icon = LucideIcons::arrowUp,
                                            .label = QStringLiteral("Subir"),
                                            .onTap = index > 0 ? std::function<void()>([this, indexOf] {
                                                _vm->mover(indexOf(), -1);
                                            })
                                                               : std::function<void()>()});
        subir->setObjectName(QStringLiteral("plantilla-seccion-subir"));
        auto *bajar = new CircleIconButton({.icon = LucideIcons::arrowDown,
                                            .label = QStringLiteral("Bajar"),
                                            .onTap = index < count - 1 ? std::function<void()>([this, indexOf] {
                                                _vm->mover(indexOf(), +1);
                                            })
                                                                       : std::function<void()>()});
        bajar->setObjectName(QStringLiteral("plantilla-seccion-bajar"));
        // The last remaining section cannot be deleted, the same rule that eliminarSeccion()
        // applies, so a template keeps at least one.
        auto *eliminar = new AppButton({.label = QStringLiteral("Eliminar"),
                                        .onPressed = count > 1 ? std::function<void()>([this, indexOf] {
                                            _vm->eliminarSeccion(indexOf());
                                        })
                                                               : std::function<void()>(),
                                        .variant = AppButtonVariant::text,
                                        .size = AppButtonSize::small});
        eliminar->setObjectName(QStringLiteral("plantilla-seccion-eliminar"));
        row->addWidget(subir);
        row->addWidget(bajar);
        row->addStretch(1);
        row->addWidget(eliminar);
        column->addLayout(row);
    }
    auto *newCard = new AppCard({.child = content, .padding = QMargins(14, 14, 14, 14)});
    newCard->setObjectName(QStringLiteral("plantilla-seccion-") + QString::number(id));
    // Remembered on the card so that the next rebuild can tell whether its fields were made for
    // the same editability.
    newCard->setProperty("editable", editable);
    // The old card is hidden at once but deleted later from the event loop. This method can be
    // reached from a tap on that very card, for instance its header, and deleting it immediately
    // would destroy a widget whose handler is still running.
    if (card) {
        card->hide();
        card->deleteLater();
    }
    card = newCard;
    _cardKeys[id] = key;
    return newCard;
}

// Writes the model's texts into the fields that exist, without making new ones. The two template
// fields are found by object name, the section fields by the id stored on them.
void PlantillaNotaEditorCompact::showModelState()
{
    showTexts(this, {{QStringLiteral("plantilla-editor-nombre"), _vm->nombre()},
                     {QStringLiteral("plantilla-editor-cuando"), _vm->cuandoUsarla()}});
    showSeccionTexts(this, *_vm);
}

// Static and given the widget to search, so that it serves both layouts. The two loops do the same
// work for the two field classes in use; a field of any other class is not touched.
void PlantillaNotaEditorCompact::showSeccionTexts(QWidget *layout, const PlantillaNotaEditorViewModel &vm)
{
    // The pointers lead into the view model's own list and are used only within this call; they
    // would not survive a change of that list.
    QHash<int, const SeccionDraft *> byId;
    for (const SeccionDraft &seccion : vm.secciones())
        byId.insert(seccion.id, &seccion);
    for (AppTextArea *field : layout->findChildren<AppTextArea *>()) {
        // A field without the property, such as the template's name, gives an invalid QVariant and
        // is skipped. So is a field whose section no longer exists, because value() then returns a
        // null pointer. Anything tagged that is not the section's name field receives the
        // description.
        const QVariant id = field->property(kSeccionId);
        if (const SeccionDraft *seccion = id.isValid() ? byId.value(id.toInt()) : nullptr)
            field->setText(field->objectName() == QStringLiteral("plantilla-seccion-nombre") ? seccion->nombre
                                                                                           : seccion->descripcion);
    }
    for (DesktopTextField *field : layout->findChildren<DesktopTextField *>()) {
        const QVariant id = field->property(kSeccionId);
        if (const SeccionDraft *seccion = id.isValid() ? byId.value(id.toInt()) : nullptr)
            field->setText(field->objectName() == QStringLiteral("plantilla-seccion-nombre") ? seccion->nombre
                                                                                           : seccion->descripcion);
    }
}

#include "moc_plantilla_nota_editor_view.cpp"
