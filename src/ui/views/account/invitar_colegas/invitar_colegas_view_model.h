#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"

#include <QString>

#include <functional>

// The colleague invitation page: the therapist's own invitation link, copied
// (with a "Copiado" flag for two seconds after the last copy), shared, or
// opened in the browser. The link is made from the slug the server gave the
// therapist, else from the slug of her name. A staff profile that could not
// be read, or without a slug a name that could not be read, is the page's
// failed load: no link is offered then (the link it would show may not be
// hers, and the bare address is nobody's invitation).
class APP_EXPORT InvitarColegasViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    using ClipboardWriter = std::function<void(const QString &)>;
    // True when the address was handed to the browser.
    using LinkOpener = std::function<bool(const QString &)>;

    static QString loadKey() { return QStringLiteral("load"); }
    static QString shareKey() { return QStringLiteral("share"); }
    static constexpr qint64 kCopiedMs = 2000;

    explicit InvitarColegasViewModel(core::Scheduler *scheduler = nullptr, QObject *parent = nullptr);
    ~InvitarColegasViewModel() override;

    void setClipboardWriter(ClipboardWriter writer) { _clipboardWriter = std::move(writer); }
    void setLinkOpener(LinkOpener opener) { _linkOpener = std::move(opener); }

    core::Task<> load();
    QString pageLoadKey() const override { return loadKey(); }
    core::Task<> reload() override { return load(); }
    // A link to copy, share or open: once the profile was read.
    bool hasLink() const { return pageContentKnown(); }
    const QString &slug() const { return _slug; }
    // Read only when the server gave no slug: the therapist's name and surname.
    const QString &displayName() const { return _displayName; }
    QString inviteUrl() const;
    // The link without its http or https scheme.
    QString inviteLinkLabel() const;
    bool copied() const { return _copied; }

    void copyLink();
    core::Task<> share();
    void openInvitePage();
    void goBack();
    bool canGoBack() const;
    void dispose() override;

private:
    core::Task<> _fetch();

    core::Scheduler &_scheduler;
    QString _slug;
    QString _displayName;
    bool _copied = false;
    core::TimerHandle _copiedTimer;
    ClipboardWriter _clipboardWriter;
    LinkOpener _linkOpener;
};
