/*
 * Builds the agenda screen around one view model that the compact and desktop layouts share,
 * starts its load the first time the widget is shown and disposes it on destruction.
 */
#include "ui/views/agenda/agenda/agenda_view.h"

#include "core/async.h"
#include "ui/views/agenda/agenda/agenda_compact.h"
#include "ui/views/agenda/agenda/agenda_desktop.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_panel.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"

#include <QVBoxLayout>

AgendaView::AgendaView(AgendaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new AgendaViewModel)
{
    setObjectName(QStringLiteral("agenda-view"));
    _viewModel->setParent(this);
    _viewModel->setDetailPanelFactory([] { return new TurnoDetallePanel; });
    AgendaViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new AgendaCompact(vm); }, [vm] { return new AgendaDesktop(vm); },
                           LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    bindReloadKey(this, _viewModel);
}

AgendaView::~AgendaView()
{
    // Runs before QWidget deletes its children, so timers and connections are stopped while the
    // view model still exists.
    _viewModel->dispose();
}

void AgendaView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times; the flag keeps later shows from loading again.
    if (_loaded)
        return;
    _loaded = true;
    core::spawn(_viewModel->load(), "AgendaViewModel.load");
}

#include "moc_agenda_view.cpp"
