#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

// The key that seals a therapist's session audio on this computer.
using AudioKey = std::array<unsigned char, 32>;

// Sealed audio that does not open: altered, damaged, or sealed with another key.
class APP_EXPORT SealedAudioError : public std::runtime_error
{
public:
    explicit SealedAudioError(const char *what, bool otherKey = false)
        : std::runtime_error(what), _otherKey(otherKey)
    {}
    // Sealed on this computer with a key it no longer has (a run without secure
    // storage keeps its key in memory only).
    bool isOtherKey() const { return _otherKey; }

private:
    bool _otherKey;
};

// Session audio encrypted at rest. A sealed file is a 32-byte header followed
// by records that each hold up to 4096 bytes of audio, sealed with
// XChaCha20-Poly1305 under a fresh random nonce. Every record's associated data
// binds the header (format, record size, key id, the file's own random id),
// the record's index and whether it ends a whole file, so records cannot be
// altered, reordered, moved between files or cut off a tramo unnoticed. Fixed
// record sizes let the live recording grow by rewriting only its last record
// and let a tramo window be read from any offset.
//
// Layout: header | record 0 | record 1 | ... where a record is
// nonce (24) | ciphertext (n) | tag (16), n = 4096 except for the last record.
class APP_EXPORT SealedAudioFile
{
public:
    static constexpr qint64 kHeaderSize = 32;
    static constexpr qint64 kRecordPlainSize = 4096;
    static constexpr qint64 kNonceSize = 24;
    static constexpr qint64 kTagSize = 16;
    static constexpr qint64 kRecordOverhead = kNonceSize + kTagSize;
    static constexpr qint64 kRecordSize = kRecordPlainSize + kRecordOverhead;

    static AudioKey generateKey();

    // A whole file (a tramo's WAV): sealed at once, its last record marked last.
    static QByteArray seal(const AudioKey &key, QByteArrayView plain);
    // Throws SealedAudioError unless every record opens and the file ends where
    // it was sealed to end.
    static QByteArray unseal(const AudioKey &key, QByteArrayView sealed);

    // Whether the sealed file at `path` was sealed with `key`, from its header
    // alone. A missing file, or one too short to hold a header, carries no
    // other key. Throws FileError, and SealedAudioError for a header that is
    // not one of ours.
    static bool carriesKey(const AudioKey &key, const QString &path);

    // A short fingerprint of `key`, kept in every sealed header: it tells which
    // key sealed a file without revealing the key.
    static QByteArray keyIdOf(const AudioKey &key);
    // The fingerprint of the key that sealed the file at `path`, from its
    // header; none for a missing file, one too short to hold a header, or one
    // that is not sealed audio of ours.
    static std::optional<QByteArray> keyIdIn(const QString &path);

    // Audio bytes a recording of this sealed size holds, read from the size
    // alone (no key needed).
    static qint64 plainLengthForSize(qint64 sealedSize);

    // What an appender remembers between pieces, so that a piece costs one
    // rewrite of the last record and no read. Refreshed from the disk whenever
    // the file's size is not the one it expects.
    struct AppendState {
        qint64 sealedSize = -1;
        QByteArray keyId; // of the key the state was built with
        QByteArray header;
        qint64 fullRecords = 0;
        QByteArray tail; // audio of the last, partly filled record
    };

    // Appends audio to an open-ended recording file, creating it when absent.
    // A last record left torn by a crash is dropped first (at most the audio of
    // that one write). Throws FileError for file-system failures and
    // SealedAudioError for a file sealed with another key.
    static void append(const AudioKey &key, const QString &path, QByteArrayView bytes, AppendState &state);

    // Reads an open-ended recording file. The length counts up to the first of
    // the last two records that does not open (a write cut short by a crash);
    // any other record that does not open fails the read.
    class APP_EXPORT Reader
    {
    public:
        // A missing file reads as empty. Throws FileError or SealedAudioError.
        Reader(const AudioKey &key, const QString &path);
        qint64 length() const { return _length; }
        // Audio bytes [from, to), clamped to the length.
        QByteArray read(qint64 from, qint64 to) const;

    private:
        AudioKey _key;
        QString _path;
        QByteArray _header;
        qint64 _records = 0;
        qint64 _sealedBody = 0;
        qint64 _length = 0;
    };
};
