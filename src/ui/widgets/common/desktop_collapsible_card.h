#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DesktopDragHandle;
class TapSurface;
class TurningChevron;

// One part of an editor's ordered list (a template section, a form question):
// a header with its grip, number, title and, while collapsed, a one-line
// summary; the body below while expanded. The whole header toggles it.
class APP_EXPORT DesktopCollapsibleCard : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        int number = 1;
        QString title;
        // Further styled pieces of the title (for example a muted "(opcional)").
        QList<TextLine::Run> titleRuns;
        QString summary;
        bool expanded = false;
        std::function<void()> onToggle;
        // Body and drag handle are taken over.
        QWidget *body = nullptr;
        DesktopDragHandle *dragHandle = nullptr;
    };

    explicit DesktopCollapsibleCard(Params params, QWidget *parent = nullptr);

    // Updates in place (the body and handle stay).
    void setNumber(int number);
    void setTitle(const QString &title, QList<TextLine::Run> runs = {});
    void setSummary(const QString &summary);
    void setExpanded(bool expanded);
    void setOnToggle(std::function<void()> onToggle);

    bool isExpanded() const { return _expanded; }
    TapSurface *header() const { return _header; }
    TextLine *titleLine() const { return _title; }
    TextLine *summaryLine() const { return _summary; }
    QWidget *body() const { return _body; }
    DesktopDragHandle *dragHandle() const { return _handle; }
    // 0 collapsed, 1 expanded, between while turning (the chevron's half turn).
    double turn() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyExpanded(bool animate);

    bool _expanded = false;
    QString _summaryText;
    TapSurface *_header;
    DesktopDragHandle *_handle = nullptr;
    TextLine *_numberLine;
    TextLine *_title;
    TextLine *_summary;
    TurningChevron *_chevron;
    QWidget *_bodyBox;
    QPointer<QWidget> _body;
};
