/*
 * Shows the patient list as a desktop page: a search field, filter pills, a table and a note on
 * patients without an account. The widgets pass input to the view model, whose changed signal runs
 * PatientsDesktop::refresh and, from there, PatientsTable::refresh. The table keeps its row
 * widgets by patient id, so a row is refilled rather than rebuilt while its patient stays in view.
 * Header and rows take their widths from the same functions and stretch factors, and the table
 * tells both which optional columns fit. The view model is held by plain pointer and must outlive
 * the page.
 */
#include "ui/views/patients/patients/patients_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/views/patients/patients/patients_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patients/desk_initials.h"
#include "ui/widgets/patients/desk_note.h"
#include "ui/widgets/patients/desk_pill.h"
#include "ui/widgets/patients/desk_search_field.h"
#include "ui/widgets/patients/desk_tag.h"
#include "ui/widgets/patients/patient_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using models::PacienteListaDto;
using Columns = PatientsDesktop::Columns;

namespace {

// The name column takes the larger share of the room left by the fixed
// columns: a name beside its tag needs more than the next session or the note
// style, which elide gracefully.
constexpr int kPaciente = 36;
// These are stretch factors, not pixels: they split what the fixed columns leave. With 740 pixels
// left, 36 + 22 + 16 = 74 shares give 360, 220 and 160. With the notes hidden, the other two share
// the room by 36 to 22.
constexpr int kProxima = 22;
constexpr int kNotas = 16;
// Used by the header and the rows alike; a different value in one of them would shift its columns
// against the other.
constexpr int kRowPadding = 20;
// Added to the measured widths because a fixed cell has no margin of its own, while a flexible
// cell keeps 12 pixels free on its right.
constexpr int kFixedGap = 16;

// The account and action columns are as wide as the most they hold, so the
// room they would leave empty goes to the names (a name beside its "Hoy" or
// "Nuevo" tag was cut to a few letters at 1280 while these stood half empty).
double rowButtonWidth(const QString &label)
{
    // Left padding, icon, gap, text and right padding, in the order RowButton::paintEvent places
    // them. A text of 50 pixels gives 12 + 18 + 8 + 50 + 14 = 102. A change to the painted offsets
    // has to be made here too, or the text no longer fits the button.
    return 12 + 18 + 8 + TextLine::advance(label, AppDesktopText::label()) + 14;
}

// Measured once, so the header and every row share the same widths.
int cuentaWidth()
{
    static const int width = [] {
        // The icon of 14 and the spacing of 6 repeat what PatientRow builds for "Activa". The
        // widest candidate is rounded up before the gap is added: widths of 61.2, 70.5 and 48
        // would give 71 + 16 = 87. The header is measured in capitals because HeaderRow shows it
        // in capitals.
        const double activa = 14 + 6 + TextLine::advance(QStringLiteral("Activa"), AppDesktopText::metaStrong());
        const double sinCuenta = DeskTag::sizeFor(QStringLiteral("Sin cuenta")).width();
        const double header = TextLine::advance(QStringLiteral("CUENTA"), AppDesktopText::overline());
        return int(std::ceil(std::max({activa, sinCuenta, header}))) + kFixedGap;
    }();
    return width;
}

// The count is a number of a few digits: the column is as wide as its header.
int sesionesWidth()
{
    static const int width = [] {
        const double header = TextLine::advance(QStringLiteral("SESIONES"), AppDesktopText::overline());
        const double count = TextLine::advance(QStringLiteral("9999"), AppDesktopText::body());
        return int(std::ceil(std::max(header, count))) + kFixedGap;
    }();
    return width;
}

// Both labels are measured whatever buttons are on show, so the column keeps its width when a row
// changes its button or has none. It is the last column and needs no gap after it.
int actionWidth()
{
    static const int width =
        int(std::ceil(std::max(rowButtonWidth(QStringLiteral("Iniciar")), rowButtonWidth(QStringLiteral("Enviar link")))));
    return width;
}

// A cell whose width comes from its column alone, never from its text.
QWidget *flexibleCell(QWidget *content)
{
    // The Ignored policy makes the layout disregard the width the content asks for, so only the
    // stretch factor given by the caller counts. Without it a long name would widen its column in
    // one row and break the alignment with the header.
    auto *cell = new QWidget;
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    return cell;
}

// A null content gives an empty cell that still holds its width, which the header uses above the
// buttons.
QWidget *fixedCell(QWidget *content, int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *cell = new QWidget;
    cell->setFixedWidth(width);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content, 0, alignment);
    return cell;
}

