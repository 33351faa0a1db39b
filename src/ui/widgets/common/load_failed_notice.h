#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppButton;
class ReloadFailedBar;
class TextLine;

namespace core {
class BaseViewModel;
}

// What a page shows when its load failed: what could not be loaded, why when
// the reason helps (no connection, the server's own words), and "Reintentar"
// unless what it shows is gone from the server (loading again cannot work).
// It follows the page's view model: shown exactly while the last load failed,
// no other runs and the page holds nothing it received; "Reintentar" loads
// the page again. The page keeps its empty states, counts and names out of
// sight meanwhile (it does not know them): what it hands to `withhold` the
// notice hides for it. A load tried again that failed again says when it was
// tried.
//
// When a reload fails over what the page still shows, the notice keeps out
// of the page's column (it would push what stands down) and a bar floats over
// the top of the page instead, worded as an update ("No se pudo actualizar
// …"): nothing moves, and the page keeps what it shows.
class APP_EXPORT LoadFailedNotice : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        // Object name of the notice; its parts are "<name>-message",
        // "<name>-detail" and "<name>-retry".
        QString name;
        // What could not be loaded, such as "No se pudieron cargar tus plantillas.".
        QString message;
        // The desktop layouts' text styles.
        bool desktop = false;
        // What could not be updated, when a reload fails over what the page
        // shows; empty: `message` worded as an update.
        QString reloadMessage = {};
    };

    // When a part of the page that states something from the server (a
    // count, a switch, an empty text, a state) is out of sight.
    enum class Withhold {
        // While the failure stands alone: the last load failed and the page
        // holds nothing it received. For what a loading skeleton covers
        // meanwhile (it draws shapes, not facts).
        whileFailed,
        // Until the page holds what it shows: also while its load runs, for
        // what stands beside the skeleton. Its place is kept, so nothing
        // below it moves when it comes.
        untilReceived,
    };

    LoadFailedNotice(core::BaseViewModel *viewModel, Params params, QWidget *parent = nullptr);
    ~LoadFailedNotice() override;

    // The page's own code never shows or hides `fact` itself; a part that is
    // made again is handed in again (the one it replaces may be gone).
    void withhold(QWidget *fact, Withhold when = Withhold::whileFailed);

    void sync();

    // The bar of a failed reload ("<name>-reload"); null until one failed.
    ReloadFailedBar *reloadBar() const;

protected:
    bool event(QEvent *event) override;

private:
    struct Fact {
        QPointer<QWidget> widget;
        Withhold when;
    };

    QPointer<core::BaseViewModel> _viewModel;
    QList<Fact> _facts;
    Params _params;
    TextLine *_detail;
    AppButton *_retry;
    QPointer<ReloadFailedBar> _bar;
    bool _syncQueued = false;
};
