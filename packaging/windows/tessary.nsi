; The Windows installer, made by scripts/package-windows.sh:
;   makensis -DVERSION=1.2.3 -DSTAGE=/abs/folder -DLAUNCHER=/abs/tessary-uninstall.exe
;            -DOUTFILE=/abs/setup.exe [-DICON=/abs/tessary.ico] tessary.nsi
; STAGE holds what the zip holds: tessary.exe, tessary-convert.exe, README.md, LICENSE.txt and
; THIRD-PARTY-NOTICES.txt. LAUNCHER becomes Uninstall.exe (packaging/windows/uninstall.cpp),
; which runs the uninstaller made here, Uninstall.dat, and waits for it.
;
; An installation is for everyone (Program Files, HKLM, the common Start menu; administrators
; only) or for the user who installs it (%LOCALAPPDATA%\Programs, HKCU, the user's Start menu):
; /AllUsers and /CurrentUser choose; by default administrators install for everyone and anyone
; else for themselves. Registry entries go under SHCTX, which is HKLM or HKCU as the mode says.

Unicode true
; Debian's Wine runs 64-bit programs only, and the programs installed are 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef STAGE
  !error "STAGE is not defined"
!endif
!ifndef LAUNCHER
  !error "LAUNCHER is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "Tessary"
!define PUBLISHER "the Tessary authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessary"
!define START_MENU "$SMPROGRAMS\Tessary"

; Administrators are asked for their rights; anyone else is asked nothing.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_INSTDIR "Tessary"
!define MULTIUSER_USE_PROGRAMFILES64
; An update goes where the last installation went, for everyone or for the user alone.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"

!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
; Shown to administrators only: anyone else installs for themselves.
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run Tessary" box: the window would start with the installer's administrator rights.
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Makes EXT open with the window through PROGID. Whatever opened EXT before is kept beside it
; in "Tessary.Previous", for the uninstaller to give it back.
!macro Associate EXT PROGID DESCRIPTION
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\tessary.exe",0'
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tessary.exe" "%1"'
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}" ""
  ${If} $0 != "${PROGID}"
  ${AndIf} $0 != ""
    WriteRegStr SHCTX "Software\Classes\${EXT}" "Tessary.Previous" $0
  ${EndIf}
  WriteRegStr SHCTX "Software\Classes\${EXT}" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend

; Undoes Associate. The extension's default is only touched while it still names PROGID: a
; program that took the files over since keeps them.
!macro Unassociate EXT PROGID
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 SHCTX "Software\Classes\${EXT}" "Tessary.Previous"
    ${If} $1 == ""
      DeleteRegValue SHCTX "Software\Classes\${EXT}" ""
    ${Else}
      WriteRegStr SHCTX "Software\Classes\${EXT}" "" $1
    ${EndIf}
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\${EXT}" "Tessary.Previous"
  DeleteRegValue SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXT}"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
!macroend

!macro NotifyAssociationsChanged
  ; SHCNE_ASSOCCHANGED, SHCNF_IDLIST: Explorer reloads icons and "Open" commands.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Tessary" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/tessary.exe"
  File "${STAGE}/tessary-convert.exe"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
  File "/oname=Uninstall.exe" "${LAUNCHER}"
  WriteUninstaller "$INSTDIR\Uninstall.dat"

  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\Tessary.lnk" "$INSTDIR\tessary.exe" "" "$INSTDIR\tessary.exe" 0
  ; The system PATH is left alone (NSIS has no safe way to edit it); this prompt puts the
  ; converter first on its own PATH and starts in the user's home folder, as Windows's own
  ; command prompt does. Outer quotes and /k: cmd strips the first and last quote only.
  CreateShortcut "${START_MENU}\Tessary command prompt.lnk" "$WINDIR\System32\cmd.exe" \
    '/k "title Tessary && set "PATH=$INSTDIR;%PATH%" && cd /d "%USERPROFILE%""' \
    "$WINDIR\System32\cmd.exe" 0 SW_SHOWNORMAL "" "A command prompt that finds tessary-convert"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tessary.exe",0'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; On by default: the window is the program that shows these files, and a stock Windows has
; nothing that opens them. Whoever has another program for them unticks it, and the
; uninstaller gives the files back to that program.
Section "Open .rla and .rpf files with Tessary" SecAssociate
  !insertmacro Associate ".rla" "Tessary.RlaFile" "RLA image"
  !insertmacro Associate ".rpf" "Tessary.RpfFile" "RPF image"
  !insertmacro NotifyAssociationsChanged
