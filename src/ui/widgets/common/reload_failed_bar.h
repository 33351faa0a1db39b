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
// "Reintentar". It stands at the foot of the page's scrolling area, in room
// the area keeps under its content while the bar shows, so it takes no room
// among the page's parts and covers none of them: nothing the page shows
// moves when it comes or goes, all of it still scrolls into view, and the bar
// stays in view however far the page is scrolled. Over another scrolling
// area (a list) or a page that does not scroll it floats over the top,
// below the controls there. While the page loads again it stays and says so.
class APP_EXPORT ReloadFailedBar : public QWidget
{
    Q_OBJECT

public:
    // Parts: "<name>-message", "<name>-detail", "<name>-retry". "Reintentar"
    // loads the page of `viewModel` again (once: not while a load runs).
    ReloadFailedBar(core::BaseViewModel *viewModel, const QString &name, bool desktop);
    // "Reintentar" runs `retry`.
    ReloadFailedBar(const QString &name, bool desktop, std::function<void()> retry);

    // What a bar that follows a view model shows, asked again at each of
    // its changes: whether a reload failed over what the page keeps, and
    // what to say then.
    struct Follow {
        std::function<bool()> failed;
        std::function<QString()> message;
        std::function<QString()> detail;
    };
    // A bar over the page of `owner` (and deleted with it) that shows while
    // `follow.failed()` holds; "Reintentar" loads the page of `viewModel`
    // again.
    static ReloadFailedBar *following(core::BaseViewModel *viewModel, QWidget *owner, const QString &name, bool desktop,
                                      Follow follow);

    // Shows `message` with `detail` over the scrolling area `near` is or
    // lies in, else over `near` (none hides the bar); `trying`: the page is
    // loading again, the retry waits.
    void showOver(QWidget *near, const QString &message, const QString &detail, bool trying, bool canRetry);
    void hideBar();
    // The bar is deleted with `owner` (the part of the page that shows it;
    // the bar itself lives in the page's scrolling area).
    void goesWith(QObject *owner);
    QString message() const;

    // Margin kept from the area's edges.
    static constexpr int kMargin = 12;
    static constexpr int kMaxWidth = 560;

    ~ReloadFailedBar() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    // Gives back the room kept under the content of the area it stood in.
    void giveRoomBack();
    // The top of `band` moved down below the controls it would cover.
    int clearOfControls(QRect band, const QRect &area) const;

    QPointer<QWidget> _host;
    TextLine *_message;
    TextLine *_detail;
    AppButton *_retry;
    std::function<void()> _retryAction;
    bool _placeAgain = false;
};
