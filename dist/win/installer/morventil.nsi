; Morventil's installer for 64-bit Windows, made by makensis (CMakeLists.txt
; gives the defines: VERSION, STAGE, the folder of the zip's files, FILES,
; the include that lists them, OUTFILE, FLASH_FIGURE, GENTLE_FLASH_FIGURE;
; where the build has one, ICON; and for a signed release SIGN, the command
; that signs a program in place, sign.sh).
;
; Per machine (the default for an administrator) into Program Files\Morventil,
; the screensaver also into the Windows folder, where the Screen Saver
; Settings look for savers; per user (/CurrentUser, or chosen on the mode
; page; no administrator needed) into the user's Programs folder, the
; screensaver beside the program. Where one install is there already, its
; mode is the one offered. Either way a Start-menu entry that opens the
; start screen, and an entry in Apps with the uninstaller. /S installs and
; uninstalls silently.
;
; The uninstaller knows the mode it was installed in (install-mode.ini
; beside it), whoever runs it: it removes what its own install made and
; nothing of an install in the other mode. It ends a running program or
; saver of its own install first (by the path of its file, not by its name,
; which the other install's share), and removes every file, the entry, the
; shortcut and the program's settings (HKCU\Software\Morventil, unless the
; other install, which reads them too, is still there).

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
; Beside the install, the mode it was made in, for its uninstaller.
!define MODE_FILE "install-mode.ini"

; A signed release signs the uninstaller as it is made, and the installer.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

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
; An install there already (its entry in Apps, per machine first) chooses
; the mode offered, so that an upgrade replaces it rather than making a
; second one beside it.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
; Each change of mode: the saver's copy in the Windows folder only per
; machine, so that the space the pages state is what the mode takes.
!define MULTIUSER_INSTALLMODE_FUNCTION ModeChosen
!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP "For everyone (an administrator's choice) it goes into $PROGRAMFILES64\${PRODUCT}, its screensaver also into $WINDIR, where the Screen Saver Settings list it. For you alone it goes into your AppData\Local\Programs\${PRODUCT}, the screensaver beside it: right-click it and choose Install."
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "For everyone: Program Files, the saver in the Windows folder"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "For me alone: my AppData\Local\Programs"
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
; Per machine the finish page offers to open the Screen Saver Settings with
; this saver chosen, as Explorer's "Install" on a .scr does; per user the
; offer is not shown.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_TEXT "Open Screen Saver Settings with Morventil chosen"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSaverSettings
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShown
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Ends the program and the saver where one of this installation's runs: a
; running program's file cannot be replaced or removed. Only when one of
; them is in use (the Windows folder's saver is the one Windows starts),
; and then only the processes started from that file: the other mode's
; install holds files of the same names.
!macro EndRunning UN
; The processes whose program is the file on the stack: each process's
; image path (QueryFullProcessImageNameW), compared in its long and short
; forms, as the file may have been started by either.
Function ${UN}EndProcessesOf
  Exch $0  ; the file
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  GetFullPathName /SHORT $6 "$0"
  ; TH32CS_SNAPPROCESS; a PROCESSENTRY32W is 568 bytes, its process id at
  ; offset 8.
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
  ${If} $1 P<> -1
    System::Alloc 568
    Pop $2
    System::Call '*$2(i 568)'
    System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
    ${DoWhile} $3 <> 0
      System::Call '*$2(i, i, i .r4)'
      ; PROCESS_TERMINATE, SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r4) p .r4'
      ${If} $4 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .r3'
        ${If} $3 <> 0
          GetFullPathName /SHORT $3 "$5"
          ${If} $5 == $0
          ${OrIf} $3 == $6
            System::Call 'kernel32::TerminateProcess(p r4, i 1)'
            System::Call 'kernel32::WaitForSingleObject(p r4, i 20000)'
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r4)'
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
    ${Loop}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ${UN}EndRunningFile
  Exch $0  ; the file
  Push $1
  Push $2
  ${If} ${FileExists} "$0"
    ClearErrors
    FileOpen $1 "$0" a
    ${If} ${Errors}
      Push "$0"
      Call ${UN}EndProcessesOf
      ; Ended processes let go of their file in a moment; a loaded
      ; machine may take longer: up to 20 s.
      StrCpy $2 0
      ${Do}
        ClearErrors
        FileOpen $1 "$0" a
        ${IfNot} ${Errors}
          FileClose $1
          ${Break}
        ${EndIf}
        Sleep 100
        IntOp $2 $2 + 1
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
  ${If} $MultiUser.InstallMode == "AllUsers"
    Push "$WINDIR\morventil.scr"
    Call ${UN}EndRunningFile
  ${EndIf}
  Push "$INSTDIR\morventil.exe"
  Call ${UN}EndRunningFile
