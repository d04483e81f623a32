// The connection settings of both programs' downloads: the window writes them into its task
// record, qzln-get into its request.
#pragma once

namespace job {

constexpr int kStopWaitMs = 1000;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 5001;
constexpr int kReceiveTimeoutMs = 10000;
constexpr int kReceiveBlock = 10240;  // bytes per read

}  // namespace job
