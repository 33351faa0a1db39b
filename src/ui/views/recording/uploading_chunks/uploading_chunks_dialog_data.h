#pragma once

#include <QMetaType>
#include <QVariant>

// What the uploading dialog is opened with: how many tramos were still
// missing when the recording ended.
struct UploadingChunksDialogData {
    int total = 0;

    bool operator==(const UploadingChunksDialogData &) const = default;
};

Q_DECLARE_METATYPE(UploadingChunksDialogData)

// The total a request's data carries; a request without this data counts 0.
inline int uploadingChunksTotalIn(const QVariant &data)
{
    return data.metaType() == QMetaType::fromType<UploadingChunksDialogData>()
        ? data.value<UploadingChunksDialogData>().total
        : 0;
}
