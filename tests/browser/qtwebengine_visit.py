#!/usr/bin/python3
"""Visits one address with QtWebEngine, as an application with the engine's
default storage does, and quits a few seconds after the last page loaded.

Usage: qtwebengine_visit.py <5|6> <url>
The storage lands in ~/.local/share/QuilletTest/WebApp/QtWebEngine/Default and
the cache in ~/.cache/QuilletTest/WebApp/QtWebEngine/Default.
"""
import sys

version, url = sys.argv[1], sys.argv[2]
if version == "6":
    from PyQt6.QtCore import QCoreApplication, QTimer, QUrl
    from PyQt6.QtWidgets import QApplication
    from PyQt6.QtWebEngineCore import QWebEngineProfile, QWebEnginePage
else:
    from PyQt5.QtCore import QCoreApplication, QTimer, QUrl
    from PyQt5.QtWidgets import QApplication
    from PyQt5.QtWebEngineWidgets import QWebEngineProfile, QWebEnginePage

QCoreApplication.setOrganizationName("QuilletTest")
QCoreApplication.setApplicationName("WebApp")
app = QApplication([sys.argv[0]])
# Qt 6's default profile keeps nothing on disk; a profile named "Default" is
# stored where Qt 5's default one is.
profile = QWebEngineProfile("Default", app) if version == "6" else QWebEngineProfile.defaultProfile()
# A page without a view needs no OpenGL, which the offscreen platform lacks.
page = QWebEnginePage(profile, app)
settle = QTimer(app)
settle.setSingleShot(True)
settle.timeout.connect(app.quit)
page.loadFinished.connect(lambda ok: settle.start(3000))
QTimer.singleShot(60000, app.quit)
page.load(QUrl(url))
app.exec() if version == "6" else app.exec_()
del page
