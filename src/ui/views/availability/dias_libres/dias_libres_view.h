#pragma once

#include "app_export.h"

#include <QWidget>

class DiasLibresViewModel;
class LayoutHost;

// "/dias-libres-view": the upcoming date blocks, each with a delete, and
// "Nuevo bloqueo". Compact page or, inside the shell with its sidebar, a
// desktop page at most 760 wide; both read the blocks on every notification.
class APP_EXPORT DiasLibresView : public QWidget
{
    Q_OBJECT

public:
    explicit DiasLibresView(DiasLibresViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~DiasLibresView() override;

    DiasLibresViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

    // The block list of either layout, rebuilt from the view model.
    static QWidget *buildBlockList(DiasLibresViewModel *viewModel);

protected:
    void showEvent(QShowEvent *event) override;

private:
    DiasLibresViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
