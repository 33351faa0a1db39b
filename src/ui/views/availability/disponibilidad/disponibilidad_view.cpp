/*
 * Builds the availability screen around one view model, which it takes over as a child, and hosts
 * a compact and a desktop layout. Both layouts get the same model, so drafts outlast a switch
 * between them. The first show starts the load, and destruction disposes the model.
 */
#include "ui/views/availability/disponibilidad/disponibilidad_view.h"

#include "core/async.h"
#include "ui/views/availability/copy_day/copy_day_dialog.h"
#include "ui/views/availability/disponibilidad/disponibilidad_compact.h"
#include "ui/views/availability/disponibilidad/disponibilidad_desktop.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"

#include <QVBoxLayout>

DisponibilidadView::DisponibilidadView(DisponibilidadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new DisponibilidadViewModel)
{
    setObjectName(QStringLiteral("disponibilidad-view"));
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    _viewModel->setCopyDialogFactory(
        [](const QString &dayLabel, const QList<QDate> &dates) { return new CopyDayDialog(dayLabel, dates); });
    DisponibilidadViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new DisponibilidadCompact(vm); },
                           [vm] { return new DisponibilidadDesktop(vm); }, LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

DisponibilidadView::~DisponibilidadView()
{
    // Runs before the QWidget base deletes the child model, so the model is still valid here.
    _viewModel->dispose();
}

void DisponibilidadView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    // Set before the load starts, so showing the widget again after hiding it starts no second
    // load.
    _loaded = true;
    core::spawn(_viewModel->load(), "DisponibilidadViewModel.load");
}

#include "moc_disponibilidad_view.cpp"
