/*
 * Seals session audio in fixed-size records, in two forms that share one header and record format.
 * A whole file goes through seal() and unseal() in memory, and its final record is flagged, so a
 * shortened file is refused. A recording grows on disk through append(), which leaves its records
 * unflagged and keeps its place in the caller's AppendState, while Reader::read() opens just the
 * records that cover the range asked for. Both recording paths find a torn end through
 * openRecords(). A record's offset follows from its index alone, so the size constants must stay
 * in step with files already written.
 */
#include "services/recording/sealed_audio_file.h"

#include "platform/durable_file.h"

#include <QFile>
#include <QLoggingCategory>

#include <sodium.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcSealedAudio, "halvora.audio.sealed")

namespace {

constexpr char kMagic[4] = {'H', 'V', 'A', '\x01'};
// The kind is stored in header byte 4: 'R' for recordings made by append(), 'T' for whole files
// made by seal(). It keeps one form from being opened as the other.
constexpr char kKindRecording = 'R';
constexpr char kKindWhole = 'T';
constexpr qint64 kKeyIdSize = 8;
constexpr qint64 kFileIdSize = 12;
// Header, 8 index bytes and the last-record flag: 32 + 8 + 1 = 41 bytes.
constexpr qint64 kAdSize = SealedAudioFile::kHeaderSize + 8 + 1;

const char *const kDamaged = "El audio guardado está dañado o fue alterado.";
const char *const kOtherKey = "El audio guardado se cifró con otra clave.";

void ensureSodium()
{
    // The static runs sodium_init() once, even with several threads; it returns 1 when the library
    // is already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw SealedAudioError("libsodium could not be initialised");
}

// The audio key is the hash's key and the fixed text is its message. Changing the text would
// change every id, and existing files would then look sealed with another key.
std::array<unsigned char, kKeyIdSize> keyIdOf(const AudioKey &key)
{
    static const char context[] = "halvora session audio key id";
    // 16 bytes is the shortest digest crypto_generichash makes; the id is its first 8.
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(context), sizeof context - 1,
                       key.data(), key.size());
    std::array<unsigned char, kKeyIdSize> id{};
    std::memcpy(id.data(), digest, id.size());
    return id;
}

QByteArray makeHeader(const AudioKey &key, char kind)
{
    ensureSodium();
    // Bytes 0-3 hold the magic, 4 the kind, 8-11 the record size, 12-19 the key id and 20-31 the
    // random file id; bytes 5-7 stay zero.
    QByteArray header(SealedAudioFile::kHeaderSize, '\0');
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    std::memcpy(h, kMagic, 4);
    h[4] = static_cast<unsigned char>(kind);
    const auto size = quint32(SealedAudioFile::kRecordPlainSize);
    // Little-endian whatever the machine: 4096 is stored as 00 10 00 00.
    for (int i = 0; i < 4; ++i)
        h[8 + i] = static_cast<unsigned char>(size >> (8 * i));
    const auto id = keyIdOf(key);
    std::memcpy(h + 12, id.data(), id.size());
    // A new file id makes each header different, so a record copied from another file under the
    // same key does not authenticate.
    randombytes_buf(h + 12 + kKeyIdSize, kFileIdSize);
    return header;
}

// Whether a header of `kind` (any kind when 0) is ours and sealed with `key`;
// throws SealedAudioError for a header that is not ours at all.
bool headerCarriesKey(const AudioKey &key, const QByteArray &header, char kind)
{
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    // The size is tested first, so a short header is never read past its end.
    if (header.size() != SealedAudioFile::kHeaderSize || std::memcmp(h, kMagic, 4) != 0 ||
        (kind ? h[4] != kind : h[4] != kKindRecording && h[4] != kKindWhole))
        throw SealedAudioError(kDamaged);
    const quint32 size = quint32(h[8]) | (quint32(h[9]) << 8) | (quint32(h[10]) << 16) | (quint32(h[11]) << 24);
    // Offsets are computed from the compiled-in record size, so a file with another size could not
    // be located correctly.
    if (size != quint32(SealedAudioFile::kRecordPlainSize))
        throw SealedAudioError(kDamaged);
    const auto id = keyIdOf(key);
    return std::memcmp(h + 12, id.data(), id.size()) == 0;
}

