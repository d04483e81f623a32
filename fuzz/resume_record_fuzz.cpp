// Fuzzes the reader of qzln-get's resume record. Checks: whatever it accepts is exactly what
// the writer makes of the record read (so no altered or truncated record passes for another
// one), its ranges are sorted, apart and inside the file, and the missing ranges that the
// engine derives from them cover the rest of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "job/resume_record.h"
#include "engine/resume.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    job::ResumeRecord record;
    if (!job::ReadRecord(bytes, &record))
        return 0;
    std::string again;
    Check(job::WriteRecord(record, &again) && again == bytes);
    Check(record.length > 0 && !record.address.empty());
    int32_t at = -1;
    for (const auto& d : record.done) {
        Check(d.start > at && d.end > d.start && d.end <= record.length);
        at = d.end;
    }
    int64_t missing = 0;
    for (const auto& m : engine::MissingRanges(record.length, record.done))
        missing += m.end - m.start;
    Check(missing + job::DoneBytes(record.done) == record.length);
    return 0;
}
