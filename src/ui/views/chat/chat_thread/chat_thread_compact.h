/*
 * Declares a widget that holds its view model through a QPointer, without owning it, and keeps its
 * inner pieces in a nested class.
 */
#pragma once

#include "app_export.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class ChatThreadViewModel;

// The compact messenger screen of a thread.
class APP_EXPORT ChatThreadCompact : public QWidget
{
    Q_OBJECT

public:
    explicit ChatThreadCompact(ChatThreadViewModel *model, QWidget *parent = nullptr);
    ~ChatThreadCompact() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Parts;
    void refresh();
    void placeComposer();
    const QPixmap &wallpaper();

    QPointer<ChatThreadViewModel> _model;
    // Parts is incomplete here, so the destructor is only declared: its body has to stand where
    // Parts is defined.
    std::unique_ptr<Parts> _parts;
    bool _draftShown = false;
};
