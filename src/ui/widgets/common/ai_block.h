#pragma once

#include "app_export.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class AiLabel;

// A violet-tinted block holding what the AI produced: an AiLabel heading
// (with an optional element at its right, such as a time) over the children.
class APP_EXPORT AiBlock : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        // Shown at the right of the label; the block takes ownership.
        QWidget *trailing = nullptr;
        // The block takes ownership.
        QList<QWidget *> children;
        QMargins padding{16, 16, 16, 16};
        double borderRadius = 16;
        double spacing = 10;
    };

    explicit AiBlock(Params params, QWidget *parent = nullptr);

    // Updates in place; children and trailing element are swapped only when
    // different ones are given (the ones no longer listed are deleted).
    void setParams(Params params);
    const Params &params() const { return _params; }
    AiLabel *aiLabel() const { return _label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    AiLabel *_label;
    QWidget *_header;
    QPointer<QWidget> _trailing;
    QList<QPointer<QWidget>> _children;
};
