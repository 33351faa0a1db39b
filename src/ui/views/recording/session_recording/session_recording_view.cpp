/*
 * Hosts the recording screen and swaps between its mini, desktop and compact layouts, which all
 * share one view model. choose() picks the layout and runs after model changes, sidebar changes,
 * and show, resize and reparent events. The first show also starts the session when automatic
 * start is on. The view owns the model and disposes it before its child objects are destroyed.
 */
#include "ui/views/recording/session_recording/session_recording_view.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/views/recording/session_recording/session_recording_compact.h"
#include "ui/views/recording/session_recording/session_recording_desktop.h"
#include "ui/views/recording/session_recording/session_recording_mini.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QEvent>
#include <QStackedLayout>

namespace {
SessionRecordingViewModel::Args argsFrom(const SessionRecordingViewArguments &arguments)
{
    SessionRecordingViewModel::Args args;
    args.modo = arguments.modo();
    args.pacienteId = arguments.pacienteId();
    args.pacienteNombre = arguments.pacienteNombre();
    args.procesarInmediato = arguments.procesarInmediato();
    args.reservation = arguments.reservation();
    args.wavPath = arguments.wavPath();
    return args;
}
} // namespace

// Builds a model with the real services and hands it to the other constructor, which takes
// ownership; automatic start is on.
SessionRecordingView::SessionRecordingView(const SessionRecordingViewArguments &arguments, QWidget *parent)
    : SessionRecordingView(
          new SessionRecordingViewModel(argsFrom(arguments), SessionRecordingViewModel::Services::fromLocator()),
          true, parent)
{
}

// Takes over the given model, which must not be null. With autoStart false the view never calls
// start(), so that is left to the caller.
SessionRecordingView::SessionRecordingView(SessionRecordingViewModel *model, bool autoStart, QWidget *parent)
    : QWidget(parent), _model(model), _autoStart(autoStart)
{
    setObjectName(QStringLiteral("session-recording-view"));
    _model->setParent(this);
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    connect(_model, &SessionRecordingViewModel::windowModeChanged, this, &SessionRecordingView::choose);
    connect(_model, &core::BaseViewModel::changed, this, &SessionRecordingView::choose);
    choose();
}

SessionRecordingView::~SessionRecordingView()
{
    // Runs while the model is still alive: as a child of this view it is deleted only later, in
    // the base class destructor.
    _model->dispose();
}

QWidget *SessionRecordingView::currentLayout() const
{
    return _stack->currentWidget();
}

void SessionRecordingView::choose()
{
    // The mini window wins over the sidebar, and compact is the fallback when neither applies.
    Layout wanted = Layout::compact;
    if (_model->isMiniWindow())
        wanted = Layout::mini;
    else if (DesktopShellScope::hasSidebarOf(this))
        wanted = Layout::desktop;
    QWidget *target = nullptr;
    switch (wanted) {
    case Layout::mini:
        // Each layout is built when first needed and then kept in the stack, so switching back
        // finds the same widget.
        if (!_mini) {
            _mini = new SessionRecordingMini(_model);
            _stack->addWidget(_mini);
        }
        target = _mini;
        break;
    case Layout::desktop:
        if (!_desktop) {
            _desktop = new SessionRecordingDesktop(_model);
            _stack->addWidget(_desktop);
        }
        target = _desktop;
        break;
    case Layout::compact:
        if (!_compact) {
            _compact = new SessionRecordingCompact(_model);
            _stack->addWidget(_compact);
        }
        target = _compact;
        break;
    }
    _layout = wanted;
    // Focus in the layout that goes moves to the new one, never onto a
    // control whose key would end the recording.
    if (_stack->currentWidget() != target)
        core::FocusKeeper::showInstead(_stack, target);
}

void SessionRecordingView::watchScope()
{
    DesktopShellScope *scope = DesktopShellScope::of(this);
    if (scope == _watchedScope)
        return;
    // Drops the old scope's connection, so that a shell this view has left can no longer trigger a
    // layout choice.
    if (_watchedScope)
        disconnect(_watchedScope, nullptr, this, nullptr);
    _watchedScope = scope;
    if (scope)
        connect(scope, &DesktopShellScope::hasSidebarChanged, this, &SessionRecordingView::choose);
}

bool SessionRecordingView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
        watchScope();
        choose();
        if (_autoStart && !_started) {
            // Set before the start is spawned, so hiding and showing the view again does not start
            // the session twice.
            _started = true;
            core::spawn(_model->start(), "SessionRecordingView.start");
        }
        break;
    case QEvent::ParentChange:
    case QEvent::Resize:
        // A new parent can mean another scope, so the scope is looked up again before choosing.
        watchScope();
        choose();
        break;
    default:
        break;
    }
    return handled;
}