// Pairs the single elided line with the Ignored policy, so the text gives way to its cell and ends
// in an ellipsis instead of pushing the cell wider.
TextLine *oneLine(const QString &text, const AppTextStyle &style, ThemeColor color)
{
    auto *line = new TextLine(text, style, color);
    line->setMaxLines(1);
    line->setElide(true);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

// Opens and closes a painter of its own, so a caller must not have one active on the same widget:
// Qt allows one painter at a time per widget.
void paintTopLine(QWidget *widget)
{
    QPainter painter(widget);
    painter.fillRect(QRectF(0, 0, widget->width(), 1), ThemeColor(PaletteRole::border).resolve());
}

// "Iniciar" (emphasised) and "Enviar link" (plain) of a row.
class RowButton final : public TapSurface
{
public:
    // The label also decides the width through sizeHint, and actionWidth measures just the two
    // labels in use. A new label has to be added there as well, or its button may be wider than
    // the column.
    RowButton(const QString &label, AppIcon icon, std::function<void()> action, bool emphasised)
        : TapSurface(WithoutAction::inert), _label(label), _icon(icon), _emphasised(emphasised)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(label);
        setAction(std::move(action));
    }

    bool isEmphasised() const { return _emphasised; }
    const QString &label() const { return _label; }

    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(rowButtonWidth(_label))), 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the one-pixel border falls on whole pixels and stays
        // inside the widget.
        const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        const QColor text = ThemeColor(_emphasised ? PaletteRole::text : PaletteRole::primary).resolve();
        if (_emphasised) {
            painter.fillPath(shape, ThemeColor(PaletteRole::surface).resolve());
            painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
            painter.drawPath(shape);
        } else {
            painter.fillPath(shape, ThemeColor(PaletteRole::primarySoft).resolve());
        }
        // Painted after the background and before the icon and the text, so the tint covers the
        // fill but leaves the label clear. The focus ring comes last and lies over everything.
        paintStateLayer(painter, shape, text);
        _icon.paint(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), 18, text);
        const AppTextStyle &style = AppDesktopText::label();
        // Starts at 38, past the padding, the icon and the gap, as rowButtonWidth counts them.
        TextLine::paintLine(painter, QPointF(12 + 18 + 8, (height() - style.lineHeight()) / 2), _label, style, text);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    AppIcon _icon;
    bool _emphasised;
};

// Everything a row shows and does, as plain values, so that PatientRow needs no view model. Either
// function may be empty. The defaults describe a patient with an account, without a tag or a
// button.
struct RowData {
    QString name;
    QString next;
    QString sessions;
    QString notes;
    bool hasAccount = true;
    enum class Tag { none, hoy, nuevo } tag = Tag::none;
    enum class Button { none, iniciar, enviarLink } button = Button::none;
    std::function<void()> onTap;
    std::function<void()> onButton;
};

// A row opens its patient wherever a click lands that its button does not
// take, and by Space or Enter once Tab has brought the focus to it.
class PatientRow final : public TapSurface
{
public:
    explicit PatientRow(const RowData &data) : TapSurface(WithoutAction::inert)
    {
        setMinimumHeight(60);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kRowPadding, 12, kRowPadding, 12);
        row->setSpacing(0);

