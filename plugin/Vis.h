#pragma once

// The callbacks of module 0: Config, Init, Render and Quit.

#include "plugin/PlugModule.h"

// The four callbacks of module 0. None of them lets an exception out into the host.
void __cdecl Config(winampVisModule* module);
int __cdecl Init(winampVisModule* module);
int __cdecl Render(winampVisModule* module);
void __cdecl Quit(winampVisModule* module);

// The text of the about message.
extern const wchar_t* const AboutText;

#include "fountain/FountainState.h"

// The fountain's state, for the plug-in's own test programs.
const FountainState& PluginFountainState();