void checkHeader(const AudioKey &key, const QByteArray &header, char kind)
{
    // The `true` sets isOtherKey(), which lets a caller tell a key mismatch from damage.
    if (!headerCarriesKey(key, header, kind))
        throw SealedAudioError(kOtherKey, true);
}

void associatedData(unsigned char *ad, const QByteArray &header, qint64 index, bool last)
{
    // `ad` must have room for kAdSize bytes. Sealing and opening both build it here, since a
    // single differing byte makes a record fail to open.
    std::memcpy(ad, header.constData(), SealedAudioFile::kHeaderSize);
    for (int i = 0; i < 8; ++i)
        ad[SealedAudioFile::kHeaderSize + i] = static_cast<unsigned char>(quint64(index) >> (8 * i));
    ad[SealedAudioFile::kHeaderSize + 8] = last ? 1 : 0;
}

// Seals `n` bytes of audio as record `index` into `out` (n + overhead bytes).
void sealRecord(const AudioKey &key, const QByteArray &header, qint64 index, bool last, const char *plain, qint64 n,
                char *out)
{
    unsigned char ad[kAdSize];
    associatedData(ad, header, index, last);
    auto *nonce = reinterpret_cast<unsigned char *>(out);
    // The nonce goes at the start of the record, and the ciphertext with its tag is written right
    // behind it. At 24 bytes it can be drawn at random without keeping a counter.
    randombytes_buf(nonce, SealedAudioFile::kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + SealedAudioFile::kNonceSize, &written,
                                               reinterpret_cast<const unsigned char *>(plain), (unsigned long long)n,
                                               ad, sizeof ad, nullptr, nonce, key.data());
}

// Opens record `index` of `length` sealed bytes into `out`; false when it does not authenticate.
bool openRecord(const AudioKey &key, const QByteArray &header, qint64 index, bool last, const char *record,
                qint64 length, char *out)
{
    // The lower bound keeps the subtraction below from going negative; the upper one keeps the
    // audio within the 4096 bytes a caller's buffer holds.
    if (length < SealedAudioFile::kRecordOverhead || length > SealedAudioFile::kRecordSize)
        return false;
    unsigned char ad[kAdSize];
    associatedData(ad, header, index, last);
    const auto *nonce = reinterpret_cast<const unsigned char *>(record);
    unsigned long long opened = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               reinterpret_cast<unsigned char *>(out), &opened, nullptr, nonce + SealedAudioFile::kNonceSize,
               (unsigned long long)(length - SealedAudioFile::kNonceSize), ad, sizeof ad, nonce, key.data()) == 0;
}

QByteArray readAt(QFile &file, qint64 offset, qint64 length)
{
    if (!file.seek(offset))
        DurableFile::fail(file.fileName(), file.errorString());
    QByteArray bytes = file.read(length);
    // A short read is a failure too, so callers can index the result by the length they asked for.
    if (bytes.size() != length)
        DurableFile::fail(file.fileName(), file.errorString());
    return bytes;
}

// Records of an open-ended body: full ones plus a partly filled last one.
// Trailing bytes too short to be a record are what a cut-short write left.
qint64 recordsIn(qint64 body)
{
    // A full record takes 4136 bytes, so a body of 10000 is two full records and 1728 bytes over,
    // which makes three. A rest of 40 bytes or fewer could hold no audio.
    const qint64 rest = body % SealedAudioFile::kRecordSize;
    return body / SealedAudioFile::kRecordSize + (rest > SealedAudioFile::kRecordOverhead ? 1 : 0);
}

qint64 recordLength(qint64 body, qint64 index)
{
    // `index` must lie within the body. For a body of 10000, records 0 and 1 are 4136 bytes long
    // and record 2 is 1728.
    return std::min(SealedAudioFile::kRecordSize, body - index * SealedAudioFile::kRecordSize);
}