FunctionEnd
!macroend
!insertmacro EndRunning ""
!insertmacro EndRunning "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function FinishShown
  ${If} $MultiUser.InstallMode != "AllUsers"
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

; Explorer's "Install" on a .scr: the Screen Saver Settings, opened with it
; chosen.
Function OpenSaverSettings
  ${If} $MultiUser.InstallMode == "AllUsers"
    Exec '"$SYSDIR\rundll32.exe" desk.cpl,InstallScreenSaver $WINDIR\morventil.scr'
  ${EndIf}
FunctionEnd

; The uninstaller's mode is its install's, recorded beside it, whoever runs
; it and whatever the command line says (MultiUser would take it from the
; account's rights, and its folder from the entry in Apps of that mode):
; its folder is the one it runs from. An install without the record (made
; by an earlier installer) is known by the entry in Apps that names the
; folder.
Function un.onInit
  StrCpy $R0 $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  ReadINIStr $R1 "$R0\${MODE_FILE}" "Install" "Mode"
  ${If} $R1 == ""
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $R3 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R3 == $R0
      StrCpy $R1 CurrentUser
    ${ElseIf} $R2 == $R0
      StrCpy $R1 AllUsers
    ${EndIf}
  ${EndIf}
  ${If} $R1 == "AllUsers"
    ${If} $MultiUser.Privileges != "Admin"
    ${AndIf} $MultiUser.Privileges != "Power"
      MessageBox MB_OK|MB_ICONSTOP "$(^Name) was installed for all users of this computer: only an administrator can uninstall it." /SD IDOK
      SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    Call un.MultiUser.InstallMode.AllUsers
  ${ElseIf} $R1 == "CurrentUser"
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
  StrCpy $INSTDIR $R0
FunctionEnd

Section
  Call EndRunning
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteINIStr "$INSTDIR\${MODE_FILE}" "Install" "Mode" $MultiUser.InstallMode

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\morventil.exe" "--start-screen" "$INSTDIR\morventil.exe" 0 \
    SW_SHOWNORMAL "" "A colour animation of 1991: its warning first, with the gentle view"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morventil.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${If} $MultiUser.InstallMode == "AllUsers"
    ${GetSize} "$WINDIR" "/M=morventil.scr /S=0K /G=0" $1 $2 $3
    IntOp $0 $0 + $1
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Per machine the Screen Saver Settings list the saver: they list the .scr
; files of the Windows folder and of System32. Chosen with the mode
; (ModeChosen).
Section "-" WindowsSaver
  SetOutPath "$WINDIR"
  File "${STAGE}/morventil.scr"
  SetOutPath "$INSTDIR"
SectionEnd

Function ModeChosen
  ${If} $MultiUser.InstallMode == "AllUsers"
    SectionSetFlags ${WindowsSaver} ${SF_SELECTED}
  ${Else}
    SectionSetFlags ${WindowsSaver} 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.EndRunning
  ; The user's screen saver, if it is this install's, is set to none:
  ; Windows would otherwise go on naming a file that is gone. The other
  ; install's saver stays chosen.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${If} $0 != ""
    StrCpy $3 "$INSTDIR\morventil.scr"
    ${If} $MultiUser.InstallMode == "AllUsers"
      StrCpy $3 "$WINDIR\morventil.scr"
    ${EndIf}
    GetFullPathName /SHORT $1 "$INSTDIR\morventil.scr"
    GetFullPathName /SHORT $2 "$3"
    GetFullPathName /SHORT $4 "$0"
    ${If} $0 == "$INSTDIR\morventil.scr"
    ${OrIf} $0 == $3
    ${OrIf} $0 == $1
    ${OrIf} $0 == $2
    ${OrIf} $4 == $1
    ${OrIf} $4 == $2
      DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  !insertmacro DeleteFiles
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\${MODE_FILE}"
  RMDir "$INSTDIR"
  ${If} $MultiUser.InstallMode == "AllUsers"
    Delete "$WINDIR\morventil.scr"
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The settings the program and the saver wrote (the saver's view), which
  ; the other mode's install reads too while it is there.
  ${If} $MultiUser.InstallMode == "AllUsers"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $0 == ""
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd
