/*
 * Shows a dialog to choose a patient, or type the name of a new one, and start a session. The
 * model holds the state: typing sets its filter, a row selects a patient and the button runs
 * start(), while its changed signal leads to refresh(), which brings the widgets back in line with
 * it. Either the list or a line of text fills the patient area, and the keyboard code checks which
 * one shows before it goes to a row. The answer leaves through the completer, from the dialog's
 * own model or from the close button.
 */
#include "ui/views/recording/start_session/start_session_dialog.h"

#include "ui/views/recording/start_session/start_session_dialog_model.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_search_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr double kRadius = 24;
constexpr int kRowHeight = 44;
} // namespace

// One patient of the list: the full name, highlighted with a check when chosen.
class StartSessionDialog::Row final : public TapSurface
{
public:
    Row(const QString &name, QWidget *parent) : TapSurface(WithoutAction::inert, parent), _name(name)
    {
        setFixedHeight(kRowHeight);
        setAccessibleName(name);
    }
    void setSelected(bool selected)
    {
        // refresh() calls this on every row, so the rows that did not change return here without a
        // repaint.
        if (selected == _selected)
            return;
        _selected = selected;
        setAccessibleChecked(selected);
        update();
    }
    bool isSelected() const { return _selected; }
    const QString &name() const { return _name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, _selected ? palette.primarySoft : palette.surfaceMuted);
        paintStateLayer(painter, shape, palette.text);
        const AppTextStyle &style = AppTextStyles::bodyMd();
        const double textTop = (height() - style.lineHeight()) / 2.0;
        // The check takes its room from the name. In a row 400 wide, a plain name may use 400 - 28
        // = 372 and end at 386; a chosen one may use 340 and end at 354, which leaves 12 before
        // the check at 366.
        const double checkWidth = _selected ? 32 : 0;
        const QFontMetricsF metrics(style.font());
        const QString shown = metrics.elidedText(_name, Qt::ElideRight, width() - 28 - checkWidth);
        TextLine::paintLine(painter, QPointF(14, textTop), shown, style, palette.text);
        if (_selected)
            AppIcon(LucideIcons::check).paint(painter, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), 20,
                                              palette.primary);
        paintFocusRing(painter, shape);
    }

private:
    QString _name;
    bool _selected = false;
};

StartSessionDialog::StartSessionDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                       StartSessionDialogModel *model, QWidget *parent)
    : QWidget(parent), _completer(std::move(completer))
{
    Q_UNUSED(request);
    setObjectName(QStringLiteral("start-session-dialog"));
    // A model passed in must bring its own way to report a result: the dialog ties the completer
    // only to the model it makes itself. The lambda holds a copy of the completer and not `this`,
    // so it does not depend on the dialog's lifetime.
    if (model) {
        _model = model;
    } else {
        core::DialogCompleter answer = _completer;
        _model = new StartSessionDialogModel([answer](const models::StartSessionResult &result) {
            if (answer)
                answer(core::DialogResponse{true, QVariant::fromValue(result)});
        });
    }
    // Both kinds of model become children of the dialog, so a caller that passes one in gives up
    // its ownership.
    _model->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 20, 24);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *title = new TextLine(QStringLiteral("Iniciar sesión"), AppTextStyles::title(), PaletteRole::text, this);
    title->setObjectName(QStringLiteral("start-session-title"));
    title->setHeading(true);
    header->addWidget(title, 1, Qt::AlignVCenter);
    DesktopIconButton::Params close;
    close.icon = LucideIcons::x;
    close.tooltip = QStringLiteral("Cerrar");
    close.onPressed = [this] {
        if (_completer)
            _completer(core::DialogResponse{false, {}});
    };
    auto *closeButton = new DesktopIconButton(close, this);
    closeButton->setObjectName(QStringLiteral("start-session-close"));
    header->addWidget(closeButton, 0, Qt::AlignVCenter);
    _close = closeButton;
    layout->addLayout(header);

    // 44 is the sum of the left and right margins, 24 + 20, so the field is as wide as the content
    // at the preferred width.
    _search = new DeskSearchField(
        QStringLiteral("Buscar paciente"), [this](const QString &text) { _model->setFilter(text); },
        kPreferredWidth - 44, this);
    _search->setObjectName(QStringLiteral("start-session-search"));
    layout->addWidget(_search);

    _area = new QStackedWidget(this);
    _area->setObjectName(QStringLiteral("start-session-patients"));
    // The fixed height keeps the dialog from jumping while the area switches between the list and
    // a text.
    _area->setFixedHeight(kPatientAreaHeight);
    auto *textPage = new QWidget(_area);
    auto *textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(12, 0, 12, 0);
    _areaText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted, textPage);
    _areaText->setObjectName(QStringLiteral("start-session-area-text"));
    _areaText->setAlignment(Qt::AlignHCenter);
    textLayout->addStretch();
    textLayout->addWidget(_areaText);
    textLayout->addStretch();
    // The text page has to be added first: refresh() shows it as index 0.
    _area->addWidget(textPage);
    _scroll = new QScrollArea(_area);
    // The rows take the focus themselves; the area around them is no Tab stop.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list = new QWidget;
    _list->setAutoFillBackground(false);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 4, 0);
    _listLayout->setSpacing(4);
    // The stretch stays last, since rows are inserted ahead of it; it holds a short list at the
    // top.
    _listLayout->addStretch();
    _scroll->setWidget(_list);
    _list->setAutoFillBackground(false); // setWidget turned it on: the dialog's surface shows through
    _scroll->viewport()->setAutoFillBackground(false);
    _area->addWidget(_scroll);
    layout->addWidget(_area);

    _message = new TextLine(QString(), AppTextStyles::body(), PaletteRole::warning, this);
    _message->setObjectName(QStringLiteral("start-session-message"));
    layout->addWidget(_message);

    AppButton::Params confirm;
    confirm.label = QStringLiteral("Iniciar");
    confirm.icon = LucideIcons::mic;
    confirm.fullWidth = true;
    _confirm = new AppButton(confirm, this);
    _confirm->setObjectName(QStringLiteral("start-session-confirm"));
    layout->addWidget(_confirm);

    // Down leaves the search for the list; Up and Down walk the rows.
    _search->editor()->installEventFilter(this);

    // Connected before load() is spawned, so no change it signals is missed. The refresh after the
    // spawn shows whatever load() has already altered by the time the call returns.
    connect(_model, &core::BaseViewModel::changed, this, &StartSessionDialog::refresh);
    refresh();
    core::spawn(_model->load(), "StartSessionDialog.load");
    refresh();
    // Queued, so the focus is set from the event loop once construction is over. With the search
    // field as context, Qt drops the call if the field is destroyed first.
    QMetaObject::invokeMethod(
        _search, [search = _search] { search->editor()->setFocus(); }, Qt::QueuedConnection);
}

