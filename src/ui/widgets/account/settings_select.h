#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QList>

#include <functional>

class AppMenu;

// A select box of the settings pages: the label of the current value and a
// chevron; a tap opens the options just below it. Choosing an entry, the
// current one included, reports it; closing the menu otherwise changes
// nothing. Without an on-change the box is disabled.
class APP_EXPORT SettingsSelect : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        int value = 0;
        QList<int> options;
        std::function<QString(int)> label;
        std::function<void(int)> onChange;
        QString tooltip;
        int width = 160;
    };

    explicit SettingsSelect(Params params, QWidget *parent = nullptr);

    int value() const { return _params.value; }
    const QList<int> &options() const { return _params.options; }
    QString currentLabel() const;
    // Opens the menu of options (what a tap does); the open menu, for tests.
    AppMenu *openMenu();
    AppMenu *menu() const { return _menu; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    AppMenu *_menu = nullptr;
};
