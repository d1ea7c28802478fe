// SPDX-License-Identifier: MIT
// Numbers of the program's windows, controls, menu commands and pictures. Tests and the
// screenshot tool find controls by these ids, so they are the same in every build.
#pragma once

namespace morvax::ids {

// Resources
inline constexpr int kIconMain = 128;
inline constexpr int kMenuMain = 129;
inline constexpr int kPictureSplash = 131;
inline constexpr int kPictureAbout = 132;

// Window templates
inline constexpr int kDialogMain = 102;
inline constexpr int kDialogAbout = 130;
inline constexpr int kDialogImport = 134;
inline constexpr int kDialogLocalDomains = 135;
inline constexpr int kDialogDeleteMessages = 136;
inline constexpr int kDialogDatabase = 137;
inline constexpr int kDialogUserReport = 138;
inline constexpr int kDialogDomainReport = 139;
inline constexpr int kDialogCountryReport = 140;
inline constexpr int kDialogSplash = 141;
inline constexpr int kDialogUserDomainReport = 143;
inline constexpr int kDialogUserCountryReport = 144;

// The page's action button and "Cerrar", as on every page with buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Controls
inline constexpr int kPageFrame = 1000;
inline constexpr int kHeader = 1003;  // header label of a page; the splash's picture frame
inline constexpr int kSplashFrame = 1003;
inline constexpr int kAboutPicture = 1004;
inline constexpr int kImportFileList = 1005;
inline constexpr int kAddButton = 1006;     // "Adicionar" (import and local-domains pages)
inline constexpr int kRemoveButton = 1007;  // "Eliminar" (import and local-domains pages)
inline constexpr int kImportGroup = 1008;
inline constexpr int kImportProgress = 1009;
inline constexpr int kLinesProcessed = 1010;
inline constexpr int kTotalLines = 1011;
inline constexpr int kNewMessages = 1012;
inline constexpr int kRepeatedMessages = 1013;
inline constexpr int kTotalNewMessages = 1014;
inline constexpr int kTotalRepeatedMessages = 1015;
inline constexpr int kLocalDomainList = 1016;
inline constexpr int kInitialDate = 1017;
inline constexpr int kDatabasePathEdit = 1018;
inline constexpr int kChangeLocation = 1019;
inline constexpr int kMakeCopy = 1020;
inline constexpr int kInitialTime = 1021;
inline constexpr int kFinalDate = 1022;
inline constexpr int kFinalTime = 1023;
inline constexpr int kProductName = 1045;

// Menu commands
inline constexpr int kCmdImport = 32771;
inline constexpr int kCmdLocalDomains = 32772;
inline constexpr int kCmdDeleteMessages = 32773;
inline constexpr int kCmdDatabase = 32774;
inline constexpr int kCmdExit = 32775;
inline constexpr int kCmdUserReport = 32776;
inline constexpr int kCmdDomainReport = 32777;
inline constexpr int kCmdCountryReport = 32778;
inline constexpr int kCmdInternationalDomains = 32779;
inline constexpr int kCmdHelpContents = 32780;
inline constexpr int kCmdAbout = 32781;
inline constexpr int kCmdUserDomainReport = 32782;
inline constexpr int kCmdUserCountryReport = 32783;
// The application's standard help command (F1).
inline constexpr int kCmdHelp = 57670;

// Pages of the main window (index into its page table; 0 = no page).
inline constexpr int kPageNone = 0;
inline constexpr int kPageImport = 1;
inline constexpr int kPageLocalDomains = 2;
inline constexpr int kPageDeleteMessages = 3;
inline constexpr int kPageDatabase = 4;
inline constexpr int kPageUserReport = 5;
inline constexpr int kPageDomainReport = 6;
inline constexpr int kPageCountryReport = 7;
inline constexpr int kPageUserDomainReport = 8;
inline constexpr int kPageUserCountryReport = 9;
inline constexpr int kPageAbout = 10;

// The splash's timer.
inline constexpr int kSplashTimer = 1;
inline constexpr int kSplashMilliseconds = 3000;

// The report pages (each page's controls; the pages share numbers with other pages' controls).
inline constexpr int kSentRadio = 1020;      // "Mensajes enviados"
inline constexpr int kReceivedRadio = 1021;  // "Mensajes recibidos"
inline constexpr int kTargetGroup = 1030;
inline constexpr int kAnyDomain = 1026;  // "Cualquiera"
inline constexpr int kReportDomainList = 1027;
inline constexpr int kReportAddDomain = 1028;
inline constexpr int kReportRemoveDomain = 1029;
inline constexpr int kUserList = 1031;
inline constexpr int kCountryList = 1044;
inline constexpr int kCountryMarkAll = 1032;
inline constexpr int kCountryUnmarkAll = 1039;
// "Marcar todos" / "Desmarcar todos" of the user list: 1032 / 1033 on the users and users by
// domains pages, 1033 / 1034 on the users by countries page.
inline constexpr int kUserMarkAll = 1032;
inline constexpr int kUserUnmarkAll = 1033;
inline constexpr int kUserCountryUserMarkAll = 1033;
inline constexpr int kUserCountryUserUnmarkAll = 1034;
inline constexpr int kSizeThreshold = 1025;
// Date and time pickers: initial date, initial time, final date, final time.
inline constexpr int kUserPickers[4] = {1034, 1022, 1023, 1024};
inline constexpr int kDomainPickers[4] = {1035, 1037, 1036, 1038};
inline constexpr int kCountryPickers[4] = {1040, 1042, 1041, 1043};

}  // namespace morvax::ids
