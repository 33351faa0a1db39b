/*
 * Builds the patient search palette and ties it to its model. Typing goes to the model's query, Up
 * and Down to its highlight, and each change the model signals comes back through refresh(), which
 * shows one of three blocks under the field: the spinner, a message or the result rows. The
 * completer is called at most once, with an id through pick() or with a plain false on Escape;
 * `_answered` is shared by both ways out. The size hint follows the results, so changes in their
 * layout are passed on to whatever places the dialog.
 */
#include "ui/views/today/search_palette/search_palette_dialog.h"
#include "core/async.h"
#include "text/spanish_count.h"

#include "core/overlay_host.h"

#include "ui/common/creditos_format.h"
#include "ui/views/today/search_palette/search_palette_dialog_model.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using models::PacienteListaDto;

namespace {

// A result: avatar, name, sessions; the highlighted one on the primary-soft colour.
class ResultRow final : public TapSurface
{
public:
    ResultRow(const PacienteListaDto &patient, bool highlighted, std::function<void()> onPick)
        : TapSurface(WithoutAction::inert), _highlighted(highlighted)
    {
        setObjectName(QStringLiteral("search-palette-") + patient.id());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(new AppAvatar({.initials = CreditosFormat::iniciales(patient.nombreCompleto()), .size = 32}));
        auto *name = new TextLine(patient.nombreCompleto(), AppDesktopText::label());
        name->setMaxLines(1);
        // One elided line with all the stretch: a long name is cut short and the session count at
        // the end keeps its width.
        name->setElide(true);
        row->addWidget(name, 1, Qt::AlignVCenter);
        const int sessions = patient.cantidadSesiones();
        row->addWidget(new TextLine(spanish_count::sesiones(sessions),
                                    AppDesktopText::meta(), PaletteRole::textMuted),
                        0, Qt::AlignVCenter);
        setAccessibleName(patient.nombreCompleto());
        setAccessibleChecked(highlighted);
        // A click leaves the keyboard focus in the search field, so typing and the arrow keys go
        // on working there.
        setFocusPolicy(Qt::NoFocus);
        setAction(std::move(onPick));
    }

    bool highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_highlighted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::current().primarySoft);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    bool _highlighted;
};

class Divider final : public QWidget
{
public:
    // The same constant is added in sizeHint(); a line of another height here would make the hint
    // wrong by the difference.
    Divider() { setFixedHeight(SearchPaletteDialog::kDividerHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

// Widgets are built first, then the signals are connected, then the load starts, so that a change
// the load signals finds every widget refresh() writes to. The request is not used. A null model
// is replaced by a new one, and either becomes a child of the dialog.
SearchPaletteDialog::SearchPaletteDialog(const core::DialogRequest &, core::DialogCompleter completer,
                                         SearchPaletteDialogModel *model, QWidget *parent)
    : QWidget(parent), _model(model ? model : new SearchPaletteDialogModel), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("search-palette-dialog"));
    setAccessibleName(QStringLiteral("Buscar paciente"));
    // In the upper part of the window, growing downward: the field stays put
    // while the therapist types and the list under it shortens or grows.
    setMaximumSize(kMaxWidth, kMaxHeight);
    core::OverlayHost::setPreferredPlacement(this, core::OverlayPlacement::Upper);
    _model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *fieldRow = new QHBoxLayout;
    _fieldRow = fieldRow;
    fieldRow->setContentsMargins(18, 12, 14, 12);
    fieldRow->setSpacing(10);
    fieldRow->addWidget(new IconGlyph(LucideIcons::search, 18, ThemeColor(PaletteRole::textMuted)));
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("search-palette-field"));
    _field->setPlaceholderText(QStringLiteral("Buscar paciente"));
    _field->setAccessibleName(QStringLiteral("Buscar paciente"));
    _field->setFrame(false);
    _field->setFont(AppDesktopText::body().font());
    // The palette is the field: no frame or padding of a field of its own.
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    fieldRow->addWidget(_field, 1);
    fieldRow->addWidget(new KeyHint({.keys = {QStringLiteral("Esc")}}));
    column->addLayout(fieldRow);
    column->addWidget(new Divider);

