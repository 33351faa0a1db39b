/*
 * Puts the do-not-disturb screen together: it takes over the view model, gives it the day dialog
 * and lets a layout host build the compact or the desktop page over that same view model.
 */
#include "ui/views/availability/no_molestar/no_molestar_view.h"

#include "core/async.h"
#include "ui/views/availability/no_molestar/no_molestar_compact.h"
#include "ui/views/availability/no_molestar/no_molestar_desktop_layout.h"
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_dialog.h"
#include "ui/widgets/common/layout_host.h"

#include <QVBoxLayout>

NoMolestarView::NoMolestarView(NoMolestarViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new NoMolestarViewModel)
{
    setObjectName(QStringLiteral("no-molestar-view"));
    // A view model passed in from outside becomes this view's child too, so the caller must not
    // delete it.
    _viewModel->setParent(this);
    _viewModel->setDayDialogFactory([] { return new NoMolestarDiaDialog; });
    NoMolestarViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new NoMolestarCompact(vm); },
                           [vm] { return new NoMolestarDesktopLayout(vm); }, LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

NoMolestarView::~NoMolestarView()
{
    // Runs while the view model still exists; QWidget's destructor deletes the children only
    // afterwards.
    _viewModel->dispose();
}

void NoMolestarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_initialised)
        return;
    // Set before the task starts, so being hidden and shown again does not load twice.
    _initialised = true;
    core::spawn(_viewModel->initialise(), "NoMolestarViewModel.initialise");
}

#include "moc_no_molestar_view.cpp"
