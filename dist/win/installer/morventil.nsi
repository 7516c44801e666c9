; Morventil's installer for 64-bit Windows, made by makensis (CMakeLists.txt
; gives the defines: VERSION, STAGE, the folder of the zip's files, FILES,
; the include that lists them, OUTFILE, FLASH_FIGURE, GENTLE_FLASH_FIGURE
; and, where the build has one, ICON).
;
; Per machine (the default for an administrator) into Program Files\Morventil,
; the screensaver also into the Windows folder, where the Screen Saver
; Settings look for savers; per user (/CurrentUser, or chosen on the first
; page; no administrator needed) into the user's Programs folder, the
; screensaver beside the program. Either way a Start-menu entry that opens
; the start screen, and an entry in Apps with the uninstaller. /S installs
; and uninstalls silently. The uninstaller ends a running program or saver
; of its own first, and removes every file, the entry, the shortcut and the
; program's settings (HKCU\Software\Morventil).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file's date goes into the installer: the same files make the same one.
SetDateSave off
ManifestDPIAware true
RequestExecutionLevel highest

!define PRODUCT "Morventil"
!define PUBLISHER "The Morventil authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Morventil"
!define SETTINGS_KEY "Software\Morventil"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT licence"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, a colour animation of 1991 on an emulated VGA, and its screensaver.$\r$\n$\r$\nWARNING: the picture flashes ${FLASH_FIGURE}, far above the limit of 3 flashes a second that WCAG 2.3.1 sets to protect people with photosensitive epilepsy. The Start menu's entry opens a screen with this warning first, where G chooses the gentle view (it flashes ${GENTLE_FLASH_FIGURE}).$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Ends the program and the saver where one of this installation's runs: a
; running program's file cannot be replaced or removed. Only when one of
; them is in use (the Windows folder's saver is the one Windows starts),
; and then every process of that name, which is what taskkill can name.
!macro EndRunning UN
Function ${UN}EndRunningFile
  Exch $0  ; the file
  Push $1
  Push $2
  ${If} ${FileExists} "$0"
    ClearErrors
    FileOpen $1 "$0" a
    ${If} ${Errors}
      ${GetFileName} "$0" $2
      nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM "$2"'
      Pop $2
      ; Ended processes let go of their file in a moment; a loaded
      ; machine may take longer: up to 20 s.
      StrCpy $2 0
      ${Do}
        Sleep 100
        IntOp $2 $2 + 1
        ClearErrors
        FileOpen $1 "$0" a
        ${IfNot} ${Errors}
          FileClose $1
          ${Break}
        ${EndIf}
      ${LoopUntil} $2 >= 200
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ${UN}EndRunning
  Push "$INSTDIR\morventil.scr"
  Call ${UN}EndRunningFile
  Push "$WINDIR\morventil.scr"
  Call ${UN}EndRunningFile
  Push "$INSTDIR\morventil.exe"
  Call ${UN}EndRunningFile
FunctionEnd
!macroend
!insertmacro EndRunning ""
!insertmacro EndRunning "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section
  Call EndRunning
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Per machine the Screen Saver Settings list the saver: they list the
  ; .scr files of the Windows folder and of System32.
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetOutPath "$WINDIR"
    File "${STAGE}/morventil.scr"
    SetOutPath "$INSTDIR"
  ${EndIf}

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\morventil.exe" "--start-screen" "$INSTDIR\morventil.exe" 0 \
    SW_SHOWNORMAL "" "A colour animation of 1991: its warning first, with the gentle view"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morventil.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${If} $MultiUser.InstallMode == "AllUsers"
    ${GetSize} "$WINDIR" "/M=morventil.scr /S=0K /G=0" $1 $2 $3
    IntOp $0 $0 + $1
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Call un.EndRunning
  ; The user's screen saver, if it is this one, is set to none: Windows
  ; would otherwise go on naming a file that is gone.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${If} $0 != ""
    GetFullPathName /SHORT $1 "$INSTDIR\morventil.scr"
    GetFullPathName /SHORT $2 "$WINDIR\morventil.scr"
    ${If} $0 == "$INSTDIR\morventil.scr"
    ${OrIf} $0 == "$WINDIR\morventil.scr"
    ${OrIf} $0 == $1
    ${OrIf} $0 == $2
      DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  !insertmacro DeleteFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $MultiUser.InstallMode == "AllUsers"
    Delete "$WINDIR\morventil.scr"
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The settings the program and the saver wrote (the saver's view).
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
