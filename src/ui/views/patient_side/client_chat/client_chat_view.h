#pragma once

#include "app_export.h"

#include <QWidget>

class ClientChatViewModel;
class LayoutHost;

// "/client-chat-view": the coordination chat kept on this device. Compact
// page, or the desktop layout from the expanded window class up.
class APP_EXPORT ClientChatView : public QWidget
{
    Q_OBJECT

public:
    explicit ClientChatView(ClientChatViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ClientChatView() override;

    ClientChatViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

private:
    ClientChatViewModel *_viewModel;
    LayoutHost *_host;
};
