#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

#include <optional>

// The line of a page that says what failed (a check that did not reach the
// server, a form or a password refused), in the danger colour unless the page
// gives another. It keeps its room while it says nothing: the room `reserve`
// takes at the line's width, the longest failure the page may show. A
// failure that appears after a press then moves no button and no field from
// under the pointer or the caret; a longer one than the reserve still shows
// whole. With an empty reserve it takes no room until it first says
// something; from then on it keeps the room of what it said, so mending what
// it spoke of (a refused answer fixed) moves nothing below it either.
class APP_EXPORT FailureLine : public TextLine
{
    Q_OBJECT

public:
    FailureLine(const QString &reserve, const AppTextStyle &style, QWidget *parent = nullptr);
    FailureLine(const QString &reserve, const AppTextStyle &style, ThemeColor color, QWidget *parent = nullptr);

    // The failure, or nothing (its room stays).
    void setFailure(const std::optional<QString> &text);
    bool showsFailure() const { return !text().isEmpty(); }
    QString reserve() const { return _reserve.text(); }
    // Another room to keep while it says nothing (empty: none).
    void setReserve(const QString &reserve);
    // It takes room now: a reserve, or a failure said once.
    bool keepsRoom() const { return !_reserve.text().isEmpty() || !_said.text().isEmpty(); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // Measures the reserve; never shown.
    TextLine _reserve;
    // Measures the last failure shown; never shown.
    TextLine _said;
};
