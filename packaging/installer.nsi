; Windows installer for the gLoWmoTE plug-in, built on Linux with makensis.
; Needs on the command line: -DVERSION=1.0.0 -DVERSION_DOTTED=1.0.0.0 -DPLUGIN_DLL=<dll>
; -DDATA_DIR=<folder with glowmote.txt and glowmote-readme.txt> -DOUTFILE=<setup.exe>
; -DSTAGE_DIR=<folder with the zip's glowmote-install.txt and glowmote-LICENSE.txt>
; -DLOOKS_NSH=<file defining the macros InstallLooks and UninstallLooks, one line per look>;
; optionally -DSTUDIO_PAGE=<glowmote-studio.html>, which also gets a Start-menu entry.
; The installer puts in what the release zip holds, so either way the user gets the same files.
;
; The player's folder is taken from /D=, else from what the player recorded in the registry,
; else the user is asked. Silent installs (/S) without either fail rather than guess.

Unicode true
SetCompressor /SOLID lzma

!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined on the makensis command line"
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine VERSION_DOTTED
!insertmacro RequireDefine PLUGIN_DLL
!insertmacro RequireDefine DATA_DIR
!insertmacro RequireDefine OUTFILE
!insertmacro RequireDefine STAGE_DIR
!insertmacro RequireDefine LOOKS_NSH

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "gLoWmoTE"
!define PUBLISHER "the gLoWmoTE developers"
!define UNINSTALLER "uninstall-glowmote.exe"
!define ARP_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\gLoWmoTE"
!define PLAYER_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp"
!define STUDIO_SHORTCUT "gLoWmoTE Studio.lnk"

!include "${LOOKS_NSH}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Left empty so that .onInit can tell whether /D= was given.
InstallDir ""
; The player usually lives under Program Files.
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_DOTTED}"
VIFileVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) ${PUBLISHER}, MIT licence"

!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install ${PRODUCT} into the Plugins folder of your Winamp installation. Choose the folder in which Winamp is installed (the one holding winamp.exe)."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Winamp folder"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckPlayerFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; $0: a command line or icon path as the registry holds it ("C:\x\y.exe" /s, C:\x\y.exe,0).
; Leaves the folder of the program in $0, or "" when there is none.
Function FolderOfProgram
  Push $1
  Push $2
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
  ${EndIf}
  ; Cut after ".exe" (any case): drops the closing quote, arguments and icon index.
  StrCpy $2 0
  ${Do}
    StrCpy $1 $0 4 $2
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    ${If} $1 == ".exe"
      IntOp $2 $2 + 4
      StrCpy $0 $0 $2
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ${GetParent} $0 $0
  Pop $2
  Pop $1
FunctionEnd

; Leaves the player's folder recorded in the registry in $0, or "" when none is recorded that
; still exists.
Function FindPlayerFolder
  ReadRegStr $0 HKCU "Software\Winamp" ""
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\*.*"
    Return
  ${EndIf}
  ReadRegStr $0 HKLM "${PLAYER_UNINSTALL_KEY}" "UninstallString"
  ${If} $0 != ""
    Call FolderOfProgram
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\*.*"
      Return
    ${EndIf}
  ${EndIf}
  ReadRegStr $0 HKLM "${PLAYER_UNINSTALL_KEY}" "DisplayIcon"
  ${If} $0 != ""
    Call FolderOfProgram
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\*.*"
      Return
    ${EndIf}
  ${EndIf}
  StrCpy $0 ""
FunctionEnd

Function .onInit
  ${If} $INSTDIR != ""
    Return
  ${EndIf}
  Call FindPlayerFolder
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${ElseIf} ${Silent}
    ; Nobody to ask: installing into a guessed folder would put the plug-in where no player looks.
    SetErrorLevel 2
    Abort
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\Winamp"
  ${EndIf}
FunctionEnd

Function CheckPlayerFolder
  ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
    MessageBox MB_YESNO|MB_ICONQUESTION "There is no winamp.exe in$\r$\n$INSTDIR$\r$\n$\r$\nInstall the plug-in into its Plugins folder anyway?" /SD IDYES IDYES +2
    Abort
  ${EndIf}
FunctionEnd

Section "gLoWmoTE"
  ; The player is shared by the machine's users, so is the Start-menu entry.
  SetShellVarContext all
  SetOutPath "$INSTDIR\Plugins"
  File "/oname=vis_glowmote.dll" "${PLUGIN_DLL}"
  File "${DATA_DIR}/glowmote-readme.txt"
  File "${STAGE_DIR}/glowmote-install.txt"
  File "${STAGE_DIR}/glowmote-LICENSE.txt"
  !ifdef STUDIO_PAGE
    File "/oname=glowmote-studio.html" "${STUDIO_PAGE}"
    CreateShortcut "$SMPROGRAMS\${STUDIO_SHORTCUT}" "$INSTDIR\Plugins\glowmote-studio.html" "" "" 0 \
      SW_SHOWNORMAL "" "The gLoWmoTE fountain and its settings, live in your web browser"
  !endif
  SetOutPath "$INSTDIR\Plugins\glowmote-looks"
  !insertmacro InstallLooks
  SetOutPath "$INSTDIR\Plugins"
  ; An existing glowmote.txt holds the user's settings; the new default goes beside it.
  ${If} ${FileExists} "$INSTDIR\Plugins\glowmote.txt"
    File "/oname=glowmote.txt.default" "${DATA_DIR}/glowmote.txt"
  ${Else}
    File "${DATA_DIR}/glowmote.txt"
  ${EndIf}
  WriteUninstaller "$INSTDIR\Plugins\${UNINSTALLER}"

  WriteRegStr HKLM "${ARP_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (Winamp visualization)"
  WriteRegStr HKLM "${ARP_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${ARP_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${ARP_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ARP_KEY}" "UninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}"'
  WriteRegStr HKLM "${ARP_KEY}" "QuietUninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${ARP_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${ARP_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller lives in the Plugins folder, so $INSTDIR is that folder here.
Section "Uninstall"
  SetShellVarContext all
  ; A running player holds the DLL; removing the rest would leave a plug-in without its files.
  ClearErrors
  Delete "$INSTDIR\vis_glowmote.dll"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "vis_glowmote.dll is in use. Close the player and run the uninstaller again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$INSTDIR\glowmote-readme.txt"
  Delete "$INSTDIR\glowmote.txt.default"
  Delete "$INSTDIR\glowmote-install.txt"
  Delete "$INSTDIR\glowmote-LICENSE.txt"
  Delete "$INSTDIR\glowmote-studio.html"
  ; glowmote.txt stays: it holds the user's settings. So do files of the user's own among the
  ; looks: the folder goes only when it is empty.
  !insertmacro UninstallLooks
  RMDir "$INSTDIR\glowmote-looks"

  ; Another copy installed into a different player may own the entry and the shortcut by now.
  ReadRegStr $0 HKLM "${ARP_KEY}" "InstallLocation"
  ${If} "$0\Plugins" == $INSTDIR
    DeleteRegKey HKLM "${ARP_KEY}"
    Delete "$SMPROGRAMS\${STUDIO_SHORTCUT}"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
SectionEnd
