/*
 * Draws a patient's record for the desktop: a header with actions, a tab bar, and one body that
 * shows the timeline, the admission answers or the data form. The view model holds the state, and
 * its changed signal runs refresh, which fills the header and body slots under a key made from
 * their content. Presses go back to the view model or to the callbacks in _inputs. The data form
 * stays in place while the user types, so refresh updates its live lines by object name instead.
 * The helpers at the top supply rows, painted cards and the layout that depends on the width.
 */
#include "ui/views/patients/patient_detail/patient_detail_desktop.h"

#include "core/async.h"
#include "time/clinic_time.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/views/patients/patient_detail/patient_timeline_pane.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_field_binding.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_card.h"
#include "ui/widgets/patients/desk_datum.h"
#include "ui/widgets/patients/desk_field_label.h"
#include "ui/widgets/patients/desk_initials.h"
#include "ui/widgets/patients/desk_tabs.h"
#include "ui/widgets/patients/patient_card.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using models::TimelineFiltro;
using models::TimelineItem;
using models::TimelineItemKind;

namespace {

// Stacks the children from top to bottom and skips null ones. The layout makes the new box their
// parent, so they are deleted with it; the box itself has no parent until the caller places it.
QWidget *vbox(QList<QWidget *> children, int spacing, QMargins margins = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child);
    return box;
}

// Sets the children side by side and skips null ones. With stretchEnd the spare width gathers
// after the last child, so they stay together on the left; a widget added to the layout later
// lands beyond that stretch, at the right edge.
QWidget *hbox(QList<QWidget *> children, int spacing, bool stretchEnd = true, Qt::Alignment align = {})
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child, 0, align);
    if (stretchEnd)
        layout->addStretch(1);
    return box;
}

TextLine *line(const QString &value, const AppTextStyle &style, PaletteRole color = PaletteRole::text)
{
    return new TextLine(value, style, color);
}

// A small text link.
class _TextAction : public TapSurface
{
public:
    _TextAction(const QString &label, std::function<void()> action) : TapSurface(TapSurface::WithoutAction::inert)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->addWidget(line(label, AppTextStyles::label(), PaletteRole::primary));
        setAction(std::move(action));
    }
};

// ---- Section 0 ------------------------------------------------------------------------------------------

// The three blocks of the first section, placed by the width.
class _TimelineBlocks : public ResponsiveBox
{
public:
    _TimelineBlocks(QWidget *sideCards, QWidget *timeline, QWidget *aiCard)
        : _side(sideCards), _timeline(timeline), _ai(aiCard)
    {
        // There is no QLayout here: the three children only get this widget as parent, which also
        // hands over their ownership, and arrange sets their geometry.
        setObjectName(QStringLiteral("patient-section-blocks"));
        for (QWidget *child : {_side, _timeline, _ai})
            child->setParent(this);
    }

protected:
    // Serves both measuring and placing: with `apply` false it only returns the height needed at
    // `width`, with `apply` true it also moves the children. Both must work from the same numbers,
    // or the reserved height would not fit what is drawn.
    int arrange(int width, bool apply) const override
    {
        const patient_record::SectionBlocks blocks = patient_record::sectionBlocks(width);
        using A = patient_record::SectionBlocks::Arrangement;
        if (blocks.arrangement == A::threeColumns) {
            const int side = int(std::lround(blocks.side));
            const int timeline = int(std::lround(blocks.timeline));
            // The AI card takes what is left after the rounded columns and two gaps of 24, so
            // rounding never leaves a seam at the right edge. With a width of 1100, a side of 260
            // and a timeline of 520, it gets 272 and starts at 828.
            const int ai = width - side - timeline - 48;
            const int h = std::max({heightOf(_side, side), heightOf(_timeline, timeline), heightOf(_ai, ai)});
            if (apply) {
                place(_side, QRect(0, 0, side, heightOf(_side, side)));
                place(_timeline, QRect(side + 24, 0, timeline, heightOf(_timeline, timeline)));
                place(_ai, QRect(side + 24 + timeline + 24, 0, ai, heightOf(_ai, ai)));
            }
            return h;
        }
        // The AI card moves under the side cards, 14 below them, and the timeline takes the rest
        // of the width after a gap of 24. The height is that of the taller column.
        if (blocks.arrangement == A::twoColumns) {
            const int side = int(std::lround(blocks.side));
            const int timeline = width - side - 24;
            const int sideHeight = heightOf(_side, side) + 14 + heightOf(_ai, side);
            if (apply) {
                place(_side, QRect(0, 0, side, heightOf(_side, side)));
                place(_ai, QRect(0, heightOf(_side, side) + 14, side, heightOf(_ai, side)));
                place(_timeline, QRect(side + 24, 0, timeline, heightOf(_timeline, timeline)));
            }
            return std::max(sideHeight, heightOf(_timeline, timeline));
        }
        // In a single column the AI card comes before the timeline, so a long timeline does not
        // push it to the bottom. Each step adds a gap of 24, and the one after the last block is
        // taken off in the return.
        int y = 0;
        for (QWidget *child : {_side, _ai, _timeline}) {
            const int h = heightOf(child, width);
            if (apply)
                place(child, QRect(0, y, width, h));
            y += h + 24;
        }
        return y - 24;
    }
    int preferredWidth() const override { return 1028; }

private:
    QWidget *_side;
    QWidget *_timeline;
    QWidget *_ai;
};