    // The spinner, the message and the rows share this column, since hidden widgets take no space
    // in a layout; the stretch at its end keeps the visible one at the top.
    auto *results = new QWidget;
    _results = results;
    auto *resultsColumn = new QVBoxLayout(results);
    resultsColumn->setContentsMargins(8, 8, 8, 8);
    resultsColumn->setSpacing(2);
    // The kit's turning arc while the patients load.
    auto *progress = new NoteSpinner(20, PaletteRole::primary, 2.5);
    progress->setObjectName(QStringLiteral("search-palette-spinner"));
    progress->setAccessibleName(QStringLiteral("Buscando pacientes"));
    _progress = new QWidget;
    _progress->setObjectName(QStringLiteral("search-palette-loading"));
    auto *progressRow = new QHBoxLayout(_progress);
    progressRow->setContentsMargins(0, 24, 0, 24);
    progressRow->addWidget(progress, 0, Qt::AlignCenter);
    resultsColumn->addWidget(_progress);
    _message = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    _message->setObjectName(QStringLiteral("search-palette-message"));
    _message->setAlignment(Qt::AlignHCenter);
    _messageBox = new QWidget;
    auto *messageRow = new QVBoxLayout(_messageBox);
    messageRow->setContentsMargins(16, 24, 16, 24);
    messageRow->setSpacing(4);
    messageRow->addWidget(_message);
    // A list that could not be read: why (no connection, the server's words,
    // a retry that failed again) and "Reintentar".
    _detail = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _detail->setObjectName(QStringLiteral("search-palette-detail"));
    _detail->setAlignment(Qt::AlignHCenter);
    messageRow->addWidget(_detail);
    SearchPaletteDialogModel *palette = _model;
    _retry = new AppButton({.label = QStringLiteral("Reintentar"),
                            .onPressed =
                                [palette] {
                                    // A press while a load is running is ignored; a second load
                                    // would gather the same pages again beside the first.
                                    if (!palette->loading())
                                        core::spawn(palette->load(), "SearchPaletteDialogModel.load");
                                },
                            .icon = LucideIcons::refreshCw,
                            .variant = AppButtonVariant::secondary,
                            .size = AppButtonSize::small});
    _retry->setObjectName(QStringLiteral("search-palette-retry"));
    messageRow->addSpacing(8);
    messageRow->addWidget(_retry, 0, Qt::AlignHCenter);
    resultsColumn->addWidget(_messageBox);
    _rows = new QWidget;
    _rowsLayout = new QVBoxLayout(_rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(2);
    resultsColumn->addWidget(_rows);
    resultsColumn->addStretch(1);
    _scroll = new QScrollArea;
    _scroll->setWidget(results);
    _scroll->setAccessibleName(QStringLiteral("Pacientes encontrados"));
    // The overlay sizes the palette from its hint, which follows the results;
    // their changes stop at the scroll area unless passed on.
    results->installEventFilter(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this property on for its widget, so it has to be turned
    // off after that call; otherwise the content would paint a background of its own over the
    // dialog's surface.
    results->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { _model->setQuery(text); });
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<PacienteListaDto> patient = _model->highlightedPatient())
            pick(patient->id());
    });
    // Up, Down and Escape act before the field sees them.
    _field->installEventFilter(this);
    // The dialog filters itself as well, for keys that reach it without passing through the field,
    // such as those a focused retry button leaves unhandled.
    installEventFilter(this);
    connect(_model, &core::BaseViewModel::changed, this, &SearchPaletteDialog::refresh);
    core::spawn(_model->load(), "SearchPaletteDialogModel.load");
    refresh();
}

SearchPaletteDialog::~SearchPaletteDialog()
{
    _model->dispose();
}

// As tall as the field and what is shown under it (one result, the message,
// eight results), up to the limit; beyond it the results scroll.
QSize SearchPaletteDialog::sizeHint() const
{
    // A field row of 50 and results of 200 ask for 50 + 1 + 200 = 251; with results of 600 the sum
    // is 651 and the hint stops at 520.
    const int wanted = _fieldRow->sizeHint().height() + kDividerHeight + _results->sizeHint().height();
    return QSize(kMaxWidth, std::min(kMaxHeight, wanted));
}

void SearchPaletteDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _field->setFocus(Qt::PopupFocusReason);
}

bool SearchPaletteDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _results) {
        // A layout posts this request to its widget when its contents change size.
        // updateGeometry() makes the parent ask sizeHint() again, and the event still goes on so
        // that the results lay themselves out.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad arrows, and all arrow keys on macOS, carry KeypadModifier. Combinations with
        // Shift, Ctrl or Alt are left to the field, for selecting text for example.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_Escape:
                // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it
                // claims the key, so Escape or an arrow comes back as the KeyPress handled below
                // instead of triggering a shortcut elsewhere in the window.
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    if (!_answered && _completer) {
                        _answered = true;
                        _completer(core::DialogResponse{false, {}});
                    }
                } else {
                    _model->moveHighlight(key->key() == Qt::Key_Down ? 1 : -1);
                }
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing once the dialog has answered, by either way, or when it was given no completer; a
// second click on a row, or Enter after a click, thus sends nothing more.
void SearchPaletteDialog::pick(const QString &pacienteId)
{
    if (_answered || !_completer)
        return;
    _answered = true;
    _completer(core::DialogResponse{true, pacienteId});
}

void SearchPaletteDialog::refresh()
{
    const QList<PacienteListaDto> results = _model->results();
    const bool loading = _model->loading();
    // The model raises its flag while the load is still winding up, so the failure is held back
    // until loading has ended.
    const bool failed = !loading && _model->loadFailed();
    // While pages still arrive and nothing matches yet, the progress stays.
    const bool waiting = loading && results.isEmpty();
    _progress->setVisible(waiting);
    // Waiting, failed and empty exclude one another, and the rows need all three to be false. A
    // reload with patients already listed keeps showing them, since waiting asks for no results.
    const bool empty = !waiting && !failed && results.isEmpty();
    _messageBox->setVisible(failed || empty);
    if (failed)
        _message->setText(QStringLiteral("No se pudo cargar la lista de pacientes."));
    else if (empty)
        _message->setText(QStringLiteral("Ningún paciente coincide con “") + _model->query().trimmed() + QStringLiteral("”."));
    QString detail;
    if (failed) {
        const QString reason = _model->errorFor(_model->pageLoadKey()).trimmed();
        const QString again = _model->pageRetryNote();
        detail = reason.isEmpty() ? again : again.isEmpty() ? reason : reason + QLatin1Char(' ') + again;
    }
    _detail->setText(detail);
    _detail->setVisible(failed && !detail.isEmpty());
    _retry->setVisible(failed);
    _rows->setVisible(!waiting && !failed && !results.isEmpty());

    // The model's highlight can lie past the end when the list has become shorter: a highlight of
    // 5 with 3 results marks row 2. With no results it is -1, which matches no row.
    const int highlight = results.isEmpty() ? -1 : std::clamp(_model->highlight(), 0, int(results.size()) - 1);
    QString key = QString::number(highlight);
    // The key is what the rows show, for example `0|a1Ana3|b2Luis7` for two patients with the
    // first marked. A changed query that finds the same patients gives the same key, and the rows
    // are left alone.
    for (const PacienteListaDto &patient : results)
        key += QLatin1Char('|') + patient.id() + patient.nombreCompleto() + QString::number(patient.cantidadSesiones());
    if (key == _rowsKey)
        return;
    _rowsKey = key;
    while (QLayoutItem *item = _rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < results.size(); ++i) {
        // The callback keeps its own copy of the id, because `results` ends with this call and the
        // row lives on.
        const QString id = results.at(i).id();
        auto *row = new ResultRow(results.at(i), i == highlight, [this, id] { pick(id); });
        _rowsLayout->addWidget(row);
        if (i == highlight)
            _scroll->ensureWidgetVisible(row, 0, 8);
    }
}

void SearchPaletteDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(path, AppPalette::current().surface);
}

#include "moc_search_palette_dialog.cpp"
