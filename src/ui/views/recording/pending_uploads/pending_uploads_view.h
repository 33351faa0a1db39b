#pragma once

#include "app_export.h"

#include <QHash>
#include <QWidget>

class AppScreen;
class PendingUploadCard;
class PendingUploadsViewModel;
class QVBoxLayout;
class TextLine;

// "/pending-uploads-view": the sessions whose audio is still being
// processed, one card each, with a retry where it helps. One layout for
// every window width; F5 refreshes.
class APP_EXPORT PendingUploadsView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit PendingUploadsView(PendingUploadsViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~PendingUploadsView() override;

    PendingUploadsViewModel *viewModel() const { return _viewModel; }
    AppScreen *screen() const { return _screen; }

private:
    void refresh();

    PendingUploadsViewModel *_viewModel;
    AppScreen *_screen;
    QWidget *_empty;
    TextLine *_summary;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    // By session id, so a card keeps its widgets across rebuilds.
    QHash<QString, PendingUploadCard *> _cards;
};
