#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

class IntakeScheduleViewModel;
class LayoutHost;

// "/intake-schedule-view": the month of free days, the day's slots and the
// request. Compact page, or the desktop layout from the expanded window class
// up; both read the view model only, which loads once when first shown.
class APP_EXPORT IntakeScheduleView : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeScheduleView(IntakeScheduleViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~IntakeScheduleView() override;

    IntakeScheduleViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

    // The four inert slot times shown while a day loads.
    static QList<QPair<QString, QString>> placeholderSlots();
    // What the day's slot options show, one entry a slot ("loading" while the
    // day loads): both layouts rebuild their options only when it changes,
    // so a keyboard choice among them keeps the focus.
    static QStringList slotsKey(const IntakeScheduleViewModel *viewModel, bool loading);

protected:
    void showEvent(QShowEvent *event) override;

private:
    IntakeScheduleViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
