#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppButton;
class TextLine;

namespace core {
class BaseViewModel;
}

// What a page shows when its load failed: what could not be loaded, why when
// the reason helps (no connection, the server's own words), and "Reintentar"
// unless what it shows is gone from the server (loading again cannot work).
// It follows the page's view model: shown exactly while the last load failed
// and no other runs; "Reintentar" loads the page again. The page keeps its
// empty states, counts and names out of sight meanwhile (it does not know
// them).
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
    };

    LoadFailedNotice(core::BaseViewModel *viewModel, Params params, QWidget *parent = nullptr);

    void sync();

private:
    QPointer<core::BaseViewModel> _viewModel;
    TextLine *_detail;
    AppButton *_retry;
};
