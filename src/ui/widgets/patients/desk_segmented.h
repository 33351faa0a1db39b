#pragma once

#include "app_export.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

#include <functional>

class TapSurface;

// A segmented choice of the desktop patient screens, as narrow as its
// options. Values are compared as QVariants; a selected value that matches no
// option selects none, and tapping the selected segment reports it again.
class APP_EXPORT DeskSegmented : public QWidget
{
    Q_OBJECT

public:
    using Option = QPair<QVariant, QString>;

    DeskSegmented(QList<Option> options, QVariant selected, std::function<void(const QVariant &)> onChange,
                  QWidget *parent = nullptr);

    void setSelected(const QVariant &selected);
    const QVariant &selected() const { return _selected; }
    QList<TapSurface *> segments() const { return _segments; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Option> _options;
    QVariant _selected;
    QList<TapSurface *> _segments;
};