        // The name takes the stretch inside this cell and elides, so the initials and the tag keep
        // their full size beside it.
        auto *patient = new QWidget;
        auto *patientRow = new QHBoxLayout(patient);
        patientRow->setContentsMargins(0, 0, 0, 0);
        patientRow->setSpacing(12);
        _initials = new DeskInitials(QString(), 36, false, 12);
        patientRow->addWidget(_initials);
        _name = oneLine(QString(), AppDesktopText::label(), PaletteRole::text);
        _name->setObjectName(QStringLiteral("patient-row-name"));
        patientRow->addWidget(_name, 1, Qt::AlignVCenter);
        _tag = new DeskTag(QString(), DeskTagTone::primary);
        _tag->setObjectName(QStringLiteral("patient-row-tag"));
        patientRow->addWidget(_tag);
        row->addWidget(flexibleCell(patient), kPaciente);

        _next = oneLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
        // A first consultation's day and time take a second line rather than
        // lose the time to the ellipsis.
        _next->setMaxLines(2);
        _next->setObjectName(QStringLiteral("patient-row-next"));
        row->addWidget(flexibleCell(_next), kProxima);

        _sessions = new TextLine(QString(), AppDesktopText::body(), PaletteRole::text);
        _sessions->setObjectName(QStringLiteral("patient-row-sessions"));
        _sessionsCell = fixedCell(_sessions, sesionesWidth());
        row->addWidget(_sessionsCell);

        _notes = oneLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
        _notes->setObjectName(QStringLiteral("patient-row-notes"));
        _notesCell = flexibleCell(_notes);
        row->addWidget(_notesCell, kNotas);

        // Holds both account states side by side; setData shows exactly one of them. The stretch
        // at the end keeps the visible one at the left of the column.
        auto *account = new QWidget;
        auto *accountRow = new QHBoxLayout(account);
        accountRow->setContentsMargins(0, 0, 0, 0);
        accountRow->setSpacing(6);
        _active = new QWidget;
        auto *activeRow = new QHBoxLayout(_active);
        activeRow->setContentsMargins(0, 0, 0, 0);
        activeRow->setSpacing(6);
        activeRow->addWidget(new IconGlyph(LucideIcons::check, 14, PaletteRole::primary));
        activeRow->addWidget(new TextLine(QStringLiteral("Activa"), AppDesktopText::metaStrong(), PaletteRole::primary));
        accountRow->addWidget(_active);
        _sinCuenta = new DeskTag(QStringLiteral("Sin cuenta"), DeskTagTone::outline);
        _sinCuenta->setObjectName(QStringLiteral("patient-sin-cuenta-tag"));
        accountRow->addWidget(_sinCuenta);
        accountRow->addStretch(1);
        row->addWidget(fixedCell(account, cuentaWidth()));