// How many records of a recording open, scanning only the last two: a crash
// can only have cut short the last write, which touches at most those.
qint64 openRecords(const AudioKey &key, QFile &file, const QByteArray &header, qint64 body, qint64 records,
                   QByteArray *tail)
{
    QByteArray scratch(SealedAudioFile::kRecordPlainSize, '\0');
    qint64 valid = records;
    // Of 10 records, only 8 and 9 are tried; the earlier ones count as valid here and are checked
    // when they are read.
    for (qint64 index = std::max<qint64>(0, records - 2); index < records; ++index) {
        const qint64 length = recordLength(body, index);
        const QByteArray sealed =
            readAt(file, SealedAudioFile::kHeaderSize + index * SealedAudioFile::kRecordSize, length);
        if (!openRecord(key, header, index, false, sealed.constData(), length, scratch.data())) {
            // Everything from the first failure on is dropped, even a later record that would
            // open, so the kept audio has no gap.
            valid = index;
            break;
        }
        // Only a partly filled last record is handed back, because append() has to seal its audio
        // again.
        if (tail && index == records - 1 && length < SealedAudioFile::kRecordSize)
            *tail = scratch.left(length - SealedAudioFile::kRecordOverhead);
    }
    if (valid < records)
        qCWarning(lcSealedAudio).noquote() << QStringLiteral("Dropping %1 unreadable trailing audio record(s) of %2")
                                                  .arg(records - valid)
                                                  .arg(file.fileName());
    return valid;
}

} // namespace

AudioKey SealedAudioFile::generateKey()
{
    ensureSodium();
    AudioKey key;
    crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    return key;
}

qint64 SealedAudioFile::plainLengthForSize(qint64 sealedSize)
{
    if (sealedSize <= kHeaderSize)
        return 0;
    const qint64 body = sealedSize - kHeaderSize;
    const qint64 rest = body % kRecordSize;
    // Follows the rule of recordsIn(): a sealed size of 10032 has a body of 10000 and gives 2 ×
    // 4096 + 1688 = 9880 bytes. No record is opened, so a torn end is counted as if it were whole.
    return body / kRecordSize * kRecordPlainSize + (rest > kRecordOverhead ? rest - kRecordOverhead : 0);
}

QByteArray SealedAudioFile::seal(const AudioKey &key, QByteArrayView plain)
{
    const QByteArray header = makeHeader(key, kKindWhole);
    // An empty file still gets one (empty) last record, so cutting a tramo
    // down to its header is noticed.
    const qint64 records = std::max<qint64>(1, (plain.size() + kRecordPlainSize - 1) / kRecordPlainSize);
    // 5000 bytes of audio need two records, so the result is 32 + 5000 + 80 = 5112 bytes.
    QByteArray out(kHeaderSize + plain.size() + records * kRecordOverhead, Qt::Uninitialized);
    std::memcpy(out.data(), header.constData(), kHeaderSize);
    char *at = out.data() + kHeaderSize;
    for (qint64 index = 0; index < records; ++index) {
        const qint64 from = index * kRecordPlainSize;
        const qint64 n = std::min(kRecordPlainSize, plain.size() - from);
        sealRecord(key, header, index, index == records - 1, plain.data() + from, n, at);
        at += n + kRecordOverhead;
    }
    return out;
}

QByteArray SealedAudioFile::unseal(const AudioKey &key, QByteArrayView sealed)
{
    ensureSodium();
    // The smallest whole file is 72 bytes: a header and one empty record.
    if (sealed.size() < kHeaderSize + kRecordOverhead)
        throw SealedAudioError(kDamaged);
    const QByteArray header = sealed.first(kHeaderSize).toByteArray();
    checkHeader(key, header, kKindWhole);
    const qint64 body = sealed.size() - kHeaderSize;
    const qint64 records = (body + kRecordSize - 1) / kRecordSize;
    const qint64 lastLength = body - (records - 1) * kRecordSize;
    // A last piece under 40 bytes cannot hold a nonce and a tag. A body of 4146, for instance,
    // leaves 10 bytes for its second record.
    if (lastLength < kRecordOverhead)
        throw SealedAudioError(kDamaged);
    QByteArray plain(body - records * kRecordOverhead, Qt::Uninitialized);
    for (qint64 index = 0; index < records; ++index) {
        const qint64 length = recordLength(body, index);
        // The final record must carry the last flag. In a file cut at a record boundary, the
        // record now at the end was sealed without it and fails to open.
        if (!openRecord(key, header, index, index == records - 1, sealed.data() + kHeaderSize + index * kRecordSize,
                        length, plain.data() + index * kRecordPlainSize))
            throw SealedAudioError(kDamaged);
    }
    return plain;
}

