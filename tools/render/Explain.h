#pragma once

#include "fountain/SettingsReader.h"

#include <string>

// For each of the seven lines of a settings file: its value text, the value it gives, whether the
// text was well-formed, and a plain warning for each way the value makes the fountain misbehave.
std::string ExplainSettings(const SettingsLineDetails& details);
