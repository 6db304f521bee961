#pragma once

// The plug-in's page in Audacious's settings: which settings file, and its warnings.

// A new page widget (a QWidget*), which Audacious owns.
void* CreateSettingsPage();