StartSessionDialog::~StartSessionDialog()
{
    // The model is a child and is deleted only later, by the QWidget destructor, so it is still
    // valid here.
    _model->dispose();
}

// An empty result means that the list is to be shown. The order of the cases matters: loading
// counts only while there are no patients, so rows already there stay up during a new search,
// whereas an error replaces even a filled list. A query of spaces alone trims to nothing and reads
// as having no patients, not as a new name.
QString StartSessionDialog::patientAreaText() const
{
    if (_model->isBusy() && _model->patients().isEmpty())
        return QStringLiteral("Buscando pacientes…");
    if (_model->hasError())
        return QStringLiteral("No se pudo cargar la lista de pacientes.");
    if (_model->patients().isEmpty()) {
        const QString trimmed = _model->query().trimmed();
        if (!trimmed.isEmpty())
            return QStringLiteral("Ningún paciente coincide con la búsqueda. Se creará \"") + trimmed +
                   QStringLiteral("\" como paciente nuevo.");
        return QStringLiteral("Todavía no hay pacientes.");
    }
    return QString();
}

void StartSessionDialog::rebuildRows()
{
    QStringList ids;
    for (const models::PacienteListaDto &patient : _model->patients())
        ids << patient.id();
    // Same ids in the same order: the rows are kept, and with them the keyboard focus and the
    // scroll position, which would be lost if each change of the model built them anew.
    if (ids == _rowIds)
        return;
    _rowIds = ids;
    // Deleted later and not at once, because a rebuild can start inside a row's own action, when
    // select() makes the model signal a change.
    for (Row *row : std::as_const(_rows))
        row->deleteLater();
    // Unparenting takes the old rows out of the list and its layout right away, ahead of their
    // deletion. Only the stretch is left, so the new rows can be inserted from index 0.
    for (Row *row : std::as_const(_rows))
        row->setParent(nullptr);
    _rows.clear();
    int index = 0;
    for (const models::PacienteListaDto &patient : _model->patients()) {
        auto *row = new Row(patient.nombreCompleto(), _list);
        row->setObjectName(index == 0 ? QStringLiteral("start-session-patient") : patient.id());
        // The action keeps its own copy of the patient, because the model's list may be replaced
        // while the row exists.
        const models::PacienteListaDto chosen = patient;
        row->setAction([this, chosen] { _model->select(chosen); });
        row->installEventFilter(this);
        _listLayout->insertWidget(index, row);
        _rows << row;
        ++index;
    }
}

// Built anew for each Tab press, as rows and actions come and go. Rows count only while the list
// is the current page: refresh() does not clear them when it switches to a text, so _rows may hold
// rows nobody can see.
QList<QWidget *> StartSessionDialog::tabStops() const
{
    QList<QWidget *> stops{_close, _search->editor()};
    if (_area->currentWidget() == _scroll)
        for (Row *row : _rows)
            if (row->hasAction())
                stops.append(row);
    if (_confirm->hasAction())
        stops.append(_confirm);
    return stops;
}

