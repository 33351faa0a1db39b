/*
 * The desktop page of the new-patient wizard: an index of four steps beside or above four section
 * cards, all on one scrolling page. The view model holds the data; each change it signals runs
 * refresh, which rewrites texts, visibility and button actions from it and then lays the body out
 * again. Index and sections are tied together by position, so entry i, card i and _actual use the
 * same zero-based number. Scrolling moves _actual to the section in view, and tapping an entry
 * scrolls to its card. Creating goes through _crear, which returns to the first section when its
 * data is incomplete.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_desktop.h"

#include "core/completion.h"
#include "core/motion.h"
#include "text/initials.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_notas_body.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_pasos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_sesiones_body.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/notes/nota_general_editing.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_toolbar.h"
#include "utils/therapist_country.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using nuevo_paciente::Campo;
using nuevo_paciente::CampoTexto;
using nuevo_paciente::Chip;
using nuevo_paciente::Contador;
using nuevo_paciente::Grilla;
using nuevo_paciente::Selector;

namespace {

// Space between index entries. anchoEntrada subtracts it and Indice::arrange adds it back, so both
// must use this constant or a row would not fill the width.
constexpr int kEntryGap = 6;

// Clears the margins because a new layout otherwise takes the style's defaults, which would push
// nested columns out of line. The widget owns the returned layout.
QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Makes a layout go on reserving the widget's room after it is hidden. It is called again on later
// refreshes, so a widget that already has the flag is left alone.
void keepPlaceWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    if (policy.retainSizeWhenHidden())
        return;
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// Text that wraps is taller in a narrow column, so the width decides where the widget supports it;
// others give their size hint's height.
int heightAt(QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// A bordered, rounded surface.
class Tarjeta : public QWidget
{
public:
    explicit Tarjeta(QWidget *parent = nullptr) : QWidget(parent) {}
    // Plain fields with no setter: whoever changes one after the card is on screen must call
    // update, as NotaGeneralBody::refresh does.
    ThemeColor fondo = PaletteRole::surface;
    ThemeColor borde = PaletteRole::border;
    double grosor = 1;
    double radio = 16;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half the stroke lies on each side of the path, so the path moves in by that half: a
        // border of 2 needs an inset of 1 to stay inside the widget.
        const double inset = grosor / 2;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radio, radio);
        painter.fillPath(shape, fondo.resolve());
        painter.setPen(QPen(borde.resolve(), grosor));
        painter.drawPath(shape);
    }
};

// The number marker of a section or an index entry.
class Marcador : public QWidget, public PaintedText
{
public:
    explicit Marcador(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(28, 28); }
    // A done section shows a check, no number.
    QString paintedText() const override { return _check ? QString() : QString::number(_number); }
    // The check is drawn in the onPrimary colour whatever filled says, so a caller that passes
    // check should pass filled too; PasoIndice does, as done sets both.
    void set(int number, bool filled, bool check)
    {
        _number = number;
        _filled = filled;
        _check = check;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_filled ? palette.primary : palette.surfaceMuted);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(_filled ? palette.onPrimary : palette.textMuted);
        if (_check) {
            QPen pen(palette.onPrimary, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // The points are absolute, drawn for the fixed size of 28 by 28; another size would
            // need other points.
            painter.drawPolyline(QPolygonF({QPointF(8.5, 14.5), QPointF(12.5, 18.5), QPointF(19.5, 10)}));
            return;
        }
        painter.setFont(AppTextStyles::sans(700, 13, 16).font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_number));
    }

private:
    int _number = 1;
    bool _filled = false;
    bool _check = false;
};

QWidget *divisor()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(AppPalette::current().border.name()));
    return line;
}

// ---- Section 0: the patient's data

class DatosBody : public QWidget
{
public:
    // Builds the fields once and leaves what depends on the data to refresh. _vm is a plain
    // pointer, so the view model has to be alive whenever refresh or a tap runs.
    DatosBody(NuevoPacienteViewModel *vm, QWidget *parent = nullptr) : QWidget(parent), _vm(vm)
    {
        setObjectName(QStringLiteral("nuevo-paciente-datos"));
        QVBoxLayout *column = columnOf(this, 16);
        auto *nombre = new CampoTexto(QStringLiteral("nuevo-paciente-nombre"), vm->nombreController(), QString());
        auto *apellido = new CampoTexto(QStringLiteral("nuevo-paciente-apellido"), vm->apellidoController(), QString());
        _telefono = new CampoTexto(QStringLiteral("nuevo-paciente-telefono"), vm->telefonoController(), QString());
        _telefono->setAllowed(QStringLiteral("[0-9 +\\-]"));
        auto *email = new CampoTexto(QStringLiteral("nuevo-paciente-email"), vm->emailController(),
                                     QStringLiteral("nombre@correo.com"));
        QObject::connect(nombre->field(), &QLineEdit::returnPressed, apellido->field(), qOverload<>(&QWidget::setFocus));
        QObject::connect(apellido->field(), &QLineEdit::returnPressed, _telefono->field(), qOverload<>(&QWidget::setFocus));
        QObject::connect(_telefono->field(), &QLineEdit::returnPressed, email->field(), qOverload<>(&QWidget::setFocus));
        // The order of the list is the order of the cells: with two columns name and surname share
        // the first row, phone and email the second.
        _grilla = new Grilla({new Campo(QStringLiteral("Nombre"), true, nombre),
                              new Campo(QStringLiteral("Apellido"), true, apellido),
                              new Campo(QStringLiteral("Teléfono"), false, _telefono,
                                        QStringLiteral("Para recordatorios por WhatsApp y el chat")),
                              new Campo(QStringLiteral("Email"), false, email)},
                             Qt::AlignTop);
        _grilla->setObjectName(QStringLiteral("nuevo-paciente-grilla-datos"));
        column->addWidget(_grilla);

        // The picker runs as a spawned task. The choice isn't written to the selector here:
        // refresh reads the label back from the view model.
        _desde = new Selector([this] { core::spawn(elegirMesEnTerapia(this, _vm), "NuevoPacienteDesktop.elegirMes"); });
        _desde->setObjectName(QStringLiteral("nuevo-paciente-desde"));
        _sesiones = new Contador([this] { _vm->restarSesion(); }, [this] { _vm->sumarSesion(); });
        _sesionesCampo = new Campo(QStringLiteral("Sesiones hechas"), false, _sesiones);
        column->addWidget(new Grilla({new Campo(QStringLiteral("En terapia desde"), false, _desde), _sesionesCampo},
                                     Qt::AlignTop));

        _error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
        _error->setObjectName(QStringLiteral("nuevo-paciente-error-datos"));
        column->addWidget(_error);

        // The intake notice.
        auto *aviso = new Tarjeta;
        aviso->fondo = PaletteRole::primarySoft;
        aviso->borde = PaletteRole::primarySoft;
        aviso->radio = 12;
        auto *avisoRow = new QHBoxLayout(aviso);
        avisoRow->setContentsMargins(14, 12, 14, 12);
        avisoRow->setSpacing(10);
        avisoRow->addWidget(new IconGlyph(AppIcon(LucideIcons::info), 18, ThemeColor(PaletteRole::primary)), 0, Qt::AlignTop);
        // The sentence is split into three items so that it can break around the link. The spaces
        // between the pieces are part of the first and last texts; without them the words would
        // run together.
        auto *texts = new WrapRow({{}, 0, 4});
        texts->addItem(new TextLine(QStringLiteral("¿Es un paciente nuevo? "), AppTextStyles::body(), PaletteRole::text));
        TextLink::Params link;
        link.text = QStringLiteral("Envíale tu link de admisión");
        link.style = AppTextStyles::sans(700, 14, 20);
        link.onPressed = [this] { core::spawn(compartirLinkAdmision(this, _vm), "NuevoPacienteDesktop.linkAdmision"); };
        auto *linkWidget = new TextLink(link);
        linkWidget->setObjectName(QStringLiteral("nuevo-paciente-link-admision"));
        texts->addItem(linkWidget);
        texts->addItem(new TextLine(QStringLiteral(" y que complete sus datos."), AppTextStyles::body(), PaletteRole::text));
        avisoRow->addWidget(texts, 1);
        column->addWidget(aviso);
    }

    void refresh()
    {
        // Argentina gets its own prefix and sample number; every other country falls back to +598.
        const bool ar = _vm->pais() == utils::TherapistCountry::ar;
        _telefono->setPrefix(ar ? QStringLiteral("+54") : QStringLiteral("+598"));
        _telefono->setHint(ar ? QStringLiteral("11 2345 6789") : QStringLiteral("99 123 456"));
        _desde->set(_vm->enTerapiaDesdeLabel(), !_vm->enTerapiaDesde().has_value());
        _sesiones->setValue(_vm->sesionesPrevias());
        // Counts on from the sessions already held: with 5 done the help announces number 6.
        _sesionesCampo->setHelp(QStringLiteral("Su próxima sesión será la ") + QString::number(_vm->sesionesPrevias() + 1));
        // Both must be present: errorDatos alone shows nothing here, and neither does an error
        // that comes without it. The text is that of error, which the action bar at the end of the
        // page shows as well.
        const bool visible = _vm->errorDatos().has_value() && _vm->error().has_value();
        _error->setText(_vm->error().value_or(QString()));
        _error->setVisible(visible);
    }

private:
    NuevoPacienteViewModel *_vm;
    Grilla *_grilla;
    CampoTexto *_telefono;
    Selector *_desde;
    Contador *_sesiones;
    Campo *_sesionesCampo;
    TextLine *_error;
};

// ---- Section 3: the general note

class NotaGeneralBody : public QWidget
{
public:
    // Lays out the chips, the editor box, the two buttons and the notice. Buttons, placeholder,
    // summary and notice are created without text, so refresh must run before the page is seen;
    // the page's constructor sees to that.
    NotaGeneralBody(NuevoPacienteViewModel *vm, QWidget *parent = nullptr) : QWidget(parent), _vm(vm)
    {
        setObjectName(QStringLiteral("nuevo-paciente-nota-general"));
        NotaGeneralEditing &editing = vm->editing();
        QVBoxLayout *column = columnOf(this, 16);

        _apartados = new QWidget;
        QVBoxLayout *apartadosColumn = columnOf(_apartados, 8);
        _apartadosTitulo = new TextLine(QStringLiteral("Agregar un apartado"), AppTextStyles::label(), PaletteRole::text);
        _apartadosTitulo->setObjectName(QStringLiteral("nuevo-paciente-agregar-apartado"));
        apartadosColumn->addWidget(_apartadosTitulo);
        QList<QWidget *> chips;
        // refresh finds the heading of a chip by its index in apartadosSugeridos, so the chips
        // must be added in that order, one for each heading.
        for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos()) {
            auto *chip = new Chip(QStringLiteral("+ ") + apartado);
            chip->setObjectName(QStringLiteral("nuevo-paciente-apartado-") + apartado);
            _chips.append(chip);
            chips.append(chip);
        }
        apartadosColumn->addWidget(new WrapRow({chips, 8, 8}));
        column->addWidget(_apartados);

        _box = new Tarjeta;
        _box->setObjectName(QStringLiteral("nuevo-paciente-nota-box"));
        _box->radio = 12;
        QVBoxLayout *boxColumn = columnOf(_box, 0);
        // Room for the border, which grows to 2 during a dictation; with less the toolbar and the
        // editor would paint over it.
        boxColumn->setContentsMargins(2, 2, 2, 2);
        // Toolbar and editor are given the same controller, which is how a button of the one acts
        // on the text of the other.
        _toolbar = new NoteToolbar({editing.notaController(), false, {}});
        _toolbar->setObjectName(QStringLiteral("nuevo-paciente-toolbar"));
        boxColumn->addWidget(_toolbar);
        boxColumn->addWidget(divisor());
        NoteEditor::Params params;
        params.controller = editing.notaController();
        params.label = QStringLiteral("Nota general");
    params.label = QStringLiteral("Nota general");
        // The callback holds a guarded pointer and checks it, so a focus reported after the view
        // model has gone does nothing.
        QPointer<NuevoPacienteViewModel> guard(vm);
        params.onFocus = [guard] {
            if (guard)
                guard->editing().enfocarNota();
        };
        _editor = new NoteEditor(params);
        _editor->setObjectName(QStringLiteral("nuevo-paciente-nota"));
        _editor->setMinimumEditorHeight(160);
        _editor->setContentsMargins(12, 8, 12, 8);
        boxColumn->addWidget(_editor);
        // The placeholder lies on top of the editor as its child, outside any layout, and is
        // therefore placed by hand. Being transparent to the mouse, it lets a click through to the
        // editor beneath.
        _placeholder = new TextLine(QString(), AppTextStyles::bodyLg(), PaletteRole::textMuted, _editor);
        _placeholder->setObjectName(QStringLiteral("nuevo-paciente-nota-placeholder"));
        _placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        _placeholder->move(18, 14);
        column->addWidget(_box);

        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        AppButton::Params dictar;
        dictar.size = AppButtonSize::small;
        dictar.variant = AppButtonVariant::secondary;
        dictar.icon = AppIcon(LucideIcons::mic);
        _dictar = new AppButton(dictar);
        _dictar->setObjectName(QStringLiteral("nuevo-paciente-dictar"));
        rowLayout->addWidget(_dictar);
        AppButton::Params adjuntar;
        adjuntar.size = AppButtonSize::small;
        adjuntar.variant = AppButtonVariant::secondary;
        adjuntar.icon = AppIcon(LucideIcons::paperclip);
        _adjuntar = new AppButton(adjuntar);
        _adjuntar->setObjectName(QStringLiteral("nuevo-paciente-adjuntar"));
        rowLayout->addWidget(_adjuntar);
        rowLayout->addStretch();
        _resumen = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _resumen->setObjectName(QStringLiteral("nuevo-paciente-resumen-nota"));
        rowLayout->addWidget(_resumen);
        column->addWidget(row);

        auto *info = new Tarjeta;
        info->fondo = PaletteRole::surfaceMuted;
        info->borde = PaletteRole::surfaceMuted;
        info->radio = 12;
        auto *infoRow = new QHBoxLayout(info);
        infoRow->setContentsMargins(14, 12, 14, 12);
        infoRow->setSpacing(10);
        infoRow->addWidget(new IconGlyph(AppIcon(LucideIcons::info), 18, ThemeColor(PaletteRole::textMuted)), 0, Qt::AlignTop);
        _info = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _info->setObjectName(QStringLiteral("nuevo-paciente-nota-info"));
        infoRow->addWidget(_info, 1);
        column->addWidget(info);
    }

    // Runs on each change of the view model, also in the middle of a dictation, so it sets chips,
    // labels and actions anew and assumes nothing about the last run. What does carry over is the
    // retained room of chips already seen.
    void refresh()
    {
        NotaGeneralEditing &editing = _vm->editing();
        // Three states lock the chips and the toolbar: recording (dictando), correcting what was
        // dictated (dictado) and reading attached notes (transcribiendo). The two buttons below
        // each react to their own mix of them.
        const bool dictado = _vm->busy(NotaGeneralEditing::busyDictado());
        const bool transcribiendo = _vm->busy(NotaGeneralEditing::busyTranscribiendo());
        const bool locked = editing.dictando() || dictado || transcribiendo;
        int restantes = 0;
        for (int i = 0; i < _chips.size(); ++i) {
            const QString apartado = NotaGeneralEditing::apartadosSugeridos()[i];
            const bool usado = editing.apartadoUsado(apartado);
            // A chip the therapist has seen keeps its place once its heading
            // is in the note, so the chip beside it, and the note below, stay
            // under the pointer for the next click.
            if (!usado)
                keepPlaceWhenHidden(_chips[i]);
            _chips[i]->setVisible(!usado);
            restantes += usado ? 0 : 1;
            QPointer<NuevoPacienteViewModel> guard(_vm);
            QPointer<QTextEdit> editor(_editor->textEdit());
            // The heading's chip goes once the note holds it, and a hidden
            // focused chip would hand the focus to the next chip: the caret
            // goes into the note, after the heading, so typing goes on there.
            _chips[i]->setAction(locked ? std::function<void()>() : std::function<void()>([guard, editor, apartado] {
                if (!guard)
                    return;
                guard->editing().insertarApartado(apartado);
                if (editor)
                    editor->setFocus(Qt::OtherFocusReason);
            }));
        }
        // The same rule for the group: if it was seen once, it keeps its room after the last chip
        // is used. A note that holds all the headings from the start never sets the flag, so no
        // gap is left.
        if (restantes > 0)
            keepPlaceWhenHidden(_apartados);
        _apartados->setVisible(restantes > 0);
        _toolbar->setEnabled(!locked);
        _box->borde = editing.dictando() ? ThemeColor(PaletteRole::record) : ThemeColor(PaletteRole::border);
        _box->grosor = editing.dictando() ? 2 : 1;
        _box->update();
        const QString nombre = _vm->nombre();
        _placeholder->setText(nombre.isEmpty() ? QStringLiteral("Escribe aquí lo que sepas.")
                                               : QStringLiteral("Escribe aquí lo que sepas de ") + nombre + QStringLiteral("."));
        // Leaves 18 on both sides, the same as the offset the constructor gave it: an editor 600
        // wide gives 564. The floor of 100 covers an editor that is still very narrow, below 136.
        _placeholder->setFixedWidth(std::max(100, _editor->width() - 36));
        _placeholder->setVisible(editing.notaVacia());
        // The first true state wins, so while the dictation is being corrected that label shows
        // even if dictando still holds.
        _dictar->setLabel(dictado                ? QStringLiteral("Corrigiendo el dictado…")
                          : editing.dictando() ? QStringLiteral("Detener dictado")
                                               : QStringLiteral("Dictar"));
        _dictar->setVariant(editing.dictando() ? AppButtonVariant::record : AppButtonVariant::secondary);
        _dictar->setIcon(AppIcon(editing.dictando() ? LucideIcons::x : LucideIcons::mic));
        QPointer<NuevoPacienteViewModel> guard(_vm);
        // During a recording the button keeps its action, as it is also the one that stops it; it
        // loses the action only while a dictation is corrected or notes are read.
        _dictar->setOnPressed(dictado || transcribiendo ? std::function<void()>() : std::function<void()>([guard] {
            if (guard)
                core::spawn(guard->editing().alternarDictado(), "NuevoPacienteDesktop.dictar");
        }));
        _adjuntar->setLabel(transcribiendo ? QStringLiteral("Leyendo tus notas…")
                                           : QStringLiteral("Adjuntar notas en papel o PDF"));
        // Unlike the button beside it, this one is blocked during a recording, so notes can't be
        // attached while the therapist is dictating.
        _adjuntar->setOnPressed(transcribiendo || editing.dictando() ? std::function<void()>() : std::function<void()>([guard] {
            if (guard)
                core::spawn(guard->editing().adjuntarNotas(OrigenNotas::archivos), "NuevoPacienteDesktop.adjuntar");
        }));
        const QString resumen = _vm->resumenNotaGeneral();
        _resumen->setText(resumen);
        _resumen->setVisible(!resumen.isEmpty());
        _info->setText(QStringLiteral("Queda al inicio de su línea de tiempo. Se usa al escribir las notas de cada sesión y "
                                      "para responder tus preguntas sobre ")
                       + _vm->nombreCorto()
                       + QStringLiteral(". Si adjuntas fotos o PDF de notas en papel, las pasamos a texto. Solo tú "
                                        "puedes ver esta nota."));
    }

private:
    NuevoPacienteViewModel *_vm;
    QWidget *_apartados;
    TextLine *_apartadosTitulo;
    QList<Chip *> _chips;
    Tarjeta *_box;
    NoteToolbar *_toolbar;
    NoteEditor *_editor;
    TextLine *_placeholder;
    AppButton *_dictar;
    AppButton *_adjuntar;
    TextLine *_resumen;
    TextLine *_info;
};

// One section card: marker, title over subtitle, then the body 18 below.
class SeccionCard : public Tarjeta
{
public:
    // number counts from 1 for the marker, while the object name counts from 0 like the index used
    // by seccion: the card with number 1 is nuevo-paciente-seccion-0.
    SeccionCard(int number, QWidget *body, QWidget *parent = nullptr) : Tarjeta(parent)
    {
        setObjectName(QStringLiteral("nuevo-paciente-seccion-%1").arg(number - 1));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 24);
        column->setSpacing(18);
        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(12);
        auto *marker = new Marcador;
        marker->set(number, false, false);
        headerRow->addWidget(marker, 0, Qt::AlignTop);
        auto *texts = new QWidget;
        QVBoxLayout *textsColumn = columnOf(texts, 2);
        titulo = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
        titulo->setHeading(true);
        bajada = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        textsColumn->addWidget(titulo);
        textsColumn->addWidget(bajada);
        headerRow->addWidget(texts, 1);
        column->addWidget(header);
        column->addWidget(body);
    }
    // Left empty here and filled by Secciones::refresh, since the view model supplies both texts.
    TextLine *titulo;
    TextLine *bajada;
};

// Title and subtitle for each index entry, in the order of the sections. The last subtitle isn't
// taken from here: Indice::refresh asks the view model for it.
const char *const kEntradas[][2] = {{"Datos", "Nombre y contacto"},
                                    {"Sesiones", "Duración, precio y modalidad"},
                                    {"Notas", "Plantilla y marco"},
                                    {"Nota general", ""}};

} // namespace

// ---- The index

class NuevoPacienteDesktop::PasoIndice final : public TapSurface
{
public:
    PasoIndice(int number, QWidget *parent = nullptr) : TapSurface(WithoutAction::inert, parent), _number(number)
    {
        setObjectName(QStringLiteral("nuevo-paciente-indice-%1").arg(number - 1));
        setAccessibleRole(QAccessible::Button);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        _marker = new Marcador;
        row->addWidget(_marker, 0, Qt::AlignTop);
        auto *texts = new QWidget;
        QVBoxLayout *column = columnOf(texts, 2);
        _title = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text);
        _title->setMaxLines(1);
        _title->setElide(true);
        _subtitle = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
        _subtitle->setMaxLines(2);
        _subtitle->setElide(true);
        column->addWidget(_title);
        column->addWidget(_subtitle);
        row->addWidget(texts, 1);
    }

    // done and active are independent: the current entry can be complete as well and then shows a
    // check inside the highlighted box.
    void set(const QString &title, const QString &subtitle, bool done, bool active)
    {
        _title->setText(title);
        _subtitle->setText(subtitle);
        _marker->set(_number, done || active, done);
        _active = active;
        _done = done;
        // The check has no text of its own, so completion is added to the name: "Datos" becomes
        // "Datos, completo".
        setAccessibleName(done ? title + QStringLiteral(", completo") : title);
        setAccessibleChecked(active);
        update();
    }
    bool active() const { return _active; }
    bool done() const { return _done; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_active) {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        }
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    int _number;
    Marcador *_marker;
    TextLine *_title;
    TextLine *_subtitle;
    bool _active = false;
    bool _done = false;
};

// Stacks a preview of the patient's name over the four entries and places them itself, without a
// layout. It has two forms, one entry a row or a compact grid; Cuerpo chooses between them through
// setCompact, according to the width.
class NuevoPacienteDesktop::Indice final : public QWidget
{
public:
    Indice(NuevoPacienteDesktop *page, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("nuevo-paciente-indice"));
        _preview = new Tarjeta(this);
        _preview->setObjectName(QStringLiteral("nuevo-paciente-vista-previa-card"));
        auto *row = new QHBoxLayout(_preview);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        _avatar = new AppAvatar({QStringLiteral("?"), {}, 44});
        row->addWidget(_avatar);
        auto *texts = new QWidget;
        QVBoxLayout *column = columnOf(texts, 2);
        _nombre = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
        _nombre->setObjectName(QStringLiteral("nuevo-paciente-vista-previa"));
        _nombre->setMaxLines(1);
        _nombre->setElide(true);
        column->addWidget(_nombre);
        column->addWidget(new TextLine(QStringLiteral("Así se verá en tu agenda y en sus notas"), AppTextStyles::caption(),
                                       PaletteRole::textMuted));
        row->addWidget(texts, 1);
        for (int i = 0; i < 4; ++i) {
            auto *entry = new PasoIndice(i + 1, this);
            QPointer<NuevoPacienteDesktop> guard(page);
            entry->setAction([guard, i] {
                if (guard)
                    core::spawn(guard->_irA(i), "NuevoPacienteDesktop.irA");
            });
            entries.append(entry);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void refresh(NuevoPacienteViewModel &vm, int actual)
    {
        _avatar->setParams({vm.iniciales(), {}, 44});
        _nombre->setText(vm.nombreCompleto());
        for (int i = 0; i < 4; ++i) {
            // The first step is judged by its data, the others only by position. With actual at 2,
            // entry 1 is done, 2 and 3 are not, and entry 0 depends on datosCompletos, so it can
            // lack its check while the therapist works further down.
            const bool done = i == 0 ? vm.datosCompletos() : i < actual;
            const QString subtitle = i == 3 ? vm.loQueYaSabes()
                                            : QString::fromUtf8(kEntradas[i][1]);
            entries[i]->set(QString::fromUtf8(kEntradas[i][0]), subtitle, done, i == actual);
        }
    }

    void setCompact(bool compact)
    {
        // Cuerpo calls this on every placement. Without the early return updateGeometry would post
        // a LayoutRequest to Cuerpo, which would place its parts and call this again, without end.
        if (_compact == compact)
            return;
        _compact = compact;
        updateGeometry();
        arrange(width(), true);
    }
    bool compact() const { return _compact; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {260, arrange(260, false)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

    QList<PasoIndice *> entries;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width(), true);
    }
    bool event(QEvent *event) override
    {
        // A text that grows or wraps changes an entry's height, and with no layout here the
        // entries have to be placed again by hand.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    // One pass for both uses: with apply false it only adds up heights, with apply true it also
    // sets the geometry. Keeping both in one method keeps the announced height in step with the
    // one used.
    int arrange(int width, bool apply) const
    {
        int y = 0;
        const int previewHeight = heightAt(_preview, width);
        if (apply)
            _preview->setGeometry(0, 0, width, previewHeight);
        y += previewHeight + 12;
        if (!_compact) {
            for (PasoIndice *entry : entries) {
                const int h = heightAt(entry, width);
                if (apply)
                    entry->setGeometry(0, y, width, h);
                y += h + kEntryGap;
            }
            // Takes off the gap after the last entry. With a preview of 72 and entries of 50: 72 +
            // 12 + 4 * 56 - 6 = 302.
            return y - kEntryGap;
        }
        const int n = NuevoPacienteDesktop::entradasPorFila(width);
        const int w = NuevoPacienteDesktop::anchoEntrada(width);
        for (int start = 0; start < entries.size(); start += n) {
            int rowHeight = 0;
            for (int i = start; i < std::min<int>(start + n, entries.size()); ++i)
                rowHeight = std::max(rowHeight, heightAt(entries[i], w));
            if (apply)
                for (int i = start; i < std::min<int>(start + n, entries.size()); ++i)
                    entries[i]->setGeometry((i - start) * (w + kEntryGap), y, w, rowHeight);
            y += rowHeight + kEntryGap;
        }
        return y - kEntryGap;
    }

    Tarjeta *_preview;
    AppAvatar *_avatar;
    TextLine *_nombre;
    bool _compact = false;
};

// Holds the four cards and the action bar under them. It builds each body once, passes refresh on
// to them and decides from the view model which of the buttons can act.
class NuevoPacienteDesktop::Secciones final : public QWidget
{
public:
    Secciones(NuevoPacienteDesktop *page, NuevoPacienteViewModel *vm, QWidget *parent = nullptr) : QWidget(parent), _vm(vm)
    {
        QVBoxLayout *column = columnOf(this, 16);
        _datos = new DatosBody(vm);
        _sesiones = new NuevoPacienteSesionesBody(vm);
        _notas = new NuevoPacienteNotasBody(vm);
        _notaGeneral = new NotaGeneralBody(vm);
        // This order defines the section numbers: titles, index entries, cards and the jump to
        // section 0 all depend on it.
        const QList<QWidget *> bodies{_datos, _sesiones, _notas, _notaGeneral};
        for (int i = 0; i < 4; ++i) {
            auto *card = new SeccionCard(i + 1, bodies[i]);
            cards.append(card);
            column->addWidget(card);
        }
        // The action bar.
        auto *acciones = new Tarjeta;
        acciones->setObjectName(QStringLiteral("nuevo-paciente-acciones"));
        QVBoxLayout *accionesColumn = columnOf(acciones, 12);
        accionesColumn->setContentsMargins(20, 16, 20, 16);
        _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger);
        _error->setObjectName(QStringLiteral("nuevo-paciente-error"));
        accionesColumn->addWidget(_error);
        auto *buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        AppButton::Params despues;
        despues.label = QStringLiteral("Completar después");
        despues.variant = AppButtonVariant::text;
        despues.size = AppButtonSize::small;
        _despues = new AppButton(despues);
        _despues->setObjectName(QStringLiteral("nuevo-paciente-despues"));
        row->addWidget(_despues);
        row->addStretch();
        AppButton::Params cancelar;
        cancelar.label = QStringLiteral("Cancelar");
        cancelar.variant = AppButtonVariant::secondary;
        cancelar.size = AppButtonSize::small;
        _cancelar = new AppButton(cancelar);
        _cancelar->setObjectName(QStringLiteral("nuevo-paciente-cancelar"));
        row->addWidget(_cancelar);
        AppButton::Params crear;
        crear.label = QStringLiteral("Crear paciente");
        crear.size = AppButtonSize::small;
        crear.icon = AppIcon(LucideIcons::check);
        _crear = new AppButton(crear);
        _crear->setObjectName(QStringLiteral("nuevo-paciente-crear"));
        row->addWidget(_crear);
        accionesColumn->addWidget(buttons);
        column->addWidget(acciones);
        _page = page;
    }

    void refresh()
    {
        const QList<QString> titles{_vm->tituloPaso(0), _vm->tituloPaso(1), _vm->tituloPaso(2), _vm->tituloPaso(3)};
        for (int i = 0; i < 4; ++i) {
            auto *card = static_cast<SeccionCard *>(cards[i]);
            card->titulo->setText(titles[i]);
            card->bajada->setText(_vm->bajadaPaso(i));
        }
        _datos->refresh();
        _sesiones->refresh();
        _notas->refresh();
        _notaGeneral->refresh();
        const std::optional<QString> error = _vm->error();
        _error->setText(error.value_or(QString()));
        _error->setVisible(error.has_value());
        const bool busy = _vm->creando();
        // Nothing is created from values or options that did not arrive.
        const bool puedeCrear = _vm->puedeCrear();
        QPointer<NuevoPacienteDesktop> page(_page);
        // The two creating buttons differ in conNota: this one passes false, the main one true.
        // Both lose their action while puedeCrear is false.
        _despues->setOnPressed(!puedeCrear ? std::function<void()>() : std::function<void()>([page] {
            if (page)
                core::spawn(page->_crear(false), "NuevoPacienteDesktop.despues");
        }));
        QPointer<NuevoPacienteViewModel> vm(_vm);
        // Cancelling depends on creando alone, so it still works when creation is blocked for
        // another reason, such as values that did not arrive.
        _cancelar->setOnPressed(busy ? std::function<void()>() : std::function<void()>([vm] {
            if (vm)
                vm->cancelar();
        }));
        _crear->setLabel(busy ? QStringLiteral("Creando…") : QStringLiteral("Crear paciente"));
        _crear->setOnPressed(!puedeCrear ? std::function<void()>() : std::function<void()>([page] {
            if (page)
                core::spawn(page->_crear(true), "NuevoPacienteDesktop.crear");
        }));
    }

    QList<QWidget *> cards;

private:
    NuevoPacienteViewModel *_vm;
    NuevoPacienteDesktop *_page;
    DatosBody *_datos;
    NuevoPacienteSesionesBody *_sesiones;
    NuevoPacienteNotasBody *_notas;
    NotaGeneralBody *_notaGeneral;
    TextLine *_error;
    AppButton *_despues;
    AppButton *_cancelar;
    AppButton *_crear;
};

// The index beside the sections from 864 wide, above them otherwise.
class NuevoPacienteDesktop::Cuerpo final : public QWidget
{
public:
    Cuerpo(Indice *indice, Secciones *secciones, QWidget *parent = nullptr)
        : QWidget(parent), indice(indice), secciones(secciones)
    {
        setObjectName(QStringLiteral("nuevo-paciente-cuerpo"));
        indice->setParent(this);
        secciones->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {1000, arrange(1000, false)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    // updateGeometry tells the page that the wanted height may have changed; arrange then places
    // the parts at the present width without waiting for a resize, which might not come.
    void relayout()
    {
        updateGeometry();
        arrange(width(), true);
    }

    Indice *indice;
    Secciones *secciones;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width(), true);
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            relayout();
        return QWidget::event(event);
    }

private:
    int arrange(int width, bool apply) const
    {
        const bool beside = width >= kIndiceAlLadoDesde;
        // Set before anything is measured, since the index's height depends on its form. Only a
        // real placement switches the form.
        if (apply)
            indice->setCompact(!beside);
        if (beside) {
            // At 1000 the index takes 260, the gap 24 and the sections the remaining 716.
            const int iw = anchoIndice(width);
            const int sw = width - iw - 24;
            const int ih = indice->heightForWidth(iw);
            const int sh = heightAt(secciones, sw);
            if (apply) {
                indice->setGeometry(0, 0, iw, ih);
                secciones->setGeometry(iw + 24, 0, sw, sh);
            }
            return std::max(ih, sh);
        }
        const int ih = apply ? indice->heightForWidth(width) : [&] {
            // The compact form's height without switching the index.
            return indice->compact() ? indice->heightForWidth(width) : indice->heightForWidth(width) + 0;
        }();
        const int sh = heightAt(secciones, width);
        if (apply) {
            indice->setGeometry(0, 0, width, ih);
            secciones->setGeometry(0, ih + 24, width, sh);
        }
        return ih + 24 + sh;
    }
};

// ---- The page

int NuevoPacienteDesktop::anchoIndice(int contentWidth)
{
    // About a quarter of the width, within limits: 864 gives 224 and is raised to 240, 1000 gives
    // 260, 1200 gives 312 and is cut to 300.
    return std::clamp(int(0.26 * contentWidth), 240, 300);
}

int NuevoPacienteDesktop::entradasPorFila(int indexWidth)
{
    return indexWidth >= kFilaDeCuatroDesde ? 4 : 2;
}

int NuevoPacienteDesktop::anchoEntrada(int indexWidth)
{
    const int n = entradasPorFila(indexWidth);
    // n entries have n - 1 gaps between them. With four a row in 800: (800 - 18) / 4 = 195.5, and
    // rounding down to 195 keeps the row from running past the edge.
    return int(std::floor((indexWidth - (n - 1) * kEntryGap) / double(n)));
}

// Needs a view model that isn't null: the bodies read its controllers while they are built. Only
// later, in refresh, is a view model that has gone handled.
NuevoPacienteDesktop::NuevoPacienteDesktop(NuevoPacienteViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-desktop"));
    auto *header = new QWidget;
    QVBoxLayout *headerColumn = columnOf(header, 6);
    auto *backLink = new BackLink(QStringLiteral("Pacientes"), {});
    backLink->setObjectName(QStringLiteral("nuevo-paciente-volver"));
    _backLink = backLink;
    headerColumn->addWidget(backLink, 0, Qt::AlignLeft);
    DesktopPageHeader::Params title;
    title.title = QStringLiteral("Nuevo paciente");
    title.subtitle = QStringLiteral("Todo en una pantalla: completa lo que sepas y crea la ficha.");
    headerColumn->addWidget(new DesktopPageHeader(title));

    // The index and the sections get the page while it is still being built; they only store the
    // pointer and use it later, when something is tapped.
    auto *indice = new Indice(this);
    auto *secciones = new Secciones(this, viewModel);
    _cuerpo = new Cuerpo(indice, secciones);
    DesktopPage::Params params;
    params.header = header;
    params.children = {_cuerpo};
    params.spacing = 24;
    _page = new DesktopPage(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    if (QScrollArea *scroll = _page->scrollArea())
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _seguirSeccion(); });
    connect(viewModel, &core::BaseViewModel::changed, this, &NuevoPacienteDesktop::refresh);
    // The signal tells only of later changes, so the first state has to be filled in here.
    refresh();
}

NuevoPacienteDesktop::~NuevoPacienteDesktop() = default;

// An index outside the list gives null, which _seguirSeccion and _irA check.
QWidget *NuevoPacienteDesktop::seccion(int index) const
{
    return _cuerpo->secciones->cards.value(index);
}

QWidget *NuevoPacienteDesktop::indice() const
{
    return _cuerpo->indice;
}

void NuevoPacienteDesktop::refresh()
{
    if (!_vm)
        return;
    const bool busy = _vm->creando();
    QPointer<NuevoPacienteViewModel> vm(_vm);
    // Going back is the same as cancelling, and both are blocked while the patient is being
    // created.
    _backLink->setAction(busy ? std::function<void()>() : std::function<void()>([vm] {
        if (vm)
            vm->cancelar();
    }));
    _backLink->setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    _cuerpo->indice->refresh(*_vm, _actual);
    _cuerpo->secciones->refresh();
    // Last, because the new texts and hidden lines decide the heights.
    _cuerpo->relayout();
}

void NuevoPacienteDesktop::_seguirSeccion()
{
    QScrollArea *scroll = _page->scrollArea();
    if (!scroll || !scroll->widget())
        return;
    QScrollBar *bar = scroll->verticalScrollBar();
    const int offset = bar->value();
    int candidate = 0;
    for (int i = 0; i < 4; ++i) {
        QWidget *card = seccion(i);
        if (!card || !card->isVisible())
            continue;
        const int top = card->mapTo(scroll->widget(), QPoint(0, 0)).y();
        // Cards are checked from top to bottom and the last one that fits wins, so the current
        // section is the lowest one whose top is above the threshold.
        if (top <= offset + kUmbralSeccion)
            candidate = i;
    }
    // At the end of the page the last card may be too short for its top to climb to the threshold,
    // so the final 4 pixels select it outright: with a maximum of 1200, from 1196 on. The check
    // for a maximum above 0 keeps a page that fits without scrolling from always marking the last
    // section.
    if (bar->maximum() > 0 && offset >= bar->maximum() - 4)
        candidate = 3;
    // This runs at each step of a scroll; refresh rewrites the whole page, so it is called only
    // when the section changes.
    if (candidate != _actual) {
        _actual = candidate;
        refresh();
    }
}

core::Task<> NuevoPacienteDesktop::_irA(int index)
{
    QWidget *card = seccion(index);
    QScrollArea *scroll = _page->scrollArea();
    if (!card || !scroll || !scroll->widget())
        co_return;
    // Set before the scrolling, so the index reacts at once. The refresh must also come before the
    // target is computed, as it can move the cards.
    _actual = index;
    refresh();
    QScrollBar *bar = scroll->verticalScrollBar();
    // The last cards can lie lower than the bar can go: a top of 1500 with a maximum of 1200 gives
    // 1200.
    const int target = std::clamp(card->mapTo(scroll->widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    // Two animations on one bar would pull it back and forth. Stopping the earlier one also
    // deletes it, which ends the wait of the _irA call that started it.
    if (_animation)
        _animation->stop();
    const int duration = core::Motion::duration(250);
    if (duration <= 0 || bar->value() == target) {
        bar->setValue(target);
        co_return;
    }
    auto *animation = new QVariantAnimation(this);
    _animation = animation;
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollBar> guardBar(bar);
    // Each step moves the bar and so also runs _seguirSeccion: the highlighted entry can change on
    // the way past other sections.
    connect(animation, &QVariantAnimation::valueChanged, this, [guardBar](const QVariant &value) {
        if (guardBar)
            guardBar->setValue(value.toInt());
    });
    // Done when it ends, and also when a later move stops it.
    core::Completion<bool> done;
    connect(animation, &QObject::destroyed, this, [done]() mutable { done.complete(true); });
    // DeleteWhenStopped is what makes destroyed fire at the end; without it the wait below would
    // last as long as the animation object.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Nothing of the page is touched after the wait, so no guard is needed here.
    co_await done.result();
}

core::Task<> NuevoPacienteDesktop::_crear(bool conNota)
{
    // Taken before the wait, since the page or the view model may be gone by the time crear
    // returns.
    QPointer<NuevoPacienteDesktop> self(this);
    QPointer<NuevoPacienteViewModel> vm(_vm);
    if (!vm)
        co_return;
    co_await vm->crear(conNota);
    if (!self || !vm || vm->isDisposed())
        co_return;
    // Only incomplete data sends the therapist back to the top, where DatosBody has the fields.
    // With complete data the page stays where it is.
    if (!vm->datosCompletos())
        co_await _irA(0);
}
