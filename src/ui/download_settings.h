// The engine settings of the window's downloads.
#pragma once

#include "ui/task_param.h"

// The window passes 5 connections and its OnDownloadEvent; every other field of the record
// keeps its value.
void ApplyDownloadSettings(engine::TaskParam& param, int connections, engine::EventRoutine eventCallback);
