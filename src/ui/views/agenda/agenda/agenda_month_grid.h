#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class AgendaViewModel;
class TapSurface;

// The desktop agenda's month: whole Monday-to-Sunday weeks in a card, each
// day with up to three chips (sessions first, then requests) and "+N más".
// A tap on a day opens it in the day view.
class APP_EXPORT AgendaMonthGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kMinCellHeight = 112;

    explicit AgendaMonthGrid(AgendaViewModel *viewModel, QWidget *parent = nullptr);

    void sync();
    const QList<TapSurface *> &cells() const { return _cells; }
    // The texts of a cell's chips and its "+N más" line (empty when none).
    static QStringList chipTexts(const AgendaViewModel &viewModel, QDate date);
    static QString moreText(const AgendaViewModel &viewModel, QDate date);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Cell;
    class Frame;
    void place();
    int rowHeight(int row) const;

    QPointer<AgendaViewModel> _viewModel;
    QList<QDate> _days;
    QList<TapSurface *> _cells;
    Frame *_frame;
};
