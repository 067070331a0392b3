; The Windows installer: Trimora for the current user, without administrator rights, with a
; Start-menu entry, an uninstaller and an entry in "Apps & features". It holds both programs and
; installs the 64-bit one on 64-bit Windows, the 32-bit one elsewhere.
; makensis -DVERSION=2.0.0 -DPROGRAM32=x86/trimora.exe -DPROGRAM64=x64/trimora.exe
;          -DREADME=README.txt -DICON=trimora.ico -DOUTFILE=trimora-2.0.0-setup.exe trimora.nsi
; The installer itself is a 32-bit program, so that it runs on every Windows; -DTARGET=amd64-unicode
; makes the same installer as a 64-bit program, to test it where only 64-bit programs run.
!ifdef TARGET
Target ${TARGET}
!endif
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include x64.nsh
; In the 64-bit installer RunningX64 is always true: the labels of its other branches go unused.
!pragma warning disable 6012

!define NAME "Trimora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trimora"
; What a running Trimora holds: its single-instance mutex (Local\Trimora-<user name>,
; app/win32/Win32SingleInstance.cpp) and its window (TrimoraCalibrationWindow).
!define INSTANCE_MUTEX_PREFIX "Local\Trimora-"
!define WINDOW_CLASS "TrimoraCalibrationWindow"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; Per user: no administrator rights, nothing outside the user's own profile.
InstallDir "$LOCALAPPDATA\Programs\Trimora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "2026 Trimora developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A file that cannot be written stops the installation instead of being skipped: a reinstall over
; a running program must not report success and keep the old one.
AllowSkipFiles off

; Pushes 1 while a Trimora of this user runs, else 0.
!macro TRIMORA_RUNS_FUNCTION un
Function ${un}TrimoraRuns
  Push $0
  Push $1
  Push $2
  StrCpy $1 ""
  System::Call 'advapi32::GetUserNameW(w .r1, *i ${NSIS_MAX_STRLEN}) i .r0'
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX_PREFIX}$1") p .r0 ?e'
  Pop $2 ; the last error
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${ElseIf} $2 = 5 ; ERROR_ACCESS_DENIED: held by a program of other rights
    StrCpy $0 1
  ${Else}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 P<> 0
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Until Trimora is closed: asks the operator to close it (retry or cancel); silent, cancels at
; once. Pushes 1 when Trimora no longer runs, 0 when the operator cancelled; the exit code is
; then 2.
Function ${un}TrimoraClosed
  Push $0
  ${Do}
    Call ${un}TrimoraRuns
    Pop $0
    ${If} $0 = 0
      StrCpy $0 1
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Trimora is running. Close it, then click Retry.$\r$\nCancel leaves Trimora as it is." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    StrCpy $0 0
    ${Break}
    retry:
  ${Loop}
  Exch $0
FunctionEnd
!macroend
!insertmacro TRIMORA_RUNS_FUNCTION ""
!insertmacro TRIMORA_RUNS_FUNCTION "un."

; Stops with exit code 2 when the error flag is set.
!macro STOP_ON_ERROR what
  ${If} ${Errors}
    SetErrorLevel 2
    Abort "${what}"
  ${EndIf}
!macroend

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  Call TrimoraClosed
  Pop $0
  ${If} $0 = 0
    Quit
  ${EndIf}
FunctionEnd

Section "Trimora"
  SetShellVarContext current
  ; It may have been started while the directory page was shown.
  Call TrimoraClosed
  Pop $0
  ${If} $0 = 0
    Abort "Trimora is running: nothing was installed."
  ${EndIf}
  ClearErrors
  SetOutPath "$INSTDIR"
  ; The program first: when it cannot be replaced, nothing else is.
  ${If} ${RunningX64}
    File "/oname=trimora.exe" "${PROGRAM64}"
  ${Else}
    File "/oname=trimora.exe" "${PROGRAM32}"
  ${EndIf}
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Trimora.lnk" "$INSTDIR\trimora.exe" "" "$INSTDIR\trimora.exe" 0
  !insertmacro STOP_ON_ERROR "Trimora could not be written to $INSTDIR."

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Trimora developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trimora.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  !insertmacro STOP_ON_ERROR "The Apps & features entry could not be written."
SectionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  Call un.TrimoraClosed
  Pop $0
  ${If} $0 = 0
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.TrimoraClosed
  Pop $0
  ${If} $0 = 0
    Abort "Trimora is running: nothing was removed."
  ${EndIf}
  ; The program first: while it cannot go (a program holds it open), nothing else goes.
  ClearErrors
  Delete "$INSTDIR\trimora.exe"
  !insertmacro STOP_ON_ERROR "$INSTDIR\trimora.exe could not be removed: nothing was removed."
  Delete "$SMPROGRAMS\Trimora.lnk"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The port the program remembered for its next start.
  Delete "$APPDATA\Trimora\Trimora.conf"
  !insertmacro STOP_ON_ERROR "Trimora could not be removed from $INSTDIR whole."
  ; The folder stays where it holds files of the user's own.
  RMDir "$APPDATA\Trimora"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
