#pragma once

#include "app_export.h"

#include <QPointer>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class AppAvatar;
class AppSkeleton;
class ChatDesktopComposerField;
class ChatListView;
class ReloadFailedBar;
class ChatRefreshFailure;
class ChatThreadViewModel;
class ClientWarnNotice;
class QStackedWidget;
class TapSurface;
class TextLine;

// One conversation in a rounded, bordered panel: the counterpart with typing
// or presence, the next session (for the therapist), an optional notice, and
// the thread: placeholder while it first loads, the failure alone with
// "Reintentar" when it could not be read, or the messages with the composer
// (or the read-only bar) under them, and above them the failure of a reload
// that kept them.
class APP_EXPORT ChatThreadPanel : public QWidget
{
    Q_OBJECT

public:
    ChatThreadPanel(ChatThreadViewModel *model, std::optional<QString> notice, bool showNextSession,
                    QWidget *parent = nullptr);

    // The kit card's corner radius, and the panel's outline within `panel`.
    static constexpr double kRadius = 16;
    static QPainterPath shape(const QRectF &panel);

    void setNotice(std::optional<QString> notice);
    ChatThreadViewModel *model() const { return _model; }
    ChatListView *list() const { return _list; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Header;
    class NextSessionStrip;
    void refresh();

    QPointer<ChatThreadViewModel> _model;
    bool _showNextSession;
    Header *_header;
    NextSessionStrip *_nextSession;
    ClientWarnNotice *_notice;
    QStackedWidget *_body;
    AppSkeleton *_skeleton;
    QWidget *_error;
    ChatRefreshFailure *_failure;
    QWidget *_thread;
    // Over the top of the messages, not in the column: they do not move.
    ReloadFailedBar *_refreshFailure;
    QWidget *_retryBand;
    TapSurface *_retryPill;
    ChatListView *_list;
    QWidget *_composer;
    TapSurface *_confirm;
    ChatDesktopComposerField *_field;
    QWidget *_readOnlyBar;
    bool _draftShown = false;
};
