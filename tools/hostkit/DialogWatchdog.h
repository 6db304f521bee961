#pragma once

// Watches the process for message boxes: prints each one's title, text and whether it shows an
// icon as one "dialog:" line on standard output, then presses its OK button, so that unattended
// runs never hang on a box.
void StartDialogWatchdog();
void StopDialogWatchdog();