SectionEnd

; Installing again with the box unticked takes back an association made the last time.
Section "-Unassociated" SecUnassociated
  ${IfNot} ${SectionIsSelected} ${SecAssociate}
    ReadRegStr $0 SHCTX "Software\Classes\Tessary.RlaFile\shell\open\command" ""
    ReadRegStr $1 SHCTX "Software\Classes\Tessary.RpfFile\shell\open\command" ""
    ${If} "$0$1" != ""
      !insertmacro Unassociate ".rla" "Tessary.RlaFile"
      !insertmacro Unassociate ".rpf" "Tessary.RpfFile"
      !insertmacro NotifyAssociationsChanged
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  SetRegView 64
  ; /D= has set the folder before this runs; the mode's own folder must not replace it.
  StrCpy $R0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R1
  ClearErrors
  ${GetOptions} $R1 "/CurrentUser" $R2
  ${IfNot} ${Errors}
    Call MultiUser.InstallMode.CurrentUser
  ${EndIf}
  ClearErrors
  ${GetOptions} $R1 "/AllUsers" $R2
  ${IfNot} ${Errors}
    Call MultiUser.InstallMode.AllUsers
    ${If} $MultiUser.InstallMode != "AllUsers"
      MessageBox MB_OK|MB_ICONSTOP "Installing ${PRODUCT} for all users needs administrator rights." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  ${If} $R0 != ""
    StrCpy $INSTDIR $R0
  ${EndIf}
FunctionEnd

; The uninstaller runs from a copy that Uninstall.exe makes, with _?= naming the installation.
Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; It removes that installation: the user's own where the user's entry names its folder.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${Else}
    Call un.MultiUser.InstallMode.AllUsers
    ${If} $MultiUser.InstallMode != "AllUsers"
      MessageBox MB_OK|MB_ICONSTOP "Removing ${PRODUCT} for all users needs administrator rights." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; Waits while FILE, one of the programs, runs: Windows cannot delete it then, and nothing may
; go before it can. Windows refuses to open a running program's file for writing.
!macro WaitUntilClosed FILE
  ${Do}
    ClearErrors
    ${IfNot} ${FileExists} "$INSTDIR\${FILE}"
      ${Break}
    ${EndIf}
    FileOpen $0 "$INSTDIR\${FILE}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${FILE} is running. Close it, then click Retry." /SD IDCANCEL IDCANCEL`
      Abort "${FILE} is running: nothing was removed."
    ${EndIf}
  ${Loop}
!macroend

; Uninstall.exe waits for this uninstaller and so cannot be deleted, but a running program can
; be moved within its drive: into the temporary folder this uninstaller runs from, which
; Uninstall.exe clears as it ends (its own file when Windows next starts), or, from another
; drive, beside the installation folder, hidden, to be deleted when Windows next starts.
Function un.MoveLauncherAway
  ClearErrors
  Rename "$INSTDIR\Uninstall.exe" "$EXEDIR\Uninstall.exe"
  ${If} ${Errors}
    GetTempFileName $0 "$INSTDIR\.."
    Delete $0
    Rename "$INSTDIR\Uninstall.exe" $0
    SetFileAttributes $0 HIDDEN
    Delete /REBOOTOK $0
  ${EndIf}
FunctionEnd

; Removes what any version put there. The programs go first: while one of them cannot be
; deleted, everything else stays, so that the uninstallation can be run again.
Section "Uninstall"
  !insertmacro WaitUntilClosed "tessary.exe"
  !insertmacro WaitUntilClosed "tessary-convert.exe"
  ClearErrors
  Delete "$INSTDIR\tessary.exe"
  Delete "$INSTDIR\tessary-convert.exe"
  ${If} ${Errors}
    Abort "The programs in $INSTDIR could not be deleted."
  ${EndIf}
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\Uninstall.dat"

  Delete "${START_MENU}\Tessary.lnk"
  Delete "${START_MENU}\Tessary command prompt.lnk"
  RMDir "${START_MENU}"

  !insertmacro Unassociate ".rla" "Tessary.RlaFile"
  !insertmacro Unassociate ".rpf" "Tessary.RpfFile"
  !insertmacro NotifyAssociationsChanged

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  Call un.MoveLauncherAway
  ; Not /r: files the user put there stay, and with them the folder.
  RMDir "$INSTDIR"
SectionEnd
