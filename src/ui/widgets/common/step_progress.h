#pragma once

#include "app_export.h"

#include <QWidget>

class QVariantAnimation;

// Progress through a short flow (onboarding, intake): one bar per step,
// filled for the steps done; the current one runs while it is in progress.
// Announced as "Paso 2 de 4".
class APP_EXPORT StepProgress : public QWidget
{
    Q_OBJECT

public:
    enum class SegmentState { empty, full, running };

    struct Params {
        // Counted from 1.
        int current = 1;
        int total = 1;
        bool inProgress = false;
    };

    explicit StepProgress(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    // Segment i counted from 1.
    SegmentState segmentState(int i) const;
    QRectF segmentRect(int i) const;
    bool isRunning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateAnimation();

    Params _params;
    QVariantAnimation *_animation;
    double _phase = 0.5;
};
