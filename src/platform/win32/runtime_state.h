// What the parts of the Win32 window runtime share: which thread is the UI thread, and the
// runtime's texts.
#pragma once

#include "platform/ui_runtime.h"

namespace platform::win32 {

// As SetRuntimeTexts gave them; never a null text.
const RuntimeTexts& Texts();

// The thread that called RunApplication (or, without it, the first caller of SetUpRuntime).
bool OnUiThread();

}  // namespace platform::win32
