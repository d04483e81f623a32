// What a front end asks of a task beyond the task record. The window passes none of it, so
// its tasks behave exactly as the record alone says; the terminal program sets what it needs.
#pragma once

namespace engine {

struct TaskOptions {};

}  // namespace engine
