#pragma once

#include "app_export.h"

#include <QWidget>

class MoreViewModel;
class WidgetSlot;

// "/more-view", the therapist's account hub: the desktop page while the shell
// shows its sidebar, the compact page with the bottom navigation otherwise;
// one view model for both. F5 reloads the compact page.
class APP_EXPORT MoreView : public QWidget
{
    Q_OBJECT

public:
    explicit MoreView(MoreViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~MoreView() override;

    MoreViewModel *viewModel() const { return _vm; }

private:
    MoreViewModel *_vm;
};

// The compact page: the admission card, the colleague and credits cards, the
// settings rows, sign-out, deletion and the version.
class APP_EXPORT MoreCompact : public QWidget
{
    Q_OBJECT

public:
    explicit MoreCompact(MoreViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MoreViewModel *_vm;
    WidgetSlot *_content;
};