bool StartSessionDialog::focusNextPrevChild(bool next)
{
    // Tab goes from the search through the rows, in the order shown, to
    // "Iniciar" (the rows arrive after the button, so the window's own
    // order would put them last).
    const QList<QWidget *> stops = tabStops();
    // Qt hands Tab from the focused child up through its parents, which is how it gets here. Focus
    // on a widget outside the stops is left to the default handling.
    const qsizetype current = stops.indexOf(QApplication::focusWidget());
    if (current < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without going negative. With 5 stops, Shift+Tab on the first
    // gives (0 + 4) % 5 = 4, the last, and Tab on the last gives (4 + 1) % 5 = 0.
    stops.at((current + (next ? 1 : count - 1)) % count)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void StartSessionDialog::focusRow(int index)
{
    // Callers may pass an index without checking it: out of range, or with the text page showing,
    // nothing happens.
    if (index < 0 || index >= _rows.size() || _area->currentWidget() != _scroll)
        return;
    _rows.at(index)->setFocus(Qt::TabFocusReason);
    _scroll->ensureWidgetVisible(_rows.at(index), 0, 0);
}

// Sees the keys of the search field and of the rows before they do. Returning true uses the key
// up; everything except Up and Down goes on as usual.
bool StartSessionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return QWidget::eventFilter(watched, event);
    if (watched == _search->editor()) {
        // Up in the search, or Down with no list to enter, is left to the field itself.
        if (key != Qt::Key_Down || _rows.isEmpty() || _area->currentWidget() != _scroll)
            return false;
        // Down enters the list at the chosen patient, or at the first row when none is marked.
        int selected = 0;
        for (int i = 0; i < _rows.size(); ++i)
            if (_rows.at(i)->isSelected())
                selected = i;
        focusRow(selected);
        return true;
    }
    int index = -1;
    for (int i = 0; i < _rows.size(); ++i)
        if (static_cast<QObject *>(_rows.at(i)) == watched)
            index = i;
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    // The walk does not wrap around. Up on the first row returns to the search; Down on the last
    // of 5 rows gives min(4 + 1, 4) = 4 and stays there.
    if (key == Qt::Key_Up && index == 0)
        _search->editor()->setFocus(Qt::BacktabFocusReason);
    else
        focusRow(key == Qt::Key_Down ? std::min(index + 1, int(_rows.size()) - 1) : index - 1);
    return true;
}

// Safe to repeat at any time, as it derives what is shown from the model's present state and keeps
// none of its own.
void StartSessionDialog::refresh()
{
    const QString text = patientAreaText();
    if (text.isEmpty()) {
        rebuildRows();
        // The choice is matched by id, so it survives a rebuild of the rows; a chosen patient that
        // the filter leaves out marks no row. _rowIds and _rows run in parallel, index by index.
        const std::optional<QString> selectedId =
            _model->selected() ? std::optional<QString>(_model->selected()->id()) : std::nullopt;
        for (int i = 0; i < _rows.size(); ++i)
            _rows[i]->setSelected(selectedId && _rowIds.value(i) == *selectedId);
        _area->setCurrentWidget(_scroll);
    } else {
        _areaText->setText(text);
        _area->setCurrentIndex(0);
    }
    const std::optional<QString> &message = _model->message();
    _message->setVisible(message.has_value());
    _message->setText(message.value_or(QString()));

    // Saving comes before creating, so the label tells of the work in progress even when the
    // patient is new.
    QString label = QStringLiteral("Iniciar");
    if (_model->saving())
        label = QStringLiteral("Guardando…");
    else if (_model->createsPatient())
        label = QStringLiteral("Crear Paciente y Iniciar");
    _confirm->setLabel(label);
    _confirm->setIcon(_model->createsPatient() ? AppIcon(LucideIcons::userPlus) : AppIcon(LucideIcons::mic));
    // The action is taken away while a start is running, so a second press cannot spawn another.
    // tabStops() also skips the button whenever it has no action.
    if (_model->canStart() && !_model->starting())
        _confirm->setOnPressed([this] { core::spawn(_model->start(), "StartSessionDialog.start"); });
    else
        _confirm->setOnPressed({});
    // The message line comes and goes, which alters the height sizeHint() reports, so the parent
    // is told to ask again.
    updateGeometry();
}

QSize StartSessionDialog::sizeHint() const
{
    // A layout whose height depends on its width is asked at the preferred width, so that the
    // hint's two numbers belong together.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kPreferredWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kPreferredWidth, height);
}

// Paints the rounded surface that shows through behind the list, whose own backgrounds are turned
// off in the constructor.
void StartSessionDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, AppPalette::current().surface);
}
