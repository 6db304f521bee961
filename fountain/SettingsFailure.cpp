// The message for the user when the settings file cannot be read, by the platform's code.

#include "fountain/SettingsFailure.h"

std::string SettingsFailureMessage(uint32_t errorCode) {
    switch (errorCode) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}
