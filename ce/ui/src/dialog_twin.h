// A program linked statically has no dynamic loader, so the dialog plugin (which brings Qt and
// the shared C library with it) cannot be loaded into it. Such a program hands a run that shows
// a dialog over to its dynamically linked twin, "<program>-dialog", which lives beside the
// plugin and starts the run again with the same words and environment. That is only seamless
// while the run has done nothing the twin would do differently: the program shows its dialog
// before anything else (it has read its settings, nothing more).
#pragma once

#include <filesystem>
#include <string>

// A file of the GUI found from the program's folder: ../lib in a build tree, the installed
// plugin folder (relative to the program's), else the program's own folder.
std::filesystem::path GuiFileBesideProgram(const char* fileName);

bool ProgramLinkedStatically();

// Replaces the process with the twin. Returns only when that fails, with one line for the user.
void HandOverToDialogTwin(std::string& reason);
