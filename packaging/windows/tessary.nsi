; The Windows installer, made by scripts/package-windows.sh:
;   makensis -DVERSION=1.2.3 -DSTAGE=/abs/folder -DOUTFILE=/abs/setup.exe
;            [-DICON=/abs/tessary.ico] [-DWITH_WINDOW=/abs/tessary.exe] tessary.nsi
; STAGE holds what the zip holds: tessary-convert.exe, README.md, LICENSE.txt and
; THIRD-PARTY-NOTICES.txt. The window, its Start-menu entry and the file association are
; only there when WITH_WINDOW names the window program.

Unicode true
; Debian's Wine runs 64-bit programs only, and the programs installed are 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef STAGE
  !error "STAGE is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "Tessary"
!define PUBLISHER "the Tessary authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessary"
!define START_MENU "$SMPROGRAMS\Tessary"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tessary"
; An update goes where the last installation went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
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
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\tessary.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tessary.exe" "%1"'
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 != "${PROGID}"
  ${AndIf} $0 != ""
    WriteRegStr HKLM "Software\Classes\${EXT}" "Tessary.Previous" $0
  ${EndIf}
  WriteRegStr HKLM "Software\Classes\${EXT}" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend

; Undoes Associate. The extension's default is only touched while it still names PROGID: a
; program that took the files over since keeps them.
!macro Unassociate EXT PROGID
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKLM "Software\Classes\${EXT}" "Tessary.Previous"
    ${If} $1 == ""
      DeleteRegValue HKLM "Software\Classes\${EXT}" ""
    ${Else}
      WriteRegStr HKLM "Software\Classes\${EXT}" "" $1
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\${EXT}" "Tessary.Previous"
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
!macroend

!macro NotifyAssociationsChanged
  ; SHCNE_ASSOCCHANGED, SHCNF_IDLIST: Explorer reloads icons and "Open" commands.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Tessary" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/tessary-convert.exe"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
!ifdef WITH_WINDOW
  File "/oname=tessary.exe" "${WITH_WINDOW}"
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The entries are for everyone, as the programs are.
  SetShellVarContext all
  CreateDirectory "${START_MENU}"
!ifdef WITH_WINDOW
  CreateShortcut "${START_MENU}\Tessary.lnk" "$INSTDIR\tessary.exe" "" "$INSTDIR\tessary.exe" 0
!endif
  ; The system PATH is left alone (NSIS has no safe way to edit it); this prompt puts the
  ; converter first on its own PATH and starts in the user's home folder, as Windows's own
  ; command prompt does. Outer quotes and /k: cmd strips the first and last quote only.
  CreateShortcut "${START_MENU}\Tessary command prompt.lnk" "$WINDIR\System32\cmd.exe" \
    '/k "title Tessary && set "PATH=$INSTDIR;%PATH%" && cd /d "%USERPROFILE%""' \
    "$WINDIR\System32\cmd.exe" 0 SW_SHOWNORMAL "" "A command prompt that finds tessary-convert"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
!ifdef WITH_WINDOW
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tessary.exe",0'
!else
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Uninstall.exe",0'
!endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!ifdef WITH_WINDOW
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
    ReadRegStr $0 HKLM "Software\Classes\Tessary.RlaFile\shell\open\command" ""
    ReadRegStr $1 HKLM "Software\Classes\Tessary.RpfFile\shell\open\command" ""
    ${If} "$0$1" != ""
      !insertmacro Unassociate ".rla" "Tessary.RlaFile"
      !insertmacro Unassociate ".rpf" "Tessary.RpfFile"
      !insertmacro NotifyAssociationsChanged
    ${EndIf}
  ${EndIf}
SectionEnd
!endif

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Removes what any version put there, whether or not this one packed the window.
Section "Uninstall"
  SetShellVarContext all
  Delete "${START_MENU}\Tessary.lnk"
  Delete "${START_MENU}\Tessary command prompt.lnk"
  RMDir "${START_MENU}"

  !insertmacro Unassociate ".rla" "Tessary.RlaFile"
  !insertmacro Unassociate ".rpf" "Tessary.RpfFile"
  !insertmacro NotifyAssociationsChanged

  Delete "$INSTDIR\tessary.exe"
  Delete "$INSTDIR\tessary-convert.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Not /r: files the user put there stay, and with them the folder.
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
