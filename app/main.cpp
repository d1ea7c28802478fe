// SPDX-License-Identifier: MIT
// The program's entry point: the application object runs everything.
#include "app/CAnalyzerApp.h"

wxIMPLEMENT_APP(morvax::CAnalyzerApp);