        _action = new QWidget;
        _action->setFixedWidth(actionWidth());
        _actionLayout = new QHBoxLayout(_action);
        _actionLayout->setContentsMargins(0, 0, 0, 0);
        // The stretch comes first and stays in the layout when a button is replaced, so each
        // button added later sits at the right edge.
        _actionLayout->addStretch(1);
        row->addWidget(_action);
        // Comes last because it writes to the children built above. From here on a new row and a
        // reused one are filled by the same code.
        setData(data);
    }

    // Refills the whole row, so nothing of the patient or the state shown before may be left over.
    // It has to set both outcomes of each choice, as the visibility of the tag and of the account
    // widgets shows; a value set only in one case would stay when the row is reused.
    void setData(const RowData &data)
    {
        _data = data;
        _initials->setInitials(PatientCard::initialsOf(data.name), !data.hasAccount);
        _name->setText(data.name);
        _tag->setVisible(data.tag != RowData::Tag::none);
        if (data.tag == RowData::Tag::hoy)
            _tag->setLabel(QStringLiteral("Hoy"), DeskTagTone::primary);
        else if (data.tag == RowData::Tag::nuevo)
            _tag->setLabel(QStringLiteral("Nuevo"), DeskTagTone::ai);
        _next->setText(data.next);
        _sessions->setText(data.sessions);
        _notes->setText(data.notes);
        _active->setVisible(data.hasAccount);
        _sinCuenta->setVisible(!data.hasAccount);
        // The button is rebuilt only when its kind changes, because label, icon and emphasis are
        // fixed when it is built. Going from "Enviar link" to "Iniciar" replaces it; a refresh
        // that keeps the kind leaves the widget, and any focus on it, in place.
        if (data.button != _shownButton) {
            // Deleting the widget also takes it out of the action layout. The pointer is cleared
            // at once because lastFocusStop and setFirst test it.
            delete _button;
            _button = nullptr;
            _shownButton = data.button;
            if (data.button != RowData::Button::none) {
                const bool iniciar = data.button == RowData::Button::iniciar;
                _button = new RowButton(iniciar ? QStringLiteral("Iniciar") : QStringLiteral("Enviar link"),
                                        iniciar ? AppIcon(LucideIcons::play) : AppIcon(LucideIcons::link),
                                        [this] {
                                            // Reads the action from the row's data at the moment
                                            // of the click. A button kept through a refresh
                                            // therefore runs the action of the latest data, not
                                            // the one it was created with.
                                            if (_data.onButton)
                                                _data.onButton();
                                        },
                                        iniciar);
                _button->setObjectName(iniciar ? QStringLiteral("patient-iniciar") : QStringLiteral("patient-link"));
                _actionLayout->addWidget(_button);
            }
        }
        setAccessibleName(data.name);
        setAction(data.onTap);
    }

    // The last stop of the row in the Tab order: its button, else the row.
    QWidget *lastFocusStop() { return _button ? static_cast<QWidget *>(_button) : this; }

    // Hides whole cells, not just their texts, so the layout gives the freed width to the flexible
    // columns. The header must receive the same value, or the titles no longer stand over their
    // columns.
    void setColumns(const Columns &columns)
    {
        _sessionsCell->setVisible(columns.sessions);
        _notesCell->setVisible(columns.notes);
    }

    // Only the first row's invitation button carries the fixed key.
    void setFirst(bool first)
    {
        // Has to follow setData, which creates the button under its general name. A row that moves
        // away from the top gets that general name back here; an "Iniciar" button keeps its own
        // name in any position.
        if (_button && _shownButton == RowData::Button::enviarLink)
            _button->setObjectName(first ? QStringLiteral("patient-enviar-link") : QStringLiteral("patient-link"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Must finish before the painter below begins on the same widget.
        paintTopLine(this);
        QPainter painter(this);
        QPainterPath shape;
        // Pulled in by the gap and width of the focus ring to leave room for it inside the row,
        // since what a widget paints beyond its own bounds is cut off.
        shape.addRect(QRectF(rect()).adjusted(kFocusRingGap + kFocusRingWidth, kFocusRingGap + kFocusRingWidth,
                                              -(kFocusRingGap + kFocusRingWidth), -(kFocusRingGap + kFocusRingWidth)));
        paintFocusRing(painter, shape);
    }

private:
    RowData _data;
    DeskInitials *_initials;
    TextLine *_name;
    DeskTag *_tag;
    TextLine *_next;
    TextLine *_sessions;
    QWidget *_sessionsCell;
    TextLine *_notes;
    QWidget *_notesCell;
    QWidget *_active;
    DeskTag *_sinCuenta;
    QWidget *_action;
    QHBoxLayout *_actionLayout;
    RowButton *_button = nullptr;
    // The kind of button now in the layout. It changes together with _button: none goes with a
    // null pointer.
    RowData::Button _shownButton = RowData::Button::none;
};

// The titles over the table. Its cells follow the same order, widths, stretch factors and zero
// spacing as those of PatientRow, so a column added or moved in one must change in the other.
class HeaderRow final : public QWidget
{
public:
    HeaderRow()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kRowPadding, 12, kRowPadding, 12);
        row->setSpacing(0);
        const auto label = [](const QString &text) {
            auto *line = oneLine(text, AppDesktopText::overline(), PaletteRole::textMuted);
            line->setUpperCase(true);
            return line;
        };
        row->addWidget(flexibleCell(label(QStringLiteral("Paciente"))), kPaciente);
        row->addWidget(flexibleCell(label(QStringLiteral("Próxima sesión"))), kProxima);
        _sessions = fixedCell(label(QStringLiteral("Sesiones")), sesionesWidth());
        row->addWidget(_sessions);
        _notes = flexibleCell(label(QStringLiteral("Notas")));
        row->addWidget(_notes, kNotas);
        row->addWidget(fixedCell(label(QStringLiteral("Cuenta")), cuentaWidth()));
        // No title stands over the buttons, but the width is still reserved; without it the
        // flexible columns would be wider here than in the rows.
        row->addWidget(fixedCell(nullptr, actionWidth()));
    }

    void setColumns(const Columns &columns)
    {
        _sessions->setVisible(columns.sessions);
        _notes->setVisible(columns.notes);
    }

