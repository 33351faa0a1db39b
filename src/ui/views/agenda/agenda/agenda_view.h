#pragma once

#include "app_export.h"

#include <QWidget>

class AgendaDesktop;
class AgendaViewModel;
class LayoutHost;

// "/agenda-view": the therapist's agenda. Inside the shell while it shows its
// sidebar, the desktop layout (day, week and month); otherwise the compact
// day list under the week strip or the month calendar. Both layouts share one
// view model, loaded once when the screen is first shown.
class APP_EXPORT AgendaView : public QWidget
{
    Q_OBJECT

public:
    explicit AgendaView(AgendaViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~AgendaView() override;

    AgendaViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildCompact();

    AgendaViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
