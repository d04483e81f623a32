#include "ui/save_location.h"

#include "ui/globals.h"
#include "job/file_name.h"
#include "platform/shell.h"
#include "platform/ui_runtime.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/texts.h"

void OnBrowse() {
    if (platform::GetControlText(编辑框2).empty()) {
        ShowMessageBox(texts::kEnterAddress, 0);
        return;
    }
    // Fixed from the address at the click, before the dialog opens. A name that could
    // address something other than a new file in the chosen folder is no name: the path
    // stays empty, which the engine cannot create, so nothing is written.
    const std::string fileName = FileNameOf(platform::GetControlText(编辑框2));

    const std::string folder = platform::PickFolder(texts::kPickFolderTitle, false);
    if (folder.empty())
        return;

    platform::SetControlText(编辑框3, folder);
    // Always one "\" more, also after a drive root ("D:\" gives "D:\\123.mp3").
    savePath = fileName.empty() ? std::string() : folder + "\\" + fileName;
}
