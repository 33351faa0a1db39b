#include "ui/views/notes/session_note/session_note_view.h"

#include "ui/views/notes/session_note/session_note_compact.h"
#include "ui/views/notes/session_note/session_note_desktop.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/notes/nota_general_editing.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

SessionNoteView::SessionNoteView(std::optional<QString> sesionId, QWidget *parent)
    : SessionNoteView(new SessionNoteViewModel(std::move(sesionId)), parent)
{
}

SessionNoteView::SessionNoteView(SessionNoteViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-note-view"));
    _model->setParent(this);
    _host = new LayoutHost(
        [this] {
            _compact = new SessionNoteCompact(_model);
            return _compact;
        },
        [this] {
            _desktop = new SessionNoteDesktop(_model);
            return _desktop;
        },
        LayoutHost::Rule::shellSidebar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    connect(_model, &core::BaseViewModel::changed, this, &SessionNoteView::refresh);
    connect(_model, &SessionNoteViewModel::sectionsChanged, this, &SessionNoteView::refresh);
    connect(_host, &LayoutHost::layoutChanged, this, &SessionNoteView::refresh);
    connect(_host, &LayoutHost::layoutChanged, this, &SessionNoteView::dictationLeavesWithCompact);
    _model->watchTranscription();
    core::spawn(_model->loadPlantillas(), "SessionNoteView.loadPlantillas");
    // F5 reloads the note on the desktop; the compact page's pull-to-refresh
    // answers it there.
    auto *keys = new ScreenKeys(this);
    keys->add({QKeySequence(Qt::Key_F5)}, [this] {
        if (_host && _host->showsDesktop())
            core::spawn(_model->recargar(), "SessionNoteView.recargar");
    });
    // Ctrl+S saves the open section, from its text too.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (_model->seccionEditando() && !_model->guardandoSeccion() && !_model->preguntandoConflicto()
            && !_model->notaEliminada())
            core::spawn([](SessionNoteViewModel *m) -> core::Task<> { co_await m->guardarSeccion(); }(_model),
                        "SessionNoteView.guardar");
    });
}

SessionNoteView::~SessionNoteView()
{
    _model->dispose();
    // The layouts go before the model: their editors hold its controllers.
    delete _host;
    _host = nullptr;
}

void SessionNoteView::refresh()
{
    if (!_host)
        return;
    // Only the layout on screen is brought up to date; the other catches up
    // when it is shown.
    if (_host->showsDesktop() && _desktop)
        _desktop->refresh();
    else if (!_host->showsDesktop() && _compact)
        _compact->refresh();
}

void SessionNoteView::dictationLeavesWithCompact(bool desktop)
{
    // Only the compact section editor shows a dictation and the way to stop
    // it; the desktop one edits in place without it. A widened window would
    // leave the microphone listening with nothing on screen saying so, so the
    // dictation ends there as "Detener dictado" ends it: what was heard so far
    // goes into the section.
    if (desktop && _model->editing().dictando())
        core::spawn(_model->editing().terminarDictadoSiActivo(), "SessionNoteView.dictationLeavesWithCompact");
}

void SessionNoteView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (_model->busy(SessionNoteViewModel::busyDelete()))
            return;
        // An open section editor closes, asking first when it has typed
        // text; Esc never leaves the page from there.
        if (_model->seccionEditando()) {
            core::spawn(_model->pedirCerrarEdicion(), "SessionNoteView.cerrarEdicion");
            return;
        }
        core::spawn(_model->goBack(), "SessionNoteView.back");
        return;
    }
    QWidget::keyPressEvent(event);
}
