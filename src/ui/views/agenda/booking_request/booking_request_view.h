#pragma once

#include "app_export.h"
#include "models/shared/reservation_dto.h"

#include <QWidget>

#include <optional>

class BookingRequestViewModel;
class LayoutHost;

// "/booking-request-view": the review of booking requests, compact or desktop
// by the shell's sidebar, over one view model loaded once when first shown.
class APP_EXPORT BookingRequestView : public QWidget
{
    Q_OBJECT

public:
    explicit BookingRequestView(std::optional<models::ReservationDto> reservation = std::nullopt,
                                BookingRequestViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~BookingRequestView() override;

    BookingRequestViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    BookingRequestViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
