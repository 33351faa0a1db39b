#pragma once

#include "app_export.h"

#include <QComboBox>

// The kit's select box, a QComboBox in the look of the text fields: a
// `surface` box with corner radius 10, a 1 px `borderStrong` outline that
// becomes 2 px `primary` while the box has keyboard focus (`danger` on
// errors), the chosen option's label (the placeholder in `textMuted` when
// none is chosen) and a chevron. Its list opens just below it (above when
// the screen has no room) on a rounded `surface` panel, one padded row per
// option, the chosen one marked with a check; the list is as wide as its
// longest option, never narrower than the box. Keys, items and signals are
// QComboBox's own.
class APP_EXPORT AppSelect : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int kHeight = 44;
    static constexpr double kRadius = 10;
    static constexpr int kPaddingH = 14;
    static constexpr int kRowHeight = 36;
    static constexpr int kListPadding = 6;
    static constexpr double kListRadius = 12;

    explicit AppSelect(QWidget *parent = nullptr);

    void setError(bool error);
    bool hasError() const { return _error; }

    // What the closed box shows: the current option's label, or the
    // placeholder when there is none. Subclasses may shorten it.
    virtual QString shownText() const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // How wide the open list must be to show every option whole.
    int listWidth() const;

    bool _error = false;
};