private:
    QWidget *_sessions;
    QWidget *_notes;
};

// Says why there are no rows. PatientsTable::refresh chooses the words and decides when it shows.
class MessageRow final : public QWidget
{
public:
    MessageRow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 28, 24, 28);
        _text = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
        _text->setObjectName(QStringLiteral("patients-message"));
        _text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(_text);
    }
    TextLine *text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override { paintTopLine(this); }

private:
    TextLine *_text;
};

// Sample text that gives the loading skeleton rows of believable width. It sets no tag, button or
// action, so a placeholder opens nothing.
RowData placeholderRow()
{
    RowData data;
    data.name = QStringLiteral("Nombre del paciente");
    data.next = QStringLiteral("Lun 12 · 10:00 · presencial");
    data.sessions = QStringLiteral("12");
    data.notes = QStringLiteral("SOAP · Integrativo");
    return data;
}

// The list that did not load: what failed and "Reintentar", where the rows go.
class FailedRow final : public QWidget
{
public:
    explicit FailedRow(PatientsViewModel *viewModel)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 28, 24, 28);
        layout->addWidget(new LoadFailedNotice(viewModel,
                                               {.name = QStringLiteral("patients-load-error"),
                                                .message = QStringLiteral("No se pudo cargar la lista de pacientes."),
                                                .desktop = true}));
    }

protected:
    void paintEvent(QPaintEvent *) override { paintTopLine(this); }
};

// Holds the four things that can stand under the header: the loading skeleton, a message, the
// failure notice and the rows. They all live in one column and refresh shows exactly one of them.
class PatientsTable final : public QWidget
{
public:
    explicit PatientsTable(PatientsViewModel *viewModel) : _viewModel(viewModel)
    {
        setObjectName(QStringLiteral("patients-table"));
        auto *column = new QVBoxLayout(this);
        // One pixel on each side keeps the children off the border that paintEvent draws.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        _header = new HeaderRow;
        column->addWidget(_header);
        auto *placeholders = new QWidget;
        auto *placeholderColumn = new QVBoxLayout(placeholders);
        placeholderColumn->setContentsMargins(0, 0, 0, 0);
        placeholderColumn->setSpacing(0);
        for (int i = 0; i < 5; ++i) {
            auto *row = new PatientRow(placeholderRow());
            _placeholderRows.append(row);
            placeholderColumn->addWidget(row);
        }
        _skeleton = new AppSkeleton(AppSkeleton::Params{true, placeholders});
        _skeleton->setObjectName(QStringLiteral("patients-loading"));
        column->addWidget(_skeleton);
        _message = new MessageRow;
        column->addWidget(_message);
        _failed = new FailedRow(viewModel);
        column->addWidget(_failed);
        _body = new QWidget;
        _bodyLayout = new QVBoxLayout(_body);
        _bodyLayout->setContentsMargins(0, 0, 0, 0);
        _bodyLayout->setSpacing(0);
        column->addWidget(_body);
        // Width 0 hides both optional columns until the first resize brings the real width. It
        // needs the header and the placeholder rows, so it runs once they exist.
        applyColumns(Columns::forWidth(0));
    }

    const Columns &columns() const { return _columns; }
    QList<QWidget *> rows() const
    {
        QList<QWidget *> out;
        for (PatientRow *row : _order)
            out.append(row);
        return out;
    }

