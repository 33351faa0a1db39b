#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// One step of an explanation: its number in a muted circle, a title and an
// optional line under it.
class APP_EXPORT NumberedStep : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        int number = 1;
        QString title;
        QString subtitle;
    };

    explicit NumberedStep(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    double circleDiameter() const { return _params.subtitle.isEmpty() ? 28 : 32; }
    TextLine *titleLine() const { return _title; }
    TextLine *subtitleLine() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    TextLine *_title;
    TextLine *_subtitle;
};
