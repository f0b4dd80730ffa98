@echo off
rem Double-clicked, rozbitek.exe plays in a window of its own that closes the
rem moment the game ends; this plays it and keeps the window open until a key
rem is pressed, so that the last message can be read. Its arguments go to the
rem game ("Play in English.cmd" gives --lang=en).
"%~dp0rozbitek.exe" %*
set status=%errorlevel%
echo.
pause
exit /b %status%