    // Brings the table in line with the view model and can be repeated at will. It picks the state
    // to show, reuses or creates a row for each visible patient, deletes the rows left over, and
    // then rebuilds the layout and the Tab order in the new sequence.
    void refresh()
    {
        const PatientsViewModel &vm = *_viewModel;
        const bool loading = vm.isFirstLoad();
        // A list received before stays under a reload that failed (a bar over
        // the page says so); the failure takes the rows' place only when
        // there is none to keep.
        const bool failed = !loading && vm.failureStandsAlone();
        // Empty while loading or failed, so the steps below then remove the rows and hide the body
        // without a case of their own.
        const QList<PacienteListaDto> visible = (loading || failed) ? QList<PacienteListaDto>() : vm.visiblePatients();
        _skeleton->setVisible(loading);
        _skeleton->setLoading(loading);
        // An empty list is worth a message only when it really arrived; before that the skeleton
        // or the failure notice speaks for it.
        const bool message = !loading && !failed && visible.isEmpty();
        _message->setVisible(message);
        _failed->setVisible(failed);
        // The search is tested first, so its message wins even when there are no patients at all.
        // A search of blanks counts as none. The last message is for patients that exist but are
        // all left out by the chosen filter.
        if (!vm.filterText().trimmed().isEmpty())
            _message->text()->setText(QStringLiteral("Ningún paciente coincide con la búsqueda."));
        else if (vm.pacientes().isEmpty())
            _message->text()->setText(QStringLiteral("Todavía no hay pacientes."));
        else
            _message->text()->setText(QStringLiteral("Ningún paciente en este filtro."));

        QHash<QString, PatientRow *> kept;
        QList<PatientRow *> order;
        for (const PacienteListaDto &paciente : visible) {
            // Today's session outranks the rest for both tag and button. A patient without an
            // account and without sessions who has one today gets "Hoy" and "Iniciar"; without it,
            // the same patient gets "Nuevo" if there are no earlier sessions either, and "Enviar
            // link".
            RowData data;
            data.name = paciente.nombreCompleto();
            data.next = vm.proximaSesionLabel(paciente);
            data.sessions = QString::number(paciente.cantidadSesiones());
            data.notes = PatientsViewModel::notasLabel(paciente);
            data.hasAccount = paciente.tieneCuenta();
            const bool hoy = vm.tieneSesionHoy(paciente);
            if (hoy)
                data.tag = RowData::Tag::hoy;
            else if (paciente.cantidadSesiones() == 0 && paciente.sesionesPrevias() == 0)
                data.tag = RowData::Tag::nuevo;
            // The actions copy the patient and the model pointer, so they depend neither on the
            // list, which goes away when refresh returns, nor on the table. Fresh ones are handed
            // over at every refresh, and a reused row never acts on old patient data.
            PatientsViewModel *model = _viewModel;
            data.onTap = [model, paciente] { core::spawn(model->openPatient(paciente), "PatientsViewModel.openPatient"); };
            if (hoy) {
                data.button = RowData::Button::iniciar;
                data.onButton = [model, paciente] {
                    core::spawn(model->iniciarSesion(paciente), "PatientsViewModel.iniciarSesion");
                };
            } else if (!paciente.tieneCuenta()) {
                data.button = RowData::Button::enviarLink;
                data.onButton = [model, paciente] {
                    core::spawn(model->enviarLink(paciente, true), "PatientsViewModel.enviarLink");
                };
            }
            // Taking the row out of the map marks it as still needed: whatever is left in _rows
            // after the loop belongs to patients no longer visible.
            PatientRow *row = _rows.take(paciente.id());
            if (row) {
                row->setData(data);
            } else {
                row = new PatientRow(data);
                // applyColumns reaches only rows already in _order, so a new row has to be given
                // the current columns here. A reused row already has them.
                row->setColumns(_columns);
            }
            // The first row has a fixed name and the others are named by patient id. It is set on
            // reused rows too, because a filter can move any row to or from the top.
            row->setObjectName(order.isEmpty() ? QStringLiteral("patient-row") : paciente.id());
            row->setFirst(order.isEmpty());
            kept.insert(paciente.id(), row);
            order.append(row);
        }
        // Rows filtered out are deleted, not hidden, and are built again when their patients
        // return.
        for (PatientRow *gone : std::as_const(_rows))
            delete gone;
        _rows = kept;
        // Removes the layout items only; the row widgets remain children of the body and are added
        // again in the new order.
        while (QLayoutItem *item = _bodyLayout->takeAt(0))
            delete item;
        for (PatientRow *row : std::as_const(order))
            _bodyLayout->addWidget(row);
        // Tab walks the rows in the order shown, each row before its button,
        // however often the filter reordered them.
        for (int i = 0; i < order.size(); ++i) {
            // Runs after the rows have joined the body, because Qt links the Tab order only
            // between widgets of one window. For a row A with button a, followed by B, the links
            // are A to a, then a to B.
            if (i > 0)
                QWidget::setTabOrder(order.at(i - 1)->lastFocusStop(), order.at(i));
            if (order.at(i)->lastFocusStop() != order.at(i))
                QWidget::setTabOrder(order.at(i), order.at(i)->lastFocusStop());
        }
        // Replaces the old order once the leftover rows are deleted; rows() and applyColumns walk
        // this list and must not meet a deleted row.
        _order = order;
        _body->setVisible(!order.isEmpty());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        applyColumns(Columns::forWidth(width()));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
        painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
        // The half-pixel inset keeps the border sharp, and the radius of 15.5 plus half the pen's
        // width gives an outer corner of 16.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    }

private:
    void applyColumns(const Columns &columns)
    {
        // A resize that crosses no threshold ends here. The flag lets the very first call through
        // even if its columns equal the initial value of _columns, since the cells have not been
        // told yet.
        if (_applied && columns == _columns)
            return;
        _applied = true;
        _columns = columns;
        _header->setColumns(columns);
        for (PatientRow *row : std::as_const(_placeholderRows))
            row->setColumns(columns);
        for (PatientRow *row : std::as_const(_order))
            row->setColumns(columns);
    }

    PatientsViewModel *_viewModel;
    HeaderRow *_header;
    AppSkeleton *_skeleton;
    QList<PatientRow *> _placeholderRows;
    MessageRow *_message;
    FailedRow *_failed;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    // The rows by patient id, for reuse; _order holds the same widgets in the sequence shown. Both
    // are replaced in each refresh.
    QHash<QString, PatientRow *> _rows;
    QList<PatientRow *> _order;
    Columns _columns;
    bool _applied = false;
};

} // namespace

