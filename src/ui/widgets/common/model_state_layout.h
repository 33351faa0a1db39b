#pragma once

#include "app_export.h"

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// One of the two layouts a LayoutHost keeps of a page. Both stay built over
// the same view model, and whatever was typed, picked or refused in one of
// them lives in the model, not in the other's widgets: the host asks the
// layout it is about to show to take the model's state again, every time.
// The layout reads the model's values into the widgets it already has (a
// text field only when its text differs, so no caret moves), its
// selections, its errors, and where the focus belongs; it builds nothing.
class APP_EXPORT ModelStateLayout
{
public:
    virtual void showModelState() = 0;

    // The model's values in the kit's text fields of `layout` named by each
    // pair's first part; a field already showing its value keeps its caret.
    static void showTexts(QWidget *layout, const QList<QPair<QString, QString>> &values);

protected:
    ModelStateLayout() = default;
    ModelStateLayout(const ModelStateLayout &) = default;
    ModelStateLayout &operator=(const ModelStateLayout &) = default;
    ~ModelStateLayout() = default;
};
