/*
 * Converts names between the system's bytes and QString, and builds the argument list and the
 * process replacement on that. NameFromSystem asks ValidSequence at each position whether to
 * decode what starts there or escape one byte. SystemName turns the escapes back into bytes.
 */
#include "systemnames.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kEscape = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes, 0 when there is none: shortest
// forms only, no surrogates, nothing past U+10FFFF.
qsizetype ValidSequence(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Four leads narrow the second byte's range: E0 below A0 and F0 below 90 would be overlong, ED
    // above 9F a surrogate, F4 above 8F past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end is refused before at(1) reads
    // past it.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QByteArray SystemName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    // The extra step at name.size() flushes the last plain run.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80, and
        // without this test its DC80 would become the byte 80.
        const bool escaped = i < name.size() && name[i].unicode() >= kEscape + 0x80 &&
                             name[i].unicode() <= kEscape + 0xFF &&
                             !(i > 0 && name[i - 1].isHighSurrogate());
        if (i < name.size() && !escaped)
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        if (escaped)
            bytes += char(name[i].unicode() - kEscape);
        start = i + 1;
    }
    return bytes;
}

QString NameFromSystem(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype valid = ValidSequence(bytes.sliced(i));
        if (valid > 0) {
            i += valid;
            continue;
        }
        // For the bytes 61 FF 62, 61 is decoded, FF becomes U+DCFF and start moves to 2; 62 is
        // decoded after the loop.
        name += QString::fromUtf8(bytes.sliced(start, i - start));
        name += QChar(char16_t(kEscape + static_cast<unsigned char>(bytes[i])));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(start));
    return name;
}

QByteArray LocalText(const QString &text)
{
    return SystemName(text);
}

QStringList ProgramArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(NameFromSystem(argv[i]));
    return arguments;
}

int RunInstead(const QString &program, char *argv[], QString &error)
{
    const QByteArray path = SystemName(program);
    std::vector<char *> arguments{const_cast<char *>(path.constData())};
    for (int i = 1; argv[i]; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execv(path.constData(), arguments.data());
    // Reached only when execv fails, as on success it does not return.
    error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
}
