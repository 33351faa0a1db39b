#pragma once

#include "app_export.h"
#include "core/bottom_sheet_service.h"

#include <QWidget>

class AppButton;
class CopyDayChoices;

// "Copiar a": the compact form of copying a day's hours. The request's data
// holds the offered dates (QList<QDate>); "Copiar horarios" closes the sheet
// confirmed with the chosen dates in week order.
class APP_EXPORT CopyDaySheet : public QWidget
{
    Q_OBJECT

public:
    CopyDaySheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent = nullptr);

    CopyDayChoices *choices() const { return _choices; }
    AppButton *copyButton() const { return _copy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    core::SheetCompleter _completer;
    CopyDayChoices *_choices;
    AppButton *_copy;
};
