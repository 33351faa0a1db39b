#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// The right pane of the desktop inbox while no conversation is chosen: an
// icon tile and a muted text, centred in a bordered panel.
class APP_EXPORT ChatNoConversation : public QWidget
{
    Q_OBJECT

public:
    explicit ChatNoConversation(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_text;
    QWidget *_tile;
};
