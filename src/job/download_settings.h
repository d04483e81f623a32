// The engine settings of a download, the same for both front ends.
#pragma once

#include "engine/task_param.h"

// The window passes 5 connections and its OnDownloadEvent; every other field of the record
// keeps its value.
void ApplyDownloadSettings(engine::TaskParam& param, int connections, engine::EventRoutine eventCallback);
