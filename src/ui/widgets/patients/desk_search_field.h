#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class QLineEdit;

// The search field of the desktop patient screens: 40 high, a search icon in
// front, every change reported with the whole text. The text lives in the
// field; a screen with two layouts shows its model's search in both with
// `setText`.
class APP_EXPORT DeskSearchField : public QWidget
{
    Q_OBJECT

public:
    DeskSearchField(const QString &hint, std::function<void(const QString &)> onChange, int width,
                    QWidget *parent = nullptr);

    QLineEdit *editor() const { return _edit; }
    QString text() const;
    // Shows `text` without reporting it; nothing moves when it is already shown.
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_edit;
    int _width;
    bool _settingText = false;
};
