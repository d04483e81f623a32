/*
 * At window creation the first argument replaces 编辑框1's example address; any further arguments are
 * ignored.
 */
#include "ui/on_window_created.h"

#include "platform/ui_runtime.h"
#include "ui/command_line.h"
#include "ui/controls.h"

void OnWindowCreated() {
    std::vector<std::string> args = GetCommandLineArgs();
    if (!args.empty()) platform::SetControlText(编辑框1, args.front());
}
