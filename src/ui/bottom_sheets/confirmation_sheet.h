#pragma once

#include "app_export.h"
#include "core/bottom_sheet_service.h"

#include <QWidget>

class AppButton;
class TextLine;

// The general confirmation sheet: a title, a description and two buttons,
// the main one above the secondary one. The main button closes it confirmed,
// the secondary one unconfirmed; dismissing it answers nothing. With a
// secondary button it opens focused on that one.
class APP_EXPORT ConfirmationSheet : public QWidget
{
    Q_OBJECT

public:
    ConfirmationSheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent = nullptr);

    AppButton *mainButton() const { return _main; }
    AppButton *secondaryButton() const { return _secondary; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_title;
    TextLine *_description;
    AppButton *_main;
    AppButton *_secondary = nullptr;
};
