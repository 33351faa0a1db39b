#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

class TextLine;

// The head of an editor: the kind of item in small capitals over its name,
// and the editor's action buttons at the right from 460 wide, below otherwise.
class APP_EXPORT DesktopEditorHeader : public ResponsiveBox
{
    Q_OBJECT

public:
    static constexpr int kBesideFrom = 460;

    // Actions are taken over.
    DesktopEditorHeader(const QString &eyebrow, const QString &title, QList<QWidget *> actions = {},
                        QWidget *parent = nullptr);

    TextLine *titleLine() const { return _title; }
    QWidget *actionsRow() const { return _actions; }
    bool actionsBesideAt(int width) const { return _actions && width >= kBesideFrom; }

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    QWidget *_block;
    TextLine *_title;
    QWidget *_actions = nullptr;
};
