/*
 * Hosts the booking request page: it ties one view model to a LayoutHost that is given a builder
 * for the compact layout and one for the desktop layout. Both layouts get the same model, so the
 * selection and loaded data stay put when the layout changes. Loading waits for the first show
 * event, and the destructor disposes the model.
 */
#include "ui/views/agenda/booking_request/booking_request_view.h"

#include "core/async.h"
#include "ui/views/agenda/booking_request/booking_request_compact.h"
#include "ui/views/agenda/booking_request/booking_request_desktop.h"
#include "ui/views/agenda/booking_request/booking_request_view_model.h"
#include "ui/views/agenda/booking_request/reject_request_dialog.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"

#include <QVBoxLayout>

BookingRequestView::BookingRequestView(std::optional<models::ReservationDto> reservation,
                                       BookingRequestViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new BookingRequestViewModel(std::move(reservation)))
{
    setObjectName(QStringLiteral("booking-request-view"));
    // The view takes ownership here even of a model passed in by the caller, so the caller must
    // not delete it.
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    _viewModel->setRejectDialogBuilder(
        [](const QString &firstName, const QString &reason, std::function<void(const QString &)> onTyped) {
            return new RejectRequestDialog(firstName, reason, std::move(onTyped));
        });
    BookingRequestViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new BookingRequestCompact(vm); },
                           [vm] { return new BookingRequestDesktop(vm); }, LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

BookingRequestView::~BookingRequestView()
{
    // Qt deletes child objects in the base destructor, after this body, so the model is still
    // alive here.
    _viewModel->dispose();
}

void BookingRequestView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    // Set before the load starts, so hiding and showing the page again does not load it twice.
    _loaded = true;
    core::spawn(_viewModel->load(), "BookingRequestViewModel.load");
}

#include "moc_booking_request_view.cpp"
