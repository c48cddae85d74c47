// The program speaks Indonesian whatever the desktop's language: Qt's own
// dialogs, menus and messages through our translation of them (built into the
// program), and dates, sizes and file types in the Indonesian form.
#pragma once

// Call once, right after the application object exists. Both programs do.
void useIndonesian();