// Lays out a card's heading with the action pushed to the right edge. A null action leaves only
// the title, which the weekly sessions card uses when its appointments could not be read.
QWidget *cardTitleRow(AppIcon icon, const QString &title, QWidget *action)
{
    auto *glyph = new IconGlyph(icon, 16, ThemeColor(PaletteRole::textMuted));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // An icon without a code point is left out. Its glyph never entered a layout and so has no
    // parent to delete it, hence the delete here.
    if (icon.codePoint())
        layout->addWidget(glyph);
    else
        delete glyph;
    layout->addWidget(line(title, AppTextStyles::titleSm()));
    layout->addStretch(1);
    if (action)
        layout->addWidget(action);
    return row;
}

// The AI card's rows: look like a field or a suggestion, and only open the assistant.
class _AskRow : public TapSurface
{
public:
    // `field` picks between two looks for the same behaviour: an input lookalike with muted text,
    // border and send icon, or a plain suggestion with an arrow. Both are just a surface that runs
    // `action`; nothing can be typed.
    _AskRow(const QString &label, bool field, std::function<void()> action)
        : TapSurface(TapSurface::WithoutAction::inert), _field(field)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 8, 8);
        layout->setSpacing(8);
        layout->addWidget(line(label, field ? AppTextStyles::body() : AppTextStyles::sans(600, 14, 20),
                               field ? PaletteRole::textMuted : PaletteRole::text),
                          1);
        layout->addWidget(new IconGlyph(AppIcon(field ? LucideIcons::send : LucideIcons::arrowRight), 16,
                                        ThemeColor(field ? PaletteRole::onAi : PaletteRole::ai)));
        // paintEvent draws the coloured square at fixed coordinates that count on this height.
        if (field)
            setFixedHeight(44);
        setAction(std::move(action));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(_field ? QPen(ThemeColor(PaletteRole::border).resolve(), 1) : Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
        // A 1 px pen is centred on its path, so the half pixel inset keeps the whole border inside
        // the widget and on full pixels.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_field) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeColor(PaletteRole::ai).resolve());
            // The square is 30 high and starts 7 from the top, which leaves 7 below it in the 44
            // high row. It is painted by the row itself, so the send icon, a child widget, appears
            // on top of it.
            painter.drawRoundedRect(QRectF(width() - 37, 7, 30, 30), 8, 8);
        }
    }

private:
    bool _field;
};

class _AiPanel : public QWidget
{
public:
    explicit _AiPanel(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(child);
    }

protected:
    // Paints only the rounded background; the content is a child widget and is drawn over it. The
    // colour is resolved at each paint rather than stored, so a repaint picks up the palette of
    // that moment.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::aiSoft).resolve());
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

} // namespace

// `viewModel` must not be null: it is used here without a check, and it has to stay alive as long
// as the callbacks made in this class can run.
PatientDetailDesktop::PatientDetailDesktop(PatientDetailViewModel *viewModel, Inputs inputs, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("patient-detail-desktop"));
    _header = new WidgetSlot(QStringLiteral("patient-desktop-header"));
    // The order of the labels fixes the section numbers: 0 timeline, 1 admission, 2 data. refresh
    // compares seccion() with these numbers and the "Editar" link of the data card selects 2, so
    // reordering the tabs means changing those too.
    _tabs = new DeskTabs({QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión"), QStringLiteral("Datos")},
                         _viewModel->seccion(), [this](int index) { _viewModel->selectSection(index); },
                         {QStringLiteral("patient-tab-timeline"), QStringLiteral("patient-tab-admision"),
                          QStringLiteral("patient-tab-config")});
    _body = new WidgetSlot(QStringLiteral("patient-desktop-body"));
    // A load that failed says so above the record: alone when nothing of
    // the patient is known (or the patient is gone), above what was read
    // when a reload failed.
    auto *failed = new LoadFailedNotice(_viewModel, {.name = QStringLiteral("patient-load-error"),
                                                     .message = QStringLiteral("No se pudo cargar el paciente."),
                                                     .desktop = true});
    DesktopPage::Params page;
    page.header = vbox({_header, _tabs}, 16);
    page.children = {failed, _body};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage(page));
    // `this` as receiver makes Qt drop the connection when the widget is destroyed. The signal
    // only reports later changes, so the present state needs the direct call that follows, and
    // that call needs _header, _tabs and _body to exist already.
    connect(_viewModel, &core::BaseViewModel::changed, this, &PatientDetailDesktop::refresh);
    refresh();
    // The agenda is read once, when the desktop layout first appears.
    if (!_viewModel->agendaCargada())
        core::spawn(_viewModel->loadAgendaPaciente(), "PatientDetailViewModel.loadAgendaPaciente");
}

