/*
 * Converts between QString and CP949 bytes with iconv. Each thread keeps one descriptor per
 * direction. Pure ASCII skips iconv entirely. A conversion that fails runs again from the point
 * where it stopped, with one replacement for the bad piece: '?' when encoding, U+FFFD when
 * decoding.
 */
#include "core/cp949.h"

#include <cerrno>
#include <iconv.h>

namespace cp949 {
namespace {

// One conversion descriptor per direction and thread; iconv_open is costly and
// a descriptor is not safe to share between threads.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can. Returns the number of input bytes consumed;
    // stops at the first sequence that does not convert.
    size_t run(const char *in, size_t inLen, QByteArray &out, int &err) {
        // Resets the descriptor's shift state, so a sequence left half-converted by an earlier
        // failure does not carry over.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t left = inLen;
        err = 0;
        while (left > 0) {
            char buf[1024];
            char *dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<qsizetype>(dst - buf));
            if (r == static_cast<size_t>(-1)) {
                // E2BIG only means the 1024-byte buffer is full; what was converted has been
                // appended, so the loop goes on with a fresh buffer.
                if (errno == E2BIG)
                    continue;
                err = errno;
                break;
            }
        }
        // The return value is the number of bytes consumed, so the callers can find the failing
        // byte at p + used.
        return inLen - left;
    }

private:
    iconv_t cd_;
};

Converter &ToCp949() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}
Converter &FromCp949() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}

} // namespace

QByteArray Encode(const QString &text) {
    QByteArray out;
    bool ascii = true;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();

    Converter &c = ToCp949();
    // Without a CP949 converter, toLatin1 stands in; characters outside Latin-1 come out as '?'.
    if (!c.ok())
        return text.toLatin1();
    // Convert character by character only around failures: most texts convert whole.
    const QByteArray utf8 = text.toUtf8();
    const char *p = utf8.constData();
    size_t left = static_cast<size_t>(utf8.size());
    while (left > 0) {
        int err = 0;
        size_t used = c.run(p, left, out, err);
        p += used;
        left -= used;
        if (left == 0 || err == 0)
            break;
        // Skip one UTF-8 character that CP949 cannot hold.
        out.append('?');
        size_t skip = 1;
        // Skips the lead byte and its 10xxxxxx continuation bytes, so a 4-byte UTF-8 character
        // becomes a single '?'.
        while (skip < left && (static_cast<unsigned char>(p[skip]) & 0xC0) == 0x80)
            ++skip;
        p += skip;
        left -= skip;
    }
    return out;
}

QString Decode(const QByteArray &bytes) {
    bool ascii = true;
    for (char ch : bytes) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);

    Converter &c = FromCp949();
    if (!c.ok())
        return QString::fromLatin1(bytes);
    QByteArray out;
    const char *p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        int err = 0;
        size_t used = c.run(p, left, out, err);
        p += used;
        left -= used;
        if (left == 0 || err == 0)
            break;
        out.append("\xEF\xBF\xBD"); // U+FFFD
        // Only one byte is skipped, so an ASCII byte after a bad lead byte is still decoded as
        // itself.
        ++p;
        --left;
    }
    return QString::fromUtf8(out);
}

bool IsValid(const QByteArray &bytes) {
    Converter &c = FromCp949();
    if (!c.ok())
        return false;
    QByteArray out;
    int err = 0;
    size_t used = c.run(bytes.constData(), static_cast<size_t>(bytes.size()), out, err);
    // A lead byte cut off at the end stops iconv with an error, so such input counts as invalid;
    // empty input is valid.
    return err == 0 && used == static_cast<size_t>(bytes.size());
}

int ByteLength(const QString &text) { return static_cast<int>(Encode(text).size()); }

} // namespace cp949
