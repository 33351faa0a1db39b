#pragma once

#include "app_export.h"
#include "routing/route_arguments.h"
#include "ui/views/recording/session_recording/session_recording_compact.h"
#include "ui/views/recording/session_recording/session_recording_desktop.h"
#include "ui/views/recording/session_recording/session_recording_mini.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class SessionRecordingViewModel;

// "/session-recording-view": one recording model shown in the layout that
// fits, chosen again on every change: the mini window while the window is in
// mini mode, the desktop layout while the shell shows its sidebar, else the
// compact one. Layouts are made when first needed and kept, so switching
// never touches the recording. The model starts once, when the page is
// first on screen, and is disposed with the page (which stops live capture).
class APP_EXPORT SessionRecordingView : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { compact, desktop, mini };

    // The model from the route's arguments and the locator's services.
    explicit SessionRecordingView(const SessionRecordingViewArguments &arguments, QWidget *parent = nullptr);
    // A given model is owned by the view; `autoStart` false leaves `start` to the caller.
    explicit SessionRecordingView(SessionRecordingViewModel *model, bool autoStart = true, QWidget *parent = nullptr);
    ~SessionRecordingView() override;

    SessionRecordingViewModel *model() const { return _model; }
    Layout layout() const { return _layout; }
    QWidget *currentLayout() const;
    SessionRecordingCompact *compact() const { return _compact; }
    SessionRecordingDesktop *desktop() const { return _desktop; }
    SessionRecordingMini *mini() const { return _mini; }

    // Chooses the layout again now.
    void choose();

protected:
    bool event(QEvent *event) override;

private:
    void watchScope();

    SessionRecordingViewModel *_model;
    QStackedLayout *_stack;
    QPointer<SessionRecordingCompact> _compact;
    QPointer<SessionRecordingDesktop> _desktop;
    QPointer<SessionRecordingMini> _mini;
    QPointer<QObject> _watchedScope;
    Layout _layout = Layout::compact;
    bool _autoStart;
    bool _started = false;
};