PatientDetailDesktop::~PatientDetailDesktop() = default;

void PatientDetailDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

// Brings the whole view in line with the view model and can be called at any time after
// construction. Header and body are filled under a key, so whatever their builders read must
// either be part of that key or be written into the existing widgets at the end of this method.
void PatientDetailDesktop::refresh()
{
    PatientDetailViewModel &vm = *_viewModel;
    const bool bones = vm.showBones();
    // A record that could not be read shows its failure alone: no name it
    // does not know, and none of the doors of a record (a recording asks for
    // a consent nobody could read, the assistant and the tabs need the patient).
    const bool unreadable = vm.recordUnreadable();
    // The unreadable case is tested first, so it wins over any name. The sample name appears only
    // while loading with no name known, to give the skeleton a line of natural length; a name
    // already known stays visible during a load.
    const QString title = unreadable ? QStringLiteral("Ficha del paciente")
                          : vm.nombreCompleto().isEmpty() && bones ? QStringLiteral("Nombre del paciente")
                                                                   : vm.nombreCompleto();
    const QString subtitle = unreadable ? QString()
                             : vm.profileSummary().isEmpty() && bones
                                 ? QStringLiteral("En terapia desde marzo · 12 sesiones · SOAP")
                                 : vm.profileSummary();
    // The key holds everything the builder reads. The control character between title and subtitle
    // keeps "ab" + "c" apart from "a" + "bc", which would otherwise give the same key. The builder
    // captures locals by reference, so it has to run within this call.
    _header->fillFor(QString::number(bones) + QString::number(unreadable) + title + QChar(1) + subtitle, [&]() -> QWidget * {
        DesktopPageHeader::Params header;
        header.title = title;
        header.subtitle = subtitle;
        // Only the first crumb has an action; the second is the page being shown.
        header.breadcrumbs = {DesktopBreadcrumb{QStringLiteral("Pacientes"), [this] { _viewModel->goBack(); }},
                              DesktopBreadcrumb{title, {}}};
        header.leading = new DeskInitials(PatientCard::initialsOf(title), 64, false, 21);
        if (!unreadable) {
            AppButton::Params ask;
            ask.label = QStringLiteral("Preguntar a Halvora");
            ask.icon = AppIcon(LucideIcons::sparkles);
            ask.variant = AppButtonVariant::ai;
            ask.size = AppButtonSize::small;
            ask.onPressed = [this] { core::spawn(_viewModel->askAi(), "PatientDetailViewModel.askAi"); };
            auto *askButton = new AppButton(ask);
            askButton->setObjectName(QStringLiteral("patient-ask-ai"));
            AppButton::Params start;
            start.label = QStringLiteral("Iniciar sesión");
            start.icon = AppIcon(LucideIcons::mic);
            start.size = AppButtonSize::small;
            // A session can't be started until the record is there, so the button gets no action
            // during the load. `bones` is in the key, so the header is built again with the action
            // once loading ends.
            if (!bones)
                start.onPressed = [this] { core::spawn(_viewModel->startSession(), "PatientDetailViewModel.startSession"); };
            auto *startButton = new AppButton(start);
            startButton->setObjectName(QStringLiteral("patient-start-session"));
            header.actions = {askButton, startButton};
        }
        header.titleStyle = AppTextStyles::display(28, 34, -0.56);
        auto *pageHeader = new DesktopPageHeader(header);
        // One line however long the name: a name saved longer never pushes
        // the page (and the button just pressed) down.
        pageHeader->titleLine()->setMaxLines(1);
        pageHeader->titleLine()->setElide(true);
        // The title may be cut on screen, so the tooltip carries it in full.
        pageHeader->titleLine()->setToolTip(title);
        AppSkeleton::Params skeleton;
        skeleton.loading = bones;
        skeleton.child = pageHeader;
        return new AppSkeleton(skeleton);
    });
    // The section can also change from outside the tab bar, as with the "Editar" link on the data
    // card, so the selected tab is taken from the view model on each refresh.
    _tabs->setSelectedIndex(vm.seccion());
    _tabs->setVisible(!unreadable);

    // Loading is tested before failure, so a load in progress shows the skeleton. Among the
    // sections, any number other than 1 or 2 falls back to the timeline. The kind also opens the
    // key, so moving to another section changes it.
    QString kind;
    if (bones)
        kind = QStringLiteral("bones");
    else if (unreadable)
        kind = QStringLiteral("failed");
    else
        kind = vm.seccion() == 1 ? QStringLiteral("admision") : vm.seccion() == 2 ? QStringLiteral("datos") : QStringLiteral("timeline");
    // Sections rebuild when their content changes; the data form only when a new record arrives.
    QString key = kind;
    // These are the values buildTimelineTab prints on the side and AI cards; one added there must
    // be added here too, or the card keeps its old text. The timeline's entries are not in the
    // key, because the pane is handed the view model itself.
    if (kind == QStringLiteral("timeline")) {
        key += (vm.sesionesFijasTitulo().value_or(QString())) + QChar(1) + vm.sesionesFijasDetalle() + QChar(1)
               + QString::number(vm.agendaUnread()) + QString::number(vm.agendaLoading())
               + vm.telefono() + vm.email() + vm.sesionLabel() + vm.notasConIaLabel() + vm.iaResumen()
               + QString::number(vm.tieneCuenta()) + QString::number(vm.recordRevision());
    } else if (kind == QStringLiteral("admision")) {
        // Each intake counts with its id and its number of answers, so a new intake or an added
        // answer changes the key. The unread and loading flags below let the failure card appear,
        // show its retry and go away.
        for (const models::RespuestaFormularioDto &r : vm.respuestasAdmision())
            key += r.id() + QString::number(r.respuestas().size());
        key += vm.consentimientoLabel() + QString::number(vm.admisionUnread()) + QString::number(vm.admisionLoading());
    } else if (kind == QStringLiteral("datos")) {
        // Typing, validation and saving must not replace the editors, which would lose focus and
        // cursor in the middle of a word. Only the revision counts here, and the rest is updated
        // in place further down.
        key += QString::number(vm.recordRevision());
    }
    _body->fillFor(key, [&]() -> QWidget * {
        // The skeleton takes the shape of the timeline section whichever tab is selected.
        if (kind == QStringLiteral("bones")) {
            AppSkeleton::Params skeleton;
            skeleton.loading = true;
            skeleton.child = buildTimelineTab(true);
            return new AppSkeleton(skeleton);
        }
        if (kind == QStringLiteral("admision"))
            return buildAdmisionTab();
        if (kind == QStringLiteral("datos"))
            return buildDatosTab();
        if (kind == QStringLiteral("timeline"))
            return buildTimelineTab(false);
        // Failed: the notice above stands alone.
        return static_cast<QWidget *>(nullptr);
    });

    // The data form's live parts.
    if (_datos) {
        // From here on the widgets are found by the object names buildDatosTab gives them. A name
        // changed on one side only makes findChild return null, and that part silently stops
        // updating. This runs after the body is filled, so a form built in this same call gets its
        // live values as well.
        if (auto *message = _datos->findChild<TextLine *>(QStringLiteral("patient-validation"))) {
            message->setText(vm.validationMessage());
            message->setVisible(vm.hasValidationMessage());
        }
        if (auto *error = _datos->findChild<TextLine *>(QStringLiteral("patient-save-error"))) {
            error->setText(vm.saveErrorText());
            error->setVisible(vm.hasError());
        }
        if (auto *save = _datos->findChild<AppButton *>(QStringLiteral("patient-save"))) {
            const bool saving = vm.busy(PatientDetailViewModel::submitKey);
            save->setLabel(saving ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
            // The empty function takes the action away while a save is running, so a second press
            // cannot start another; the refresh after the save puts it back.
            save->setOnPressed(saving ? std::function<void()>()
                                      : [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); });
        }
        if (auto *sw = _datos->findChild<AppSwitch *>(QStringLiteral("patient-whatsapp-opt-out")))
            if (sw->value() != vm.whatsAppRecordatoriosOptOut())
                sw->setValue(vm.whatsAppRecordatoriosOptOut());
        if (auto *value = _datos->findChild<TextLine *>(QStringLiteral("patient-plantilla-value")))
            value->setText(vm.plantillaActual());
        if (auto *detail = _datos->findChild<TextLine *>(QStringLiteral("patient-plantilla-detail")))
            detail->setText(vm.plantillaDetalle());
        if (auto *marco = _datos->findChild<TextLine *>(QStringLiteral("patient-marco-value")))
            marco->setText(vm.marcoLabel());
        // The slot is the one buildDatosTab reserves through partFailureSlot. The name used here
        // is that key with "-slot" added, so the two have to change together.
        showPartFailure(
            _datos->findChild<QWidget *>(QStringLiteral("patient-plantillas-unread-slot")), vm.plantillasFailure(),
            [this] { core::spawn(_viewModel->retryPlantillas(), "PatientDetailViewModel.retryPlantillas"); },
            vm.plantillasLoading(), QStringLiteral("patient-plantillas-unread"), true);
    }
}

