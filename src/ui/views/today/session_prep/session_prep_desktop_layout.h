#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppSkeleton;
class DesktopColumns;
class SessionPrepViewModel;

// The desktop face of the page before a session: the back link to where the
// therapist came from, the header with the start of the recording (also
// Ctrl+R), then the patient and the recap of the last sessions beside the
// question for the assistant, the general note, how the note will be written
// and the consent. While the patient loads, everything under the back link is
// the loading placeholder.
class APP_EXPORT SessionPrepDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit SessionPrepDesktopLayout(SessionPrepViewModel *viewModel, QWidget *parent = nullptr);
    ~SessionPrepDesktopLayout() override;

    // Takes the view model's state (called on each of its notifications).
    void refresh();
    DesktopColumns *columns() const { return _columns; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Parts;

    void refreshRecap();
    void refreshNoteStyle();

    QPointer<SessionPrepViewModel> _viewModel;
    AppSkeleton *_skeleton = nullptr;
    DesktopColumns *_columns = nullptr;
    Parts *_p;
};
