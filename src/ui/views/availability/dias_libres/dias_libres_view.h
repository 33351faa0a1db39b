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

    // The block list of either layout, rebuilt from the view model, or the
    // failure of its load (alone while nothing was received: never "No hay
    // bloqueos próximos." for a list that was not read).
    static QWidget *buildBlockList(DiasLibresViewModel *viewModel, bool desktop = false);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QWidget *blockList(DiasLibresViewModel *viewModel);

    DiasLibresViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
