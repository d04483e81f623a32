// One engine task into the .part, watched from the job's thread until it ends or the user
// interrupts; the resume record is saved on the way, at most about once a second.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/content_digest.h"
#include "engine/download.h"
#include "engine/proxy_address.h"
#include "engine/task_policy.h"
#include "job/job.h"
#include "job/part_file.h"

namespace job {

struct Transferred {
    bool added = false;        // the engine took the task
    bool interrupted = false;  // Ctrl+C: the task was stopped
    engine::TaskReport report;
    // The bytes in the .part at the end (a resumed file's earlier ones included).
    std::vector<engine::ByteRange> written;
    // The digest of the complete file, hashed while it arrived, by the algorithm of the
    // digest it is held to (the user's checksum, else the one the server stated); its bytes
    // are empty when the file could not be read back. Nothing when none was asked for.
    std::optional<engine::StatedDigest> hashed;
};

// `proxy` is the route of the audio (nothing: direct); `started` is called once the task
// runs; `checksum` is the user's for the file, if any. `policy` is the terminal program's, or
// its last try that holds only the length: that file comes over one connection, so its one
// answer is one version.
Transferred Transfer(const std::string& audio,
                     const engine::ProxyAddress* proxy,
                     PartFile& part,
                     const JobSettings& s,
                     const std::optional<engine::ResumeFrom>& resume,
                     const engine::TaskPolicy& policy,
                     JobProgress& progress,
                     const std::function<void()>& started,
                     const std::optional<engine::StatedDigest>& checksum = std::nullopt);

}  // namespace job
