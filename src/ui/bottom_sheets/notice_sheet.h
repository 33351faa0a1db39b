#pragma once

#include "app_export.h"
#include "core/bottom_sheet_service.h"

#include <QFrame>

class QLabel;
class QScrollArea;

// A notice from the bottom edge: a title, a description that scrolls when it
// is long, and "Cerrar", which closes it confirmed. Never taller than 70 % of
// the window. The patient portal shows a completed intake's answers in it on
// narrow windows.
class APP_EXPORT NoticeSheet : public QFrame
{
    Q_OBJECT

public:
    static constexpr double kMaxWindowShare = 0.70;

    NoticeSheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_body;
    QLabel *_title;
    QLabel *_description;
    QScrollArea *_scroll;
    QWidget *_close;
};
