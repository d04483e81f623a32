/*
 * Writes the window's fixed download settings into the engine record: the operation code,
 * connection count, job timeouts, block size and event routine.
 */
#include "ui/download_settings.h"

#include "job/connection_settings.h"

void ApplyDownloadSettings(engine::TaskParam& p, int connections, engine::EventRoutine eventCallback) {
    p.mode = 4096;  // the engine's download operation
    p.connections = connections;
    p.stopWait = job::kStopWaitMs;
    p.connectTimeout = job::kConnectTimeoutMs;
    p.sendTimeout = job::kSendTimeoutMs;
    p.receiveTimeout = job::kReceiveTimeoutMs;
    p.receiveBlock = job::kReceiveBlock;
    p.eventCallback = eventCallback;
}
