#pragma once
// Opening a web address in the user's browser.

#include <QString>

// Hands text to the desktop's URL handler; false when it could not be opened.
bool platformOpenUrl(const QString &text);