Columns PatientsDesktop::Columns::forWidth(double width)
{
    // The first flag turns on at 900 and the second at 760, both bounds included: a table 800 wide
    // gets false and true, one of 900 gets both.
    return Columns{width >= 900, width >= 760};
}

PatientsDesktop::PatientsDesktop(PatientsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("patients-desktop"));
    auto *search = new DeskSearchField(QStringLiteral("Buscar paciente"),
                                       [this](const QString &text) { _viewModel->setFilter(text); }, 280);
    search->setObjectName(QStringLiteral("patients-search"));
    _search = search;
    AppButton::Params create;
    create.label = QStringLiteral("Nuevo paciente");
    create.icon = LucideIcons::plus;
    create.size = AppButtonSize::small;
    create.onPressed = [this] { core::spawn(_viewModel->crearPaciente(), "PatientsViewModel.crearPaciente"); };
    auto *createButton = new AppButton(create);
    createButton->setObjectName(QStringLiteral("patients-new"));

    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Pacientes");
    header.eyebrow = QStringLiteral("0 pacientes");
    header.actions = {search, createButton};
    auto *pageHeader = new DesktopPageHeader(header);
    // Found by its name inside the header; if no such label exists the pointer is null, which
    // refresh allows for.
    _eyebrow = pageHeader->findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow"));

    _pills = new WrapRow(WrapRow::Params{{}, 8, 8});
    _pills->setObjectName(QStringLiteral("patients-filters"));
    _table = new PatientsTable(_viewModel);

    auto *noteText = new TextLine;
    _note = new DeskNote(noteText, LucideIcons::info, DeskNoteTone::neutral);
    noteText->setText(QStringLiteral("Los pacientes "));
    noteText->setRuns({
        {QStringLiteral("sin cuenta"), AppTextStyles::sans(700, 13, 19), PaletteRole::text},
        {QStringLiteral(" los cargaste tú. Hasta que entren con su link personal no pueden reservar ni escribirte "
                        "por el chat."),
         AppTextStyles::sans(500, 13, 19), PaletteRole::textMuted},
    });
    _note->setObjectName(QStringLiteral("patients-sin-cuenta-note"));

    DesktopPage::Params page;
    page.header = pageHeader;
    page.children = {_pills, _table, _note};
    _page = new DesktopPage(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // Connected once every widget that refresh touches exists. The direct call that follows fills
    // the page from what the view model already holds, without waiting for a signal.
    connect(_viewModel, &core::BaseViewModel::changed, this, &PatientsDesktop::refresh);
    refresh();
    // Asked for only when the view model does not have the agenda yet, so building the page again
    // does not load it twice.
    if (!_viewModel->agendaCargada())
        core::spawn(_viewModel->loadAgenda(), "PatientsViewModel.loadAgenda");
}

