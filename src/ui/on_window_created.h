#pragma once
// The window's created event: the first command-line argument, if any, into 编辑框1.
void OnWindowCreated();
