#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/overlay_host_ref.h"
#include "core/scheduler.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QRect>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace core {

class OverlayHost;

// How every snackbar of the application looks; start-up sets the one style.
struct SnackbarStyle {
    QColor textColor = Qt::white;
    QColor background = QColor(0x30, 0x30, 0x30);
    int margin = 16;
    int radius = 0;
    int titleSize = 16;
    int titleWeight = 800;
    int messageSize = 14;
    int messageWeight = 300;
    bool floating = true;
    Qt::Edge position = Qt::BottomEdge;
    int displayMs = 3000;
    int animationMs = 1000;
    QEasingCurve curve = QEasingCurve::OutCirc;
};

// Short notices at the edge of the page area ("Mensaje copiado"). One at a
// time: a new one replaces the one shown. It leaves after its display time,
// measured on the Scheduler, or when swiped away.
class APP_EXPORT SnackbarService : public QObject
{
    Q_OBJECT

public:
    explicit SnackbarService(Scheduler &scheduler = defaultScheduler(), QObject *parent = nullptr);
    ~SnackbarService() override;

    void attach(OverlayHost *host);
    void setStyle(SnackbarStyle style);
    SnackbarStyle style() const { return _style; }

    void showSnackbar(QString message, QString title = {}, std::optional<int> durationMs = {},
                      QString buttonTitle = {}, std::function<void()> onButton = {});
    // A page's notice: while another page covers that page it waits, and it
    // is shown once the page is on screen again (dropped if the page goes).
    void showSnackbarFor(QPointer<const QObject> asker, QString message, QString title = {},
                         std::optional<int> durationMs = {}, QString buttonTitle = {},
                         std::function<void()> onButton = {});
    // The message on screen; empty when none is shown.
    QString currentMessage() const;
    void hideSnackbar();
    // Marks a page's bar of actions at the bottom of the page area: while it
    // is shown, a snackbar at the bottom rests above it, so a tap meant for
    // "Guardar" or "Cancelar" never lands on the snackbar.
    static void keepClearOf(QWidget *actionBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ActionBarWatcher;
    struct Notice {
        QString message;
        QString title;
        std::optional<int> durationMs;
        QString buttonTitle;
        std::function<void()> onButton;
    };
    Task<> showWhenShown(QPointer<const QObject> asker, Notice notice);
    // The lowest the bar may rest: the top of the lowest action bar shown in
    // the host's window, or the host's bottom.
    int restingBottom() const;
    void placeAgain();
    QRect restingRect(QWidget *bar) const;
    void place(QWidget *bar, double progress);
    void slide(QWidget *bar, bool entering);

    Scheduler &_scheduler;
    SnackbarStyle _style;
    OverlayHostRef _host;
    QPointer<QWidget> _bar;
    // The previous bar while it slides out.
    QPointer<QWidget> _leaving;
    QString _message;
    TimerHandle _hideTimer;
};

} // namespace core