// Builds the first section's three blocks. With `placeholder` it serves as the content of the
// loading skeleton: the agenda failure is ignored and the timeline pane gets no view model.
QWidget *PatientDetailDesktop::buildTimelineTab(bool placeholder)
{
    PatientDetailViewModel &vm = *_viewModel;
    // Fixed weekly sessions.
    const std::optional<QString> fijasTitulo = vm.sesionesFijasTitulo();
    // The appointments that could not be read: the card says so, with its
    // retry, and offers no change to a series it does not know.
    const bool agendaUnread = !placeholder && vm.agendaUnread();
    QWidget *edit = nullptr;
    if (!agendaUnread) {
        // The label tells whether a series exists, but both labels open the same dialog call. When
        // the agenda is unread `edit` stays null and cardTitleRow leaves the link out.
        edit = new _TextAction(fijasTitulo ? QStringLiteral("Editar") : QStringLiteral("Configurar"), [this] {
            core::spawn(_viewModel->openSesionesFijas(), "PatientDetailViewModel.openSesionesFijas");
        });
        edit->setObjectName(QStringLiteral("patient-sesiones-fijas-editar"));
    }
    QList<QWidget *> fijasParts{cardTitleRow(AppIcon(LucideIcons::calendarClock), QStringLiteral("Sesiones fijas"), edit)};
    if (agendaUnread) {
        // The retry repeats the read the constructor starts. agendaLoading is part of the timeline
        // key, so the card is rebuilt when the retry begins and again when it ends.
        fijasParts.append(partFailure(
            QStringLiteral("No se pudieron cargar sus próximos turnos."),
            [this] { core::spawn(_viewModel->loadAgendaPaciente(), "PatientDetailViewModel.loadAgendaPaciente"); },
            vm.agendaLoading(), QStringLiteral("patient-agenda-error"), true));
    } else {
        auto *fijasValue = line(fijasTitulo.value_or(QStringLiteral("Sin sesiones fijas")), AppTextStyles::sans(700, 17, 22));
        fijasValue->setObjectName(QStringLiteral("patient-sesiones-fijas-titulo"));
        auto *fijasDetail = line(vm.sesionesFijasDetalle(), AppTextStyles::meta(), PaletteRole::textMuted);
        fijasDetail->setObjectName(QStringLiteral("patient-sesiones-fijas-detalle"));
        fijasParts << fijasValue << fijasDetail;
    }
    auto *fijas = new DeskCard(vbox(fijasParts, 8), QMargins(18, 18, 18, 18));
    fijas->setObjectName(QStringLiteral("patient-sesiones-fijas"));

    // Data.
    auto dash = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text.trimmed(); };
    auto *datosEdit = new _TextAction(QStringLiteral("Editar"), [this] { _viewModel->selectSection(2); });
    datosEdit->setObjectName(QStringLiteral("patient-datos-editar"));
    // `dash` trims the contact values and shows "—" when nothing but blanks remains, so an empty
    // phone still has a visible value. The session and notes labels are printed as the view model
    // gives them.
    auto *datos = new DeskCard(
        vbox({cardTitleRow({}, QStringLiteral("Datos"), datosEdit), new DeskDatum(QStringLiteral("Teléfono"), dash(vm.telefono())),
              new DeskDatum(QStringLiteral("Email"), dash(vm.email())),
              new DeskDatum(QStringLiteral("Cuenta"), vm.tieneCuenta() ? QStringLiteral("Activa") : QStringLiteral("Sin cuenta"),
                            ThemeColor(vm.tieneCuenta() ? PaletteRole::primary : PaletteRole::textMuted)),
              new DeskDatum(QStringLiteral("Sesión"), vm.sesionLabel()),
              new DeskDatum(QStringLiteral("Notas con Halvora"), vm.notasConIaLabel())},
             12),
        QMargins(18, 18, 18, 18));
    datos->setObjectName(QStringLiteral("patient-datos-card"));
    auto *side = vbox({fijas, datos}, 14);
    side->setObjectName(QStringLiteral("patient-side-cards"));

    // The assistant.
    auto ask = [this] { core::spawn(_viewModel->askAi(), "PatientDetailViewModel.askAi"); };
    auto *aiTitle = hbox({new IconGlyph(AppIcon(LucideIcons::sparkles), 16, ThemeColor(PaletteRole::ai)),
                          line(QStringLiteral("Pregúntale a Halvora"), AppTextStyles::titleSm(), PaletteRole::ai)},
                         8);
    auto *aiCard = new _AiPanel(vbox({aiTitle, line(vm.iaResumen(), AppTextStyles::body(), PaletteRole::textMuted),
                                      new _AskRow(QStringLiteral("¿Qué patrones ves?"), false, ask),
                                      new _AskRow(QStringLiteral("Resumen de los últimos 2 meses"), false, ask),
                                      new _AskRow(QStringLiteral("Tu pregunta…"), true, ask)},
                                     12));
    aiCard->setObjectName(QStringLiteral("patient-ai-card"));

    QWidget *timeline = newPatientTimelinePane(placeholder ? nullptr : _viewModel, placeholder);
    return new _TimelineBlocks(side, timeline, aiCard);
}

