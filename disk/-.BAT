@ECHO OFF
REM Installation von VORNAKE v.1.0
REM Aufruf: -.BAT Quellaufwerk Ziellaufwerk, z.B. -.BAT A C
REM Kopiert das Verzeichnis \VORNAKE und TITEL.DAT vom Quellaufwerk
REM nach \VORNAKE auf dem Ziellaufwerk.
REM Fehlerstufen: 0 installiert, 1 Kopierfehler, 2 falscher Aufruf,
REM 3 Quelle nicht gefunden.
IF "%1"=="" GOTO AUFRUF
IF "%2"=="" GOTO AUFRUF
IF NOT EXIST %1:\VORNAKE\NUL GOTO KEINEQUELLE
IF NOT EXIST %1:\TITEL.DAT GOTO KEINEQUELLE
ECHO Installation von VORNAKE nach %2:\VORNAKE ...
ECHO.
IF NOT EXIST %2:\VORNAKE\NUL MD %2:\VORNAKE
IF NOT EXIST %2:\VORNAKE\NUL GOTO FEHLER
XCOPY %1:\VORNAKE %2:\VORNAKE /S /E
IF ERRORLEVEL 1 GOTO FEHLER
COPY %1:\TITEL.DAT %2:\VORNAKE
IF ERRORLEVEL 1 GOTO FEHLER
ECHO.
ECHO VORNAKE wurde nach %2:\VORNAKE installiert.
EXIT 0
:AUFRUF
ECHO Aufruf: -.BAT Quellaufwerk Ziellaufwerk, zum Beispiel -.BAT A C
EXIT 2
:KEINEQUELLE
ECHO Auf Laufwerk %1: fehlt \VORNAKE oder TITEL.DAT.
ECHO Die Installation wurde nicht begonnen.
EXIT 3
:FEHLER
ECHO.
ECHO Die Installation ist fehlgeschlagen.
EXIT 1
