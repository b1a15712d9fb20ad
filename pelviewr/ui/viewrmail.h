#pragma once
// E-mail-scan mode after the page has arrived: the size estimate of the
// chosen format, the e-mail bar shown and the main window grown to hold it.

class CMainFrame;

void ShowEmailBarAfterScan(CMainFrame* frame);
