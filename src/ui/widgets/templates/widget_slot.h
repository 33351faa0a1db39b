#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// A place in a screen whose one element is built again when what it shows
// changes (a header whose actions differ, a field made for new texts). The
// screens remember what each slot was built for and refill it only then, so
// nothing else is re-created.
class APP_EXPORT WidgetSlot : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetSlot(const QString &name = {}, QWidget *parent = nullptr);

    // Replaces the element (taken over); nullptr empties and hides the slot.
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }

    // Refills only when `key` differs from the last one; answers whether it did.
    template<class Build>
    bool fillFor(const QString &key, Build build)
    {
        if (_filled && key == _key)
            return false;
        _filled = true;
        _key = key;
        setChild(build());
        return true;
    }

private:
    QPointer<QWidget> _child;
    QString _key;
    bool _filled = false;
};
