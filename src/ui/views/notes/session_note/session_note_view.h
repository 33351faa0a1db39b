#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

#include <optional>

class LayoutHost;
class SessionNoteCompact;
class SessionNoteDesktop;
class SessionNoteViewModel;

// "/session-note-view": the clinical note of one recorded session, in its
// compact layout or, beside the desktop shell's sidebar, its desktop layout,
// both over one model. Esc closes an open section editor (asking first when
// it holds typed text) and otherwise goes back through the model (it hands a
// note being written to the watcher, returns to the note tab), except while
// the session is being deleted.
class APP_EXPORT SessionNoteView : public QWidget
{
    Q_OBJECT

public:
    explicit SessionNoteView(std::optional<QString> sesionId, QWidget *parent = nullptr);
    // The view owns the model and starts it.
    explicit SessionNoteView(SessionNoteViewModel *model, QWidget *parent = nullptr);
    ~SessionNoteView() override;

    SessionNoteViewModel *viewModel() const { return _model; }
    LayoutHost *layoutHost() const { return _host; }
    SessionNoteCompact *compact() const { return _compact; }
    SessionNoteDesktop *desktop() const { return _desktop; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void dictationLeavesWithCompact(bool desktop);

    SessionNoteViewModel *_model;
    LayoutHost *_host = nullptr;
    SessionNoteCompact *_compact = nullptr;
    SessionNoteDesktop *_desktop = nullptr;
};
