/*
 * Holds the installed application pointer, cleared when that application is destroyed.
 */
#include "windows/menuapp.h"

MenuApp *g_menuApp = nullptr;

MenuApp::~MenuApp()
{
    if (g_menuApp == this)
        g_menuApp = nullptr;
}
