#pragma once

#include "app_export.h"
#include "ui/common/client_tab.h"

#include <QWidget>

#include <functional>

// The patient side's desktop navigation: the brand and the four tabs in a
// row, the selected one lit.
class APP_EXPORT ClientTopNav : public QWidget
{
    Q_OBJECT

public:
    ClientTopNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent = nullptr);
    ClientTab selected() const { return _selected; }
    QSize sizeHint() const override { return {720, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClientTab _selected;
};
