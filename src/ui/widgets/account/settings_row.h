#pragma once

#include "app_export.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class TextLine;

// One line of a desktop settings card: the title with an optional subtitle
// below it taking the width the control leaves, and the control at the end.
// With `topDivider` a hairline in the divider colour runs along its top edge.
class APP_EXPORT SettingsRow : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        std::optional<QString> subtitle;
        // Taken over.
        QWidget *control = nullptr;
        bool topDivider = false;
        QMargins padding{0, 14, 0, 14};
        int gap = 16;
    };

    explicit SettingsRow(Params params, QWidget *parent = nullptr);

    TextLine *titleLine() const { return _title; }
    // The subtitle line, or nullptr without a subtitle.
    TextLine *subtitleLine() const { return _subtitle; }
    QWidget *control() const { return _control; }
    bool hasTopDivider() const { return _topDivider; }

    void setSubtitle(const QString &subtitle);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_title;
    TextLine *_subtitle = nullptr;
    QWidget *_control;
    bool _topDivider;
};
