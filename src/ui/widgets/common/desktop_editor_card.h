#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// A card of a desktop editor: its parts in a column 18 apart. With `onSave`,
// Ctrl+S anywhere inside the card saves.
class APP_EXPORT DesktopEditorCard : public QWidget
{
    Q_OBJECT

public:
    // Children are taken over.
    explicit DesktopEditorCard(QList<QWidget *> children, std::function<void()> onSave = {}, QWidget *parent = nullptr);

    void addChild(QWidget *child);
    bool savesOnCtrlS() const { return bool(_onSave); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_column;
    std::function<void()> _onSave;
};