PatientsDesktop::~PatientsDesktop() = default;

QList<QWidget *> PatientsDesktop::rows() const
{
    // The cast holds because the constructor puts a PatientsTable in _table. The result is in the
    // order shown and is empty while there are no rows.
    return static_cast<PatientsTable *>(_table)->rows();
}

PatientsDesktop::Columns PatientsDesktop::columns() const
{
    return static_cast<PatientsTable *>(_table)->columns();
}

// Updates the page from the view model in full on every change, whichever part changed. It must
// not keep state of its own that the view model does not know.
void PatientsDesktop::refresh()
{
    const PatientsViewModel &vm = *_viewModel;
    const bool firstLoad = vm.isFirstLoad();
    // A list that did not load has no count to tell; one kept from before a
    // reload that failed keeps the count of what it shows.
    const bool unknown = firstLoad || vm.failureStandsAlone();
    // What was searched in the compact layout, when this one shows again.
    _search->setText(vm.filterText());
    if (_eyebrow) {
        _eyebrow->setVisible(!unknown);
        // Only one patient takes the singular: 0 gives "0 pacientes" and 1 gives "1 paciente".
        _eyebrow->setText(vm.total() == 1 ? QStringLiteral("1 paciente")
                                          : QString::number(vm.total()) + QStringLiteral(" pacientes"));
    }
    const QList<PatientsFilter> filters = vm.filtrosDisponibles();
    // The pills are built anew when the number of filters changes. Otherwise they stay, and only
    // their selection and count are updated below.
    bool rebuild = filters.size() != _pillWidgets.size();
    if (rebuild) {
        for (DeskPill *pill : std::as_const(_pillWidgets))
            delete pill;
        _pillWidgets.clear();
        for (PatientsFilter filter : filters) {
            auto *pill = new DeskPill(patientsFilterLabel(filter), false,
                                      [this, filter] { _viewModel->setFiltro(filter); });
            // Indexed by the numeric value of the filter, so the names must keep the order of the
            // enum, and a new filter needs an entry here.
            static const char *const keys[] = {"patients-filter-todos", "patients-filter-esta-semana",
                                               "patients-filter-sin-cuenta"};
            pill->setObjectName(QString::fromLatin1(keys[int(filter)]));
            _pillWidgets.append(pill);
            _pills->addItem(pill);
            // A child added to a parent that is already on screen stays hidden in Qt until it is
            // shown.
            pill->show();
        }
    }
    for (int i = 0; i < filters.size(); ++i) {
        // No count is passed while the list is unknown, so that a missing list is not presented as
        // a count of 0.
        const std::optional<int> count = unknown ? std::nullopt : std::optional<int>(vm.countFor(filters[i]));
        _pillWidgets[i]->setState(filters[i] == vm.filtro(), count);
    }
    static_cast<PatientsTable *>(_table)->refresh();
    // The note explains the "Sin cuenta" tag, so it shows only when the list is known and at least
    // one patient has no account.
    _note->setVisible(!unknown && vm.countFor(PatientsFilter::sinCuenta) > 0);
}

#include "moc_patients_desktop.cpp"
