#include "ui/download_settings.h"

void ApplyDownloadSettings(engine::TaskParam& p, int connections, engine::EventRoutine eventCallback) {
    p.mode = 4096;  // the engine's download operation
    p.connections = connections;
    p.stopWait = 1000;
    p.connectTimeout = 5000;
    p.sendTimeout = 5001;
    p.receiveTimeout = 10000;
    p.receiveBlock = 10240;
    p.eventCallback = eventCallback;
}