// Builds the admission section: on the left the failure, the empty message or the answers, on the
// right the consent card, which is there in all three cases.
QWidget *PatientDetailDesktop::buildAdmisionTab()
{
    PatientDetailViewModel &vm = *_viewModel;
    QList<QWidget *> main;
    const std::optional<models::RespuestaFormularioDto> latest = vm.ultimaRespuestaAdmision();
    // The failure replaces the answers only when there are none. If a reload fails after some were
    // read, the known ones stay on screen.
    if (!latest && vm.admisionUnread()) {
        auto *failed = new DeskCard(partFailure(QStringLiteral("No se pudieron cargar las respuestas de admisión."),
                                                [this] {
                                                    core::spawn(_viewModel->retryAdmision(),
                                                                "PatientDetailViewModel.retryAdmision");
                                                },
                                                vm.admisionLoading(), QStringLiteral("patient-admision-error"), true),
                                    QMargins(18, 18, 18, 18));
        main.append(failed);
    } else if (!latest) {
        auto *empty = new DeskCard(line(QStringLiteral("Este paciente todavía no completó un formulario de admisión."),
                                        AppTextStyles::body(), PaletteRole::textMuted),
                                   QMargins(18, 18, 18, 18));
        empty->setObjectName(QStringLiteral("patient-admision-empty"));
        main.append(empty);
    } else {
        // The latest intake: the first answer alone, then pairs; an odd last one beside an empty cell.
        const QString nombre = latest->formularioNombre().isEmpty() ? QStringLiteral("Formulario de admisión")
                                                                    : latest->formularioNombre();
        QList<QWidget *> parts{line(nombre, AppTextStyles::titleSm())};
        const QString respondido = PatientDetailViewModel::admisionRespondidaLabel(*latest);
        // Without a label for when it was answered, the line is left out rather than kept as a
        // blank row.
        if (!respondido.isEmpty())
            parts.append(line(respondido, AppTextStyles::meta(), PaletteRole::textMuted));
        // Makes one question and answer cell. It captures `latest` by reference and is used only
        // within this branch, where `latest` holds a value.
        auto answer = [&](const models::PreguntaAdmision &pregunta, bool divider) -> QWidget * {
            const QString value = PatientDetailViewModel::formatRespuesta(*latest, pregunta);
            // "—" is how formatRespuesta marks a missing answer, and it is recognised by that
            // exact text. If the mark changes there, it must change here, or it would be printed
            // as if it were the patient's answer.
            auto *valueLine = value == QStringLiteral("—")
                                  ? line(QStringLiteral("Sin respuesta"), AppTextStyles::sans(500, 15, 22), PaletteRole::textMuted)
                                  : line(value, AppTextStyles::sans(500, 15, 22));
            valueLine->setObjectName(QStringLiteral("patient-answer-value"));
            QList<QWidget *> cell;
            if (divider) {
                auto *rule = new QWidget;
                rule->setFixedHeight(1);
                // A plain child widget does not paint its palette's window colour without this
                // flag, and the rule would be invisible. Its colour is resolved once, when the
                // cell is built.
                rule->setAutoFillBackground(true);
                QPalette palette = rule->palette();
                palette.setColor(QPalette::Window, ThemeColor(PaletteRole::surfaceMuted).resolve());
                rule->setPalette(palette);
                cell.append(rule);
            }
            cell.append(line(pregunta.pregunta(), AppTextStyles::meta(), PaletteRole::textMuted));
            cell.append(valueLine);
            auto *box = vbox(cell, 6);
            box->setObjectName(QStringLiteral("patient-answer"));
            return box;
        };
        const QList<models::PreguntaAdmision> &preguntas = latest->preguntas();
        if (!preguntas.isEmpty())
            parts.append(answer(preguntas.first(), false));
        // With four questions, the first stands alone, questions 2 and 3 share a row, and question
        // 4 gets a row with an empty cell. With one question the loop does not run.
        for (qsizetype i = 1; i < preguntas.size(); i += 2) {
            auto *pair = new QWidget;
            pair->setObjectName(QStringLiteral("patient-answer-row"));
            auto *layout = new QHBoxLayout(pair);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(32);
            layout->addWidget(answer(preguntas.at(i), true), 1, Qt::AlignTop);
            if (i + 1 < preguntas.size()) {
                layout->addWidget(answer(preguntas.at(i + 1), true), 1, Qt::AlignTop);
            } else {
                // The empty cell has the same stretch as an answer, so a lone last answer keeps
                // half the width and lines up with the column above.
                auto *empty = new QWidget;
                empty->setObjectName(QStringLiteral("patient-answer-empty"));
                layout->addWidget(empty, 1);
            }
            parts.append(pair);
        }
        auto *card = new DeskCard(vbox(parts, 14), QMargins(20, 20, 20, 20));
        card->setObjectName(QStringLiteral("patient-admision-card"));
        main.append(card);
        if (vm.respuestasAdmision().size() > 1) {
            main.append(line(QStringLiteral("Respuestas anteriores"), AppTextStyles::titleSm()));
            // Starts at 1 because the entry at 0 is taken to be the latest intake, already shown
            // in the card above. The list must therefore arrive with the newest first.
            for (qsizetype i = 1; i < vm.respuestasAdmision().size(); ++i) {
                const models::RespuestaFormularioDto &earlier = vm.respuestasAdmision().at(i);
                QStringList meta;
                const QString respondidoAntes = PatientDetailViewModel::admisionRespondidaLabel(earlier);
                // Joining a list instead of adding texts avoids a leading separator: without an
                // answered label the line holds just the number of questions.
                if (!respondidoAntes.isEmpty())
                    meta.append(respondidoAntes);
                meta.append(PatientDetailViewModel::preguntasLabel(int(earlier.preguntas().size())));
                auto *metaLine = line(meta.join(QStringLiteral(" · ")), AppTextStyles::meta(), PaletteRole::textMuted);
                metaLine->setObjectName(QStringLiteral("patient-admision-earlier-meta"));
                auto *earlierCard =
                    new DeskCard(vbox({line(earlier.formularioNombre(), AppTextStyles::label()), metaLine}, 4),
                                 QMargins(18, 14, 18, 14));
                earlierCard->setObjectName(QStringLiteral("patient-admision-earlier"));
                main.append(earlierCard);
            }
        }
    }
    // Icon shape and colour both follow consentimientoNotas, a check in the primary colour when
    // given and a muted clock when not, while the wording comes separately from
    // consentimientoLabel.
    auto *consentIcon = new IconGlyph(AppIcon(vm.consentimientoNotas() ? LucideIcons::circleCheck : LucideIcons::clock), 16,
                                      ThemeColor(vm.consentimientoNotas() ? PaletteRole::primary : PaletteRole::textMuted));
    auto *consentLabel = line(vm.consentimientoLabel(), AppTextStyles::meta());
    consentLabel->setObjectName(QStringLiteral("patient-consentimiento"));
    auto *consent = new DeskCard(vbox({line(QStringLiteral("Consentimientos"), AppTextStyles::titleSm()),
                                       hbox({consentIcon, consentLabel}, 8)},
                                      12),
                                 QMargins(18, 18, 18, 18));
    DesktopColumns::Params columns;
    columns.first = vbox(main, 16);
    columns.second = consent;
    columns.firstFlex = 13;
    columns.secondFlex = 6;
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 280;
    return new DesktopColumns(columns);
}

