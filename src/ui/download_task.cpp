#include "ui/download_task.h"

#include "ui/globals.h"
#include "ui/download_settings.h"
#include "platform/system_proxy.h"
#include "platform/ui_runtime.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/progress_display.h"
#include "ui/task_adapter.h"
#include "ui/texts.h"

void OnDownload() {
    if (platform::GetControlText(编辑框3).empty()) {
        ShowMessageBox(texts::kChooseSaveLocation, 0, texts::kTitleHint);
        return;
    }
    StartDownload();
}

void StartDownload() {
    engine::TaskParam& p = *taskParam;
    ApplyDownloadSettings(p, 5, OnDownloadEvent);

    // Started here, so the display runs also when the engine refuses the task.
    platform::SetTimerPeriod(时钟1, 1000);

    p.address = platform::GetControlText(编辑框2);
    p.targetPath = savePath;

    // The downloads take the route that the page fetch took: the system's proxy for this
    // address when one is set, direct otherwise (then every request is as it always was).
    engine::AddTask(*downloader, p, engine::TaskOptions(), platform::SystemProxyFor(p.address.value_or(std::string())),
                    OnDownloadEnded);
}
