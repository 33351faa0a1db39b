#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class TextLine;

namespace core {
class BaseViewModel;
}

// What a page says when loading it again failed while it still shows what an
// earlier load brought: "No se pudo actualizar …", why when that helps, and
// "Reintentar". It floats over the top of the page's scrolling area (or of
// the widget it is given when the page does not scroll), so it takes no room
// among the page's parts: nothing the page shows moves when it comes or
// goes, and it stays in view however far the page is scrolled. While the page
// loads again it stays and says so.
class APP_EXPORT ReloadFailedBar : public QWidget
{
    Q_OBJECT

public:
    // Parts: "<name>-message", "<name>-detail", "<name>-retry".
    ReloadFailedBar(core::BaseViewModel *viewModel, const QString &name, bool desktop);

    // Shows `message` with `detail` over the area of `near` (none hides the
    // bar); `trying`: the page is loading again, the retry waits.
    void showOver(QWidget *near, const QString &message, const QString &detail, bool trying, bool canRetry);
    void hideBar();

    // Margin kept from the area's edges.
    static constexpr int kMargin = 12;
    static constexpr int kMaxWidth = 560;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<core::BaseViewModel> _viewModel;
    QPointer<QWidget> _host;
    TextLine *_message;
    TextLine *_detail;
    AppButton *_retry;
    std::function<void()> _retryAction;
};
