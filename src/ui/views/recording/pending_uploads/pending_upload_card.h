#pragma once

#include "app_export.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"

#include <QWidget>

#include <functional>

class AppAvatar;
class AppButton;
class AppCard;
class StatusChip;
class TextLine;
class UploadProgressBar;

// One session of the pending uploads screen: who, when, how far its audio
// got, its state, a hint and "Reintentar" where a retry helps. Updated in
// place from each rebuild's card model.
class APP_EXPORT PendingUploadCard : public QWidget
{
    Q_OBJECT

public:
    PendingUploadCard(PendingUploadCardVm card, std::function<void(models::PendingSessionUpload)> onRetry,
                      std::function<void(models::PendingSessionUpload)> onDiscard = {}, QWidget *parent = nullptr);

    void setCard(PendingUploadCardVm card);
    const PendingUploadCardVm &card() const { return _card; }

private:
    class Hint;
    void apply();

    PendingUploadCardVm _card;
    std::function<void(models::PendingSessionUpload)> _onRetry;
    std::function<void(models::PendingSessionUpload)> _onDiscard;
    AppCard *_frame;
    AppAvatar *_avatar;
    TextLine *_name;
    TextLine *_when;
    StatusChip *_status;
    UploadProgressBar *_progress;
    Hint *_hint;
    AppButton *_retry;
    AppButton *_discard;
};
