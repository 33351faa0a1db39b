/*
 * Hosts the day editor as a page and owns its view model. The two layouts are given as factories
 * over that one view model, so a layout built later shows the edits made in the other.
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view.h"

#include "ui/views/availability/no_molestar_dia/no_molestar_dia_compact.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_desktop_layout.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/common/layout_host.h"

#include <QVBoxLayout>

NoMolestarDiaView::NoMolestarDiaView(QWidget *parent)
    : QWidget(parent), _viewModel(new NoMolestarDiaViewModel(this))
{
    setObjectName(QStringLiteral("no-molestar-dia-view"));
    // Loads the day before the host can build a layout that reads it.
    _viewModel->initialise();
    NoMolestarDiaViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new NoMolestarDiaCompact(vm); },
                           [vm] { return new NoMolestarDiaDesktopLayout(vm); }, LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

NoMolestarDiaView::~NoMolestarDiaView()
{
    // Disposes the view model before the base class destructor deletes it as a child.
    _viewModel->dispose();
}

#include "moc_no_molestar_dia_view.cpp"
