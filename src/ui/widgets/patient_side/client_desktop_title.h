#pragma once

#include "app_export.h"

#include <QWidget>

class ClientDesktopEyebrow;
class TextLine;

// The title of a patient desktop page: an optional eyebrow above the title in
// the display face at `size` (line height size + 6, letter spacing −2 % of
// the size), 6 apart; the title is announced as a heading.
class APP_EXPORT ClientDesktopTitle : public QWidget
{
    Q_OBJECT

public:
    ClientDesktopTitle(const QString &title, const QString &eyebrow = QString(), double size = 32,
                       QWidget *parent = nullptr);

    TextLine *title() const { return _title; }
    // None without an eyebrow.
    ClientDesktopEyebrow *eyebrow() const { return _eyebrow; }

private:
    TextLine *_title;
    ClientDesktopEyebrow *_eyebrow = nullptr;
};