void SealedAudioFile::append(const AudioKey &key, const QString &path, QByteArrayView bytes, AppendState &state)
{
    // Returns before the file is opened, so an empty piece does not create one.
    if (bytes.isEmpty())
        return;
    DurableFile::checkWritable(path);
    QFile file(path);
    // A new recording is readable by the therapist's own account only.
    if (!file.open(QIODevice::ReadWrite, DurableFile::kPrivateFile))
        DurableFile::fail(path, file.errorString());
    const qint64 size = file.size();
    const auto id = keyIdOf(key);
    const QByteArray keyId(reinterpret_cast<const char *>(id.data()), qsizetype(id.size()));

    // A new state has a size of -1 and never matches. The key id is compared as well, so a state
    // built with another key is rebuilt and the header checked.
    if (state.sealedSize != size || state.header.isEmpty() || state.keyId != keyId) {
        state = AppendState();
        state.keyId = keyId;
        if (size < kHeaderSize) {
            // New, or a first write cut short before its header was complete.
            state.header = makeHeader(key, kKindRecording);
            // Truncating first removes any partial header, so the new one starts a clean file.
            if (!file.resize(0) || !file.seek(0) || file.write(state.header) != kHeaderSize)
                DurableFile::fail(path, file.errorString());
        } else {
            state.header = readAt(file, 0, kHeaderSize);
            checkHeader(key, state.header, kKindRecording);
            const qint64 body = size - kHeaderSize;
            const qint64 valid = openRecords(key, file, state.header, body, recordsIn(body), &state.tail);
            const qint64 lastLength = valid > 0 ? recordLength(body, valid - 1) : 0;
            state.fullRecords = valid;
            if (valid > 0 && lastLength < kRecordSize) {
                // The partly filled record is left out of the count because it will be rewritten.
                // A body of 10000 with three good records gives 2 full ones and a tail of 1688
                // bytes.
                state.fullRecords = valid - 1;
            } else {
                state.tail.clear();
            }
            // This is the size without the torn end. If the third record of that body did not
            // open, 32 + 2 × 4136 = 8304 bytes stay, and new audio continues from there.
            const qint64 keep = kHeaderSize + state.fullRecords * kRecordSize +
                (state.tail.isEmpty() ? 0 : state.tail.size() + kRecordOverhead);
            if (keep != size && !file.resize(keep))
                DurableFile::fail(path, file.errorString());
        }
        state.sealedSize = kHeaderSize + state.fullRecords * kRecordSize +
            (state.tail.isEmpty() ? 0 : state.tail.size() + kRecordOverhead);
    }

    // The partly filled last record is sealed again together with the new
    // audio, under a fresh nonce; whole records that follow are sealed once.
    QByteArray plain;
    plain.reserve(state.tail.size() + bytes.size());
    plain.append(state.tail);
    plain.append(bytes);
    // At least 1, since `bytes` is not empty. A tail of 1688 plus 3000 new bytes is 4688, which
    // makes records of 4096 and 592.
    const qint64 records = (plain.size() + kRecordPlainSize - 1) / kRecordPlainSize;
    QByteArray out(plain.size() + records * kRecordOverhead, Qt::Uninitialized);
    char *at = out.data();
    for (qint64 i = 0; i < records; ++i) {
        const qint64 from = i * kRecordPlainSize;
        const qint64 n = std::min(kRecordPlainSize, plain.size() - from);
        // Indexes continue after the full records, so the resealed tail keeps its old index. The
        // last flag stays false because the recording may still grow.
        sealRecord(key, state.header, state.fullRecords + i, false, plain.constData() + from, n, at);
        at += n + kRecordOverhead;
    }
    const qint64 offset = kHeaderSize + state.fullRecords * kRecordSize;
    // Writing starts where the old tail record began. The new output is longer than that record,
    // so none of its bytes remain behind.
    if (!file.seek(offset) || file.write(out) != out.size() || !file.flush())
        DurableFile::fail(path, file.errorString());

    // The state moves on after the write. With 4688 bytes the last record holds 592: one more
    // record is full and 592 bytes become the tail. Exactly 4096 leaves no tail, and the next
    // piece starts a new record.
    const qint64 lastPlain = plain.size() - (records - 1) * kRecordPlainSize;
    if (lastPlain == kRecordPlainSize) {
        state.fullRecords += records;
        state.tail.clear();
    } else {
        state.fullRecords += records - 1;
        state.tail = plain.right(lastPlain);
    }
    // Equals the file's size now, which lets the next append() skip the refresh.
    state.sealedSize = offset + out.size();
}

