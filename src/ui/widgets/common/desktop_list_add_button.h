#pragma once

#include "app_export.h"
#include "ui/widgets/common/desktop_list_detail.h"

#include <QWidget>

class AppCard;

// The dashed "add" card at the end of a list card. Adding runs `onPressed`
// and then brings the new item's editor into view on narrow pages.
class APP_EXPORT DesktopListAddButton : public QWidget
{
    Q_OBJECT

public:
    DesktopListAddButton(const QString &label, DesktopListDetail::Action onPressed, QWidget *parent = nullptr);

    AppCard *card() const { return _card; }

private:
    AppCard *_card;
    DesktopListDetail::Action _onPressed;
};
