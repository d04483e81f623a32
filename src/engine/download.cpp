#include "engine/download.h"

#include <algorithm>

#include "engine/connection.h"
#include "engine/task.h"

namespace engine {
namespace {

void RunConnection(std::shared_ptr<Task> task, int conn, std::optional<size_t> block,
                   std::shared_ptr<ConnectionSignal> signal) {
    Connection(std::move(task), conn, block, std::move(signal)).Run();
}

// The engine's ranges for what a front end asks.
void HoldToRanges(DownloadRequest* r) {
    r->connections = std::clamp(r->connections, 1, 16);
    r->speedLimit = std::max(r->speedLimit, 0);
    r->stopWait = std::max(r->stopWait, 0);
    r->receiveBlock = std::clamp<size_t>(r->receiveBlock, 1, kReceiveBuffer);
    r->retry.pauseMs = std::max(r->retry.pauseMs, 0);
    r->retry.maxRetries = std::max(r->retry.maxRetries, 0);
}

}  // namespace

// The object's side of its one task. Called from one thread (the front end's).
class Download::Impl {
  public:
    ~Impl() {
        if (!task_)
            return;
        if (!task_->Ended())
            task_->Stop();
        // Connections see the stop within about 50 ms; the last of them ends the task.
        if (!task_->WaitFinished(task_->config().stopWait))
            task_->Detach();
    }

    bool Busy() const { return task_ && !task_->Ended(); }

    bool Start(DownloadRequest request, std::shared_ptr<TaskObserver> observer) {
        if (Busy() || !observer)
            return false;
        if (task_) {
            task_->WaitFinished(1000);  // ended: its thread is leaving its routine
            task_.reset();
        }
        HoldToRanges(&request);
        // Published before its thread starts: a short task can end, and its observer ask
        // GetDoneLength, before Start would have returned.
        task_ = std::make_shared<Task>(std::move(request), std::move(observer), RunConnection);
        if (!task_->Start()) {
            task_.reset();
            return false;
        }
        return true;
    }

    TaskReport Report() {
        if (!task_) {
            TaskReport r;
            r.ended = true;
            return r;
        }
        return task_->Report();
    }

    std::vector<ByteRange> Written() { return task_ ? task_->WrittenRanges() : std::vector<ByteRange>(); }

    // The window's figures are 32 bits; its tasks never pass 2^31 - 1 bytes (kWindowMaxLength).
    int32_t Speed() { return Busy() ? Clamp(task_->TakeSpeed()) : 0; }
    int32_t Done() { return Busy() ? Clamp(task_->DoneLength()) : 0; }

  private:
    static int32_t Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }
    std::shared_ptr<Task> task_;
};

Download::Download() : impl_(std::make_unique<Impl>()) {}
Download::~Download() = default;

bool StartTask(Download& download, DownloadRequest request, std::shared_ptr<TaskObserver> observer) {
    return download.impl().Start(std::move(request), std::move(observer));
}
int32_t GetSpeed(Download& download) {
    return download.impl().Speed();
}
int32_t GetDoneLength(Download& download) {
    return download.impl().Done();
}
bool IsBusy(Download& download) {
    return download.impl().Busy();
}
TaskReport GetTaskReport(Download& download) {
    return download.impl().Report();
}
std::vector<ByteRange> GetWrittenRanges(Download& download) {
    return download.impl().Written();
}

}  // namespace engine
