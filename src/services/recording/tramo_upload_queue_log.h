#pragma once

#include <QLoggingCategory>

// The upload queue's one log category, shared by the files its jobs live in.
Q_DECLARE_LOGGING_CATEGORY(lcUploadQueue)
