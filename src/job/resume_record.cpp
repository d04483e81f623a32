/*
 * Writes and reads the resume record as lines of text: a version line, address, length, etag,
 * last-modified, one line per finished range, and a closing crc32 line over all that precedes it.
 * ReadRecord accepts only the exact order WriteRecord produces. It checks the checksum before any
 * field, so a cut or edited record fails whole rather than yielding some of its fields.
 */
#include "job/resume_record.h"

#include <cstdio>
#include <string_view>

#include "platform/digits.h"

namespace job {
namespace {

constexpr std::string_view kMagic = "qzln-get resume 1\n";

// Bitwise reflected CRC-32: the mask 0u - (crc & 1u) is all ones when the low bit is set, so the
// polynomial is applied only then.
uint32_t Crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Built with length 3 so that the NUL is searched for too; a plain literal would end at it.
bool Plain(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Decimal digits only, no sign, no leading zero, at most 2^63 - 1.
bool ParseInt(std::string_view s, int64_t* out) {
    // Refuses a leading zero such as "07" but allows "0" itself.
    return !(s.size() > 1 && s[0] == '0') && platform::ParseDigits(s, 19, INT64_MAX, out);
}

// Takes the next line, which must begin with `key`; *value is the rest of it.
bool Take(std::string_view* rest, std::string_view key, std::string_view* value) {
    size_t end = rest->find('\n');
    if (end == std::string_view::npos || rest->substr(0, key.size()) != key)
        return false;
    *value = rest->substr(key.size(), end - key.size());
    rest->remove_prefix(end + 1);
    return true;
}

}  // namespace

bool WriteRecord(const ResumeRecord& r, std::string* bytes) {
    if (!Plain(r.address) || !Plain(r.validators.etag) || !Plain(r.validators.lastModified))
        return false;
    std::string text(kMagic);
    text += "address " + r.address + "\n";
    text += "length " + std::to_string(r.length) + "\n";
    text += "etag " + r.validators.etag + "\n";
    text += "last-modified " + r.validators.lastModified + "\n";
    for (const engine::ByteRange& d : r.done)
        text += "done " + std::to_string(d.start) + "-" + std::to_string(d.end) + "\n";
    text += "crc32 " + Hex8(Crc32(text)) + "\n";
    *bytes = std::move(text);
    return true;
}

bool ReadRecord(const std::string& bytes, ResumeRecord* record) {
    if (bytes.size() > kMaxRecordSize || bytes.compare(0, kMagic.size(), kMagic) != 0)
        return false;
    // The checksum line is the last one and covers everything before it.
    const size_t crcAt = bytes.rfind("crc32 ");
    // "crc32 " is 6 bytes, the hex 8 and the newline 1, so the line must end the bytes at crcAt +
    // 15 and must start a line of its own.
    if (crcAt == std::string::npos || bytes.size() != crcAt + 15 || bytes.back() != '\n' ||
        (crcAt > 0 && bytes[crcAt - 1] != '\n') ||
        bytes.compare(crcAt + 6, 8, Hex8(Crc32(std::string_view(bytes).substr(0, crcAt)))) != 0)
        return false;
    std::string_view rest = std::string_view(bytes).substr(kMagic.size(), crcAt - kMagic.size());
    ResumeRecord r;
    std::string_view value;
    // A text that the writer would refuse (a CR or NUL in it) is refused here too.
    if (rest.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
        return false;
    if (!Take(&rest, "address ", &value) || value.empty())
        return false;
    r.address = value;
    if (!Take(&rest, "length ", &value) || !ParseInt(value, &r.length) || r.length == 0)
        return false;
    if (!Take(&rest, "etag ", &value))
        return false;
    r.validators.etag = value;
    if (!Take(&rest, "last-modified ", &value))
        return false;
    r.validators.lastModified = value;
    // Starting at -1 lets the first range begin at 0. Each start must exceed the previous end, so
    // 0-10 then 10-20 is refused, while 0-10 then 20-100 passes for length 100.
    int64_t at = -1;  // the end of the previous range: the next starts beyond it
    while (!rest.empty()) {
        if (!Take(&rest, "done ", &value))
            return false;
        size_t dash = value.find('-');
        engine::ByteRange d;
        if (dash == std::string_view::npos || !ParseInt(value.substr(0, dash), &d.start) ||
            !ParseInt(value.substr(dash + 1), &d.end) || d.start <= at || d.end <= d.start || d.end > r.length)
            return false;
        at = d.end;
        r.done.push_back(d);
    }
    *record = std::move(r);
    return true;
}

// Sums end minus start: 0-10 and 20-100 give 90.
int64_t DoneBytes(const std::vector<engine::ByteRange>& ranges) {
    int64_t n = 0;
    for (const engine::ByteRange& d : ranges)
        n += d.end - d.start;
    return n;
}

}  // namespace job