bool SealedAudioFile::carriesKey(const AudioKey &key, const QString &path)
{
    ensureSodium();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        DurableFile::fail(path, file.errorString());
    if (file.size() < kHeaderSize)
        return true;
    // Kind 0 accepts recordings and whole files alike.
    return headerCarriesKey(key, readAt(file, 0, kHeaderSize), 0);
}

QByteArray SealedAudioFile::keyIdOf(const AudioKey &key)
{
    ensureSodium();
    // The `::` selects the free function above; a plain name would find this member itself.
    const auto id = ::keyIdOf(key);
    return QByteArray(reinterpret_cast<const char *>(id.data()), qsizetype(id.size()));
}

std::optional<QByteArray> SealedAudioFile::keyIdIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kHeaderSize)
        return std::nullopt;
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize || std::memcmp(header.constData(), kMagic, 4) != 0)
        return std::nullopt;
    // The offset must match where makeHeader() puts the key id.
    return header.mid(12, kKeyIdSize);
}

SealedAudioFile::Reader::Reader(const AudioKey &key, const QString &path) : _key(key), _path(path)
{
    ensureSodium();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        DurableFile::fail(path, file.errorString());
    // The size is taken once and read() relies on it. After append() has rewritten the last
    // record, a new Reader is needed to see the recording as it stands.
    const qint64 size = file.size();
    if (size < kHeaderSize)
        return; // a first write cut short: nothing was recorded yet
    _header = readAt(file, 0, kHeaderSize);
    checkHeader(key, _header, kKindRecording);
    _sealedBody = size - kHeaderSize;
    _records = openRecords(key, file, _header, _sealedBody, recordsIn(_sealedBody), nullptr);
    // Every record but the last is full: three records in a body of 10000 give 2 × 4096 + 1728 -
    // 40 = 9880 bytes.
    if (_records > 0)
        _length = (_records - 1) * kRecordPlainSize + recordLength(_sealedBody, _records - 1) - kRecordOverhead;
}

QByteArray SealedAudioFile::Reader::read(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, _length);
    to = std::clamp<qint64>(to, 0, _length);
    if (from >= to)
        return QByteArray();
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        DurableFile::fail(_path, file.errorString());
    // Reading [4000, 9000) covers records 0 to 2. `to` is exclusive, so 1 is subtracted; otherwise
    // a range ending at 4096 would also fetch record 1.
    const qint64 first = from / kRecordPlainSize;
    const qint64 last = (to - 1) / kRecordPlainSize;
    const qint64 sealedFrom = first * kRecordSize;
    const qint64 sealedTo = last * kRecordSize + recordLength(_sealedBody, last);
    // The records lie next to each other, so one read fetches them all.
    const QByteArray sealed = readAt(file, kHeaderSize + sealedFrom, sealedTo - sealedFrom);

    QByteArray out(to - from, Qt::Uninitialized);
    QByteArray scratch(kRecordPlainSize, Qt::Uninitialized);
    for (qint64 index = first; index <= last; ++index) {
        const qint64 length = recordLength(_sealedBody, index);
        const char *record = sealed.constData() + (index - first) * kRecordSize;
        const qint64 recordStart = index * kRecordPlainSize;
        // For [4000, 9000) the slices are 96 bytes of record 0, all 4096 of record 1 and 808 of
        // record 2, together 5000.
        const qint64 sliceFrom = std::max(from, recordStart);
        const qint64 sliceTo = std::min(to, recordStart + length - kRecordOverhead);
        // A record authenticates only as a whole, so even a few bytes of it mean opening all of
        // it, which could overrun `out` without the scratch buffer.
        const bool whole = sliceFrom == recordStart && sliceTo == recordStart + length - kRecordOverhead;
        // Whole records open straight into the result; the two ends go
        // through a scratch record.
        char *target = whole ? out.data() + (recordStart - from) : scratch.data();
        if (!openRecord(_key, _header, index, false, record, length, target))
            throw SealedAudioError(kDamaged);
        if (!whole)
            std::memcpy(out.data() + (sliceFrom - from), scratch.constData() + (sliceFrom - recordStart),
                        std::size_t(sliceTo - sliceFrom));
    }
    return out;
}
