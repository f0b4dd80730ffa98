@echo off
rem The game in English, double-clicked: played as Zagraj.cmd plays it, in a
rem window that stays open until a key is pressed.
call "%~dp0Zagraj.cmd" --lang=en
exit /b %errorlevel%
