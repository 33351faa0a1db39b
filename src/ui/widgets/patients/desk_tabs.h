#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class TapSurface;

// The tabs of the desktop patient record: labels 28 apart above a hairline,
// the selected one underlined in the accent colour. An index outside the
// labels selects none.
class APP_EXPORT DeskTabs : public QWidget
{
    Q_OBJECT

public:
    DeskTabs(QStringList labels, int selectedIndex, std::function<void(int)> onSelect, QStringList keys = {},
             QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    QList<TapSurface *> tabs() const { return _tabs; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TapSurface *> _tabs;
    int _selected;
};