// Builds the data form and the note settings beside it. The texts are bound to the controllers in
// _inputs, which come from outside this class. refresh later updates the parts that change while
// the form is open.
QWidget *PatientDetailDesktop::buildDatosTab()
{
    PatientDetailViewModel &vm = *_viewModel;
    auto field = [](TextController *controller, const QString &key, DesktopTextField::Params params) {
        auto *f = new DesktopTextField(params);
        f->setObjectName(key);
        // The binding needs both a single line editor and a controller; without either, the field
        // is shown but not tied to any value.
        if (auto *edit = qobject_cast<QLineEdit *>(f->editor()); edit && controller)
            bindTextField(edit, controller);
        return f;
    };
    auto labelled = [](const QString &label, QWidget *f) { return vbox({new DeskFieldLabel(label), f}, 6); };
    auto pair = [](QWidget *a, QWidget *b) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(a, 1, Qt::AlignTop);
        // A null second widget becomes an empty one with the same stretch, so the session price
        // keeps the half width of the fields above it.
        layout->addWidget(b ? b : new QWidget, 1, Qt::AlignTop);
        return row;
    };
    DesktopTextField::Params text;
    text.compact = true;
    // The other kinds start as copies of `text`, so a setting meant for all fields has to be made
    // on `text` before these copies.
    DesktopTextField::Params phone = text;
    phone.keyboardType = DesktopTextField::KeyboardType::phone;
    DesktopTextField::Params mail = text;
    mail.keyboardType = DesktopTextField::KeyboardType::emailAddress;
    DesktopTextField::Params number = text;
    number.keyboardType = DesktopTextField::KeyboardType::decimalNumber;
    number.hint = QStringLiteral("2.500");

    AppSwitch::Params sw;
    sw.value = vm.whatsAppRecordatoriosOptOut();
    sw.onChanged = [this](bool value) { _viewModel->setWhatsAppRecordatoriosOptOut(value); };
    auto *whatsApp = new AppSwitch(sw);
    whatsApp->setObjectName(QStringLiteral("patient-whatsapp-opt-out"));
    auto *switchRow = hbox({line(QStringLiteral("No enviar WhatsApp de recordatorio"), AppTextStyles::body())}, 8, true,
                           Qt::AlignVCenter);
    // hbox has already closed the row with a stretch, so adding the switch afterwards puts it at
    // the right edge, away from its label. The cast holds because hbox installs a QHBoxLayout.
    qobject_cast<QHBoxLayout *>(switchRow->layout())->addWidget(whatsApp, 0, Qt::AlignVCenter);

    // This line and the save error are created even when there is nothing to say, because refresh
    // looks them up by name and only changes text and visibility. Hidden, they take no room in the
    // card.
    auto *validation = line(vm.validationMessage(), AppTextStyles::meta(), PaletteRole::danger);
    validation->setObjectName(QStringLiteral("patient-validation"));
    validation->setVisible(vm.hasValidationMessage());
    auto *saveError = line(vm.saveErrorText(), AppTextStyles::meta(), PaletteRole::textMuted);
    saveError->setObjectName(QStringLiteral("patient-save-error"));
    saveError->setVisible(vm.hasError());
    AppButton::Params save;
    // Label and action are only the starting state; refresh swaps both while a save is running.
    save.label = QStringLiteral("Guardar");
    save.size = AppButtonSize::small;
    save.onPressed = [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); };
    auto *saveButton = new AppButton(save);
    saveButton->setObjectName(QStringLiteral("patient-save"));
    auto *saveRow = new QWidget;
    auto *saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    saveLayout->addStretch(1);
    saveLayout->addWidget(saveButton);

    auto *left = new DeskCard(
        vbox({line(QStringLiteral("Datos del paciente"), AppTextStyles::titleSm()),
              pair(labelled(QStringLiteral("Nombre"), field(_inputs.nombre, QStringLiteral("patient-nombre"), text)),
                   labelled(QStringLiteral("Apellido"), field(_inputs.apellido, QStringLiteral("patient-apellido"), text))),
              pair(labelled(QStringLiteral("Teléfono"), field(_inputs.telefono, QStringLiteral("patient-telefono"), phone)),
                   labelled(QStringLiteral("Email"), field(_inputs.email, QStringLiteral("patient-email"), mail))),
              pair(labelled(QStringLiteral("Precio sesión"), field(_inputs.precio, QStringLiteral("patient-precio"), number)),
                   nullptr),
              switchRow, validation, saveError, saveRow},
             16),
        QMargins(20, 20, 20, 20));
    left->setObjectName(QStringLiteral("patient-datos-form"));

    // Makes a pressable card with a label, a value and, if detailKey is not empty, a detail line.
    // The key decides, not the text: a detail that is empty now still gets its line, so refresh
    // can fill it later. The card has no margins of its own, so the surface reaches its edges.
    auto pickerRow = [](const QString &label, const QString &valueKey, const QString &value, const QString &detailKey,
                        const QString &detail, std::function<void()> action) {
        auto *surface = new TapSurface(TapSurface::WithoutAction::inert);
        auto *labelLine = line(label, AppTextStyles::tag(), PaletteRole::textMuted);
        labelLine->setUpperCase(true);
        auto *valueLine = line(value, AppTextStyles::label());
        valueLine->setObjectName(valueKey);
        QList<QWidget *> texts{labelLine, valueLine};
        if (!detailKey.isEmpty()) {
            auto *detailLine = line(detail, AppTextStyles::meta(), PaletteRole::textMuted);
            detailLine->setObjectName(detailKey);
            texts.append(detailLine);
        }
        auto *layout = new QHBoxLayout(surface);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->addWidget(vbox(texts, 2), 1);
        layout->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 16, ThemeColor(PaletteRole::textMuted)));
        surface->setAction(std::move(action));
        surface->setAutoFillBackground(false);
        auto *frame = new DeskCard(surface, QMargins(0, 0, 0, 0));
        return frame;
    };
    auto *plantilla = pickerRow(QStringLiteral("Plantilla de nota"), QStringLiteral("patient-plantilla-value"),
                                vm.plantillaActual(), QStringLiteral("patient-plantilla-detail"), vm.plantillaDetalle(),
                                [this] {
                                    // The callback is optional and is tested at the moment of the
                                    // press, since calling an empty std::function throws. The same
                                    // goes for elegirMarco below.
                                    if (_inputs.elegirPlantilla)
                                        _inputs.elegirPlantilla();
                                });
    plantilla->setObjectName(QStringLiteral("note-style-picker"));
    auto *marco = pickerRow(QStringLiteral("Marco terapéutico"), QStringLiteral("patient-marco-value"), vm.marcoLabel(),
                            QString(), QString(), [this] {
                                if (_inputs.elegirMarco)
                                    _inputs.elegirMarco();
                            });
    marco->setObjectName(QStringLiteral("patient-marco-picker"));
    // Holds the place where refresh shows that the templates could not be read, so the notice can
    // come and go without rebuilding the form.
    QWidget *unread = partFailureSlot(QStringLiteral("patient-plantillas-unread"));
    auto *right = new DeskCard(vbox({line(QStringLiteral("Notas con Halvora"), AppTextStyles::titleSm()), plantilla, marco,
                                     unread},
                                    12),
                               QMargins(20, 20, 20, 20));

    DesktopColumns::Params columns;
    columns.first = left;
    columns.second = right;
    columns.firstFlex = 3;
    columns.secondFlex = 2;
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 280;
    auto *tab = new DesktopColumns(columns);
    // refresh reaches the live parts through this pointer, so it has to be set each time the form
    // is built.
    _datos = tab;
    return tab;
}

#include "moc_patient_detail_desktop.cpp"
