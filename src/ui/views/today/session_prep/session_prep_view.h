#pragma once

#include "app_export.h"
#include "models/shared/reservation_dto.h"

#include <QString>
#include <QWidget>

#include <optional>

class LayoutHost;
class SessionPrepViewModel;

// "/session-prep-view", the page before recording one appointment. Inside the
// shell with its sidebar the desktop layout (SessionPrepDesktopLayout);
// otherwise the compact page: the patient, the recap of the last sessions and
// the question for the assistant, over a bottom bar with the consent, the
// start of the recording and the test with a WAV file. Both layouts share one
// view model, which loads once when the page is built.
class APP_EXPORT SessionPrepView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model for `reservation` when none is given, and owns it.
    explicit SessionPrepView(std::optional<models::ReservationDto> reservation,
                             SessionPrepViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~SessionPrepView() override;

    SessionPrepViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

private:
    struct Compact;

    QWidget *buildCompact();
    void refreshCompact();

    SessionPrepViewModel *_viewModel;
    LayoutHost *_host;
    Compact *_c;
};
